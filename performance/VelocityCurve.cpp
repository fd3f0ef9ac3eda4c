#include "VelocityCurve.h"

#include <algorithm>
#include <cmath>

namespace performance
{
int32_t velocityAttenuation (int32_t velocity, int32_t sensitivityPercent) noexcept
{
    const int32_t v = std::clamp (velocity, int32_t { 1 }, int32_t { 127 });
    const int32_t percent = std::clamp (sensitivityPercent, int32_t { 0 }, int32_t { 100 });
    if (percent == 0 || v == 127)
        return 0;
    const double decibels = 40.0 * std::log10 (127.0 / static_cast<double> (v)) * percent / 100.0;
    const auto steps = static_cast<int32_t> (std::lround (decibels / 0.75));
    return std::clamp (steps, int32_t { 0 }, int32_t { 127 });
}

uint8_t carrierMask (int32_t algorithm) noexcept
{
    // Algorithms 0-3 end in operator 4 alone; 4 has two outputs, 5 and 6 three, 7 all four.
    constexpr uint8_t masks[8] { 0x8, 0x8, 0x8, 0x8, 0xa, 0xe, 0xe, 0xf };
    return masks[static_cast<uint32_t> (algorithm) & 7u];
}
} // namespace performance
