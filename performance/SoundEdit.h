#pragma once

#include <cstdint>

namespace performance
{
// A field of the sound, in the order of the instrument's parameters: the globals first, then the
// eleven fields of an operator.
enum class SoundField : uint8_t
{
    algorithm, feedback, lfoOn, lfoRate, ams, pms, ladder, gain, bendRange,
    ar, d1r, sl, d2r, rr, tl, ks, mul, dt, am, ssg
};

inline constexpr int firstOperatorField = static_cast<int> (SoundField::ar);

// One change to the sound asked for from MIDI, as a user's move of the control would make it.
struct SoundEdit
{
    SoundField field = SoundField::algorithm;
    int8_t op = -1;     // operator 0..3 in the instrument's (algorithm) numbering; -1 for globals
    int32_t value = 0;  // the parameter's plain value, already within its range
};
} // namespace performance
