#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Parser for chip scripts: plain text, one command per line, '#' starts a comment.
//
//   reset RATE            reset the chip; RATE is the host sample rate of the output file
//   ladder 0|1            DAC ladder distortion off or on
//   w PORT ADDR VALUE     register write (port 0 or 1, address and value 0..255)
//   render N              render N samples at the script's rate
//
// Numbers are decimal or 0x-prefixed hexadecimal.
namespace chipscript
{

enum class CommandKind
{
    Reset,
    Ladder,
    Write,
    Render,
};

struct Command
{
    CommandKind kind = CommandKind::Render;
    int line = 0;
    uint32_t rate = 0;      // Reset
    bool ladder = false;    // Ladder
    int port = 0;           // Write
    int address = 0;
    int value = 0;
    uint64_t samples = 0;   // Render
};

struct ParseError
{
    int line = 0;
    std::string message;
};

struct Script
{
    std::vector<Command> commands;
    std::vector<ParseError> errors;   // empty when the whole script is valid
    uint32_t rate = 48000;            // the rate of the first reset, 48000 without one
    uint64_t totalSamples = 0;
};

// The most samples one script may render: what a 32-bit WAV size field can hold for stereo
// 32-bit samples, the larger of the two output formats.
inline constexpr uint64_t MaxTotalSamples = (0xFFFFFFFFull - 1024) / 8;

Script parseScript(std::string_view text);

} // namespace chipscript
