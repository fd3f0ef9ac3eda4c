#pragma once

#include "WriteRecorder.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vgm
{
// Drum hits played through the chip's DAC are thousands of $2A writes each, mostly the same few
// samples over and over. The file carries each sample once, in one PCM bank, and plays hits
// from there; everything here decides what goes into that bank and where each write reads it.

inline constexpr uint32_t notInBank = 0xffffffffu;

struct DacBankLimits
{
    uint32_t maxBytes = 16u << 20;       // hits that would grow the bank past this stay plain writes
    uint64_t searchWork = 1ull << 26;    // bank bytes all the searches for repeats may compare together
    // The places hits start playing from: the homebrew toolchains that turn a VGM into a game's
    // sound-driver data take each as a sample, and at most 63 of them. A hit that would need
    // one more stays plain writes.
    uint32_t maxSamples = 63;
};

struct DacBank
{
    std::vector<uint8_t> bytes;      // the PCM data block
    std::vector<uint32_t> offsets;   // per write: where its value sits in `bytes`, or notInBank;
                                     // empty when nothing is in the bank
};

// A write to the DAC's sample register ($2A on port 0).
bool isDacWrite (const RecordedWrite& write);

// The bank for `writes`, whose VGM times are `times` (one each, never decreasing). Writes are cut
// into hits at $2B writes and at pauses; a hit whose bytes are already in the bank (a repeat, or
// a hit cut short by the next) reads them from there. Hits of only a few writes stay plain.
DacBank makeDacBank (std::span<const RecordedWrite> writes, std::span<const uint64_t> times,
                     const DacBankLimits& limits = {});
} // namespace vgm
