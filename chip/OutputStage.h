#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

// Output stage: channel 6's DAC replacement, the 9-bit DAC and its ladder distortion.
namespace fmchip
{

// Channel 6's value when the DAC replaces it: the unsigned 8-bit sample, centred, in
// the scale of a 14-bit channel sum.
constexpr int32_t dacChannelValue(uint32_t dacData)
{
    return (static_cast<int32_t>(dacData) - 128) * 64;
}

// A limited 14-bit channel sum as the DAC outputs it: 9 bits, plus the ladder offset that
// pushes every non-zero value 4 further from zero.
constexpr int32_t dacOutput(int32_t channelSum, bool ladder)
{
    const int32_t value = channelSum >> 5;
    const int32_t sign = static_cast<int32_t>(value > 0) - static_cast<int32_t>(value < 0);
    return ladder ? value + sign * 4 : value;
}

// The 14-bit limit and dacOutput as one table for the sample loop, indexed by
// [ladder][(unlimited channel sum >> 5) + 1024]. Shifting first and limiting to -256..255
// afterwards gives the same value as limiting to -8192..8191 and then shifting.
inline constexpr int32_t DacTableOffset = 1024;
inline constexpr auto DacLevels = [] {
    std::array<std::array<int16_t, 2 * DacTableOffset>, 2> levels{};
    for (int32_t index = 0; index < 2 * DacTableOffset; ++index)
    {
        const int32_t limited = std::clamp(index - DacTableOffset, -256, 255) * 32;
        levels[0][static_cast<size_t>(index)] = static_cast<int16_t>(dacOutput(limited, false));
        levels[1][static_cast<size_t>(index)] = static_cast<int16_t>(dacOutput(limited, true));
    }
    return levels;
}();

// Divisor that maps the mixed DAC sums to float.
inline constexpr float OutputScale = 1536.0f;

} // namespace fmchip
