#pragma once

#include <cstdint>

namespace performance
{
// A pitch as the chip takes it: an 11-bit F-number and a 3-bit block (octave).
struct ChipPitch
{
    int32_t block = 0;
    int32_t fnum = 0;
};

// The F-number and block nearest a pitch in semitones from A4 (440 Hz), in the lowest block
// whose F-number fits 11 bits; past the top of the chip's range, the highest it has.
ChipPitch chipPitch (float semitonesFromA4) noexcept;
} // namespace performance
