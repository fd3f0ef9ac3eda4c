#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vgm
{
struct Header;

// Where the player's output goes: the YM2612 and PSG writes in order, and the time between them.
class Sink
{
public:
    virtual ~Sink() = default;
    // The file's header, once, before anything else: what the file's chips are.
    virtual void begin (const Header&) {}
    virtual void write (int port, int address, int value) = 0;
    // One byte on the PSG's bus (command 0x50), for files whose header gives the PSG a clock.
    virtual void writePsg (uint8_t) {}
    // Time moves on by `samples` at 44100 Hz. False stops playback (the output failed).
    virtual bool advance (uint64_t samples) = 0;
};

// What the header says, checked against the file.
struct Header
{
    uint32_t version = 0;          // BCD, 0x171 for 1.71
    uint32_t dataStart = 0;        // first command
    uint32_t dataEnd = 0;          // one past the last byte commands may use
    uint32_t loopStart = 0;        // 0: no loop
    uint32_t ym2612Clock = 0;
    uint32_t totalSamples = 0;
    uint32_t loopSamples = 0;
    bool secondYm2612 = false;

    // The PSG (SN76489 family). Absent fields, or ones a file gets wrong, read as the console's.
    uint32_t psgClock = 0;         // 0: no PSG
    bool secondPsg = false;        // a second chip (commands 0x30, 0x3F): not played
    bool t6w28 = false;            // the T6W28 pair: not played
    uint32_t psgFeedback = 0x0009; // white-noise taps
    uint32_t psgWidth = 16;        // shift register width, 1..16
    uint32_t psgFlags = 0;         // bit 0: a period of 0 counts as 1024

    bool playsPsg() const { return psgClock != 0 && ! t6w28; }
};

// Reads and checks the header. False with a one-line message for anything a player cannot use,
// including a file with neither a YM2612 nor a PSG.
bool readHeader (std::span<const uint8_t> file, Header& header, std::string& error);

struct PlayOptions
{
    int loops = 1;                        // times through the looped part (1: the file as written)
    uint64_t maxSamples = UINT64_MAX;     // stop after this much 44100 Hz time
};

struct PlayResult
{
    uint64_t samples = 0;                                    // 44100 Hz time played
    std::vector<std::pair<std::string, uint64_t>> skipped;   // what was not for this chip, by kind
};

// Plays the YM2612 and PSG part of a whole VGM file into `sink`: register writes on both ports, every
// wait form, PCM data blocks (plain, or compressed with their decompression tables) with the
// 0x8n DAC commands and the DAC streams (0x90-0x95), all as writes to the chip's own $2A/$2B;
// the PSG's bytes (0x50) when the header gives it a clock. The Game Gear's stereo byte (0x4F), a
// second PSG and the T6W28 are skipped and counted. Other chips' commands are skipped by their lengths and counted. False with a message naming the offset for a command that is unknown or runs past the
// data. Work is bounded by the file's size, the loop count and maxSamples.
bool play (std::span<const uint8_t> file, Sink& sink, const PlayOptions& options, PlayResult& result,
           std::string& error);
} // namespace vgm
