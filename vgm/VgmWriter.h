#pragma once

#include "ByteSink.h"
#include "DacBank.h"
#include "WriteRecorder.h"
#include "WriteSource.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vgm
{
inline constexpr uint32_t vgmRate = 44100;          // VGM time is counted in samples at this rate
inline constexpr uint32_t ym2612Clock = 7670453;     // the standard clock of the console's FM chip

// What the GD3 tag says about a recording.
struct Tags
{
    std::string title;    // the MIDI file's name or the phrase
    std::string program;  // the instrument's program
};

// The VGM time of render sample n: round(n * 44100 / rate), worked out from the absolute
// position each time so rounding never accumulates.
uint64_t toVgmTime (uint64_t renderSample, uint32_t renderRate);

// A complete VGM file (header, the writes in order with the waits between them, end of data,
// GD3 tag; no loop) for a render of `renderLength` samples at `renderRate`, put into `sink` as it
// is made. The first writes are expected to be the chip's state at sample 0, so the file plays
// from a cold chip. Writes must come in order of their sample; one that does not is put at the
// time of the one before it.
// DAC sample writes ($2A) of drum hits go into a PCM data block once per distinct hit and play
// from there (0xE0 seeks, 0x8n bank writes); a recording without them is written as plain writes.
// PSG writes (flag psgWrite) become 0x50 commands, and their recording's header a 1.51 one that
// names the console's PSG; without them the file is exactly what it was before the PSG existed.
// The take is read three times (what the bank holds, how long the commands are, the commands)
// and never held: memory stays that of the PCM bank whatever the length. False with a one-line
// message when the take cannot be read, the sink refuses, or the file would pass 4 GB.
bool writeVgm (WriteSource& writes, uint32_t renderRate, uint64_t renderLength, const Tags& tags,
               const DacBankLimits& limits, ByteSink& sink, std::string& error);

// The same in memory.
std::vector<uint8_t> makeVgm (std::span<const RecordedWrite> writes, uint32_t renderRate, uint64_t renderLength,
                              const Tags& tags);

// The same with the PCM bank's limits chosen, for the tests.
std::vector<uint8_t> makeVgm (std::span<const RecordedWrite> writes, uint32_t renderRate, uint64_t renderLength,
                              const Tags& tags, const DacBankLimits& limits);
} // namespace vgm
