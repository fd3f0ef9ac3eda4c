#pragma once

#include <cstdint>

namespace performance
{
// How many TL steps (0.75 dB each) a note's carriers are turned down for its velocity. At 100 %
// the curve is 40 * log10 (127 / velocity) dB, the square law of a piano-like touch: velocity 64
// is about 12 dB down, 32 about 24 dB, 1 about 84 dB. Other sensitivities scale the decibels.
// Velocity is limited to 1..127, sensitivity to 0..100; the result is 0..127.
int32_t velocityAttenuation (int32_t velocity, int32_t sensitivityPercent) noexcept;

// Which operators reach the output in an algorithm (bit k for operator k + 1, algorithm numbering);
// velocity only turns these down, so the timbre the modulators shape stays.
uint8_t carrierMask (int32_t algorithm) noexcept;
} // namespace performance
