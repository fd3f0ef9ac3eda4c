#pragma once

#include <cstdint>

namespace performance
{
// The drum kit channel 6 plays through the chip's 8-bit DAC: nine pads on the General MIDI drum
// notes, each with a built-in sample the user may replace.

// 8-bit unsigned PCM, 0x80 = silence, at kitRate. Not owned.
struct DrumSample
{
    const uint8_t* data = nullptr;
    int32_t size = 0;
};

// A quarter of the chip's rate: what console sound drivers managed between their other work.
inline constexpr double kitRate = 53267.0 / 4.0; // 13,316.75 Hz
inline constexpr int32_t maxPadSeconds = 2;
inline constexpr int32_t maxPadBytes = 26633; // floor (2 s * kitRate)
inline constexpr int numPads = 9;

static_assert (maxPadBytes == static_cast<int32_t> (maxPadSeconds * kitRate));

// The pads in order: kick, snare, clap, closed hat, open hat, low tom, mid tom, high tom, crash.
// padOfNote: the pad a General MIDI drum note plays (-1 for notes the kit has no pad for).
int padOfNote (int note) noexcept;
// The pad's main note (-1 out of range).
int padNote (int pad) noexcept;
// A short upper-case label for the screen ("" out of range).
const char* padName (int pad) noexcept;
// The kit's own sample for a pad (empty out of range). Defined in the generated DrumKitData.cpp.
DrumSample builtInSample (int pad) noexcept;
} // namespace performance
