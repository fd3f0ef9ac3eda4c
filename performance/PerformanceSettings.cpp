/*
 * Brings settings into range and converts them to and from a single 32-bit word, for the whole
 * instrument and for one part. Both directions pass through limited: packing so that each value
 * fits its bits, unpacking because the bits can hold values the settings do not allow. Each unpack
 * function must use the same shifts and widths as its pack function.
 */
#include "PerformanceSettings.h"

#include <algorithm>

namespace performance
{
namespace
{
// Bit layout of the packed word: velocity 0-6, voice mode 7-8, glide 9-21, sustain 22,
// CC map 23, stereo 24-25, mode 26 (multi) and 30 (General MIDI), drums 27, channel 3 special 28,
// PSG 29. A part's word: velocity
// 0-6, voice mode 7-8, glide 9-21, stereo 22-23, muted 24, soloed 25.
constexpr uint32_t field (uint32_t word, int shift, uint32_t mask) noexcept { return (word >> shift) & mask; }
} // namespace

Settings limited (Settings s) noexcept
{
    s.velocityPercent = std::clamp (s.velocityPercent, int32_t { 0 }, Settings::maxVelocityPercent);
    s.glideMs = std::clamp (s.glideMs, int32_t { 0 }, Settings::maxGlideMs);
    // Compared as a number because a cast can yield a value with no enumerator: the two-bit field
    // can hold 3, which becomes poly.
    if (static_cast<uint8_t> (s.voiceMode) > static_cast<uint8_t> (VoiceMode::legato))
        s.voiceMode = VoiceMode::poly;
    if (static_cast<uint8_t> (s.ccMap) > static_cast<uint8_t> (CcMap::community))
        s.ccMap = CcMap::off;
    if (static_cast<uint8_t> (s.stereo) > static_cast<uint8_t> (Stereo::both))
        s.stereo = Stereo::both;
    if (static_cast<uint8_t> (s.mode) > static_cast<uint8_t> (Mode::gm))
        s.mode = Mode::poly;
    return s;
}

uint32_t pack (const Settings& in) noexcept
{
    // A value too large would spill into its neighbour's bits. Once limited, 100 fits the 7
    // velocity bits and 5000 the 13 glide bits.
    const auto s = limited (in);
    // Velocity 100, legato and a glide of 200 give 100 + 256 + 102400 = 102756 in the low 22 bits.
    return static_cast<uint32_t> (s.velocityPercent)
           | static_cast<uint32_t> (s.voiceMode) << 7
           | static_cast<uint32_t> (s.glideMs) << 9
           | (s.sustainPedal ? 1u : 0u) << 22
           | static_cast<uint32_t> (s.ccMap) << 23
           | static_cast<uint32_t> (s.stereo) << 24
           | (s.mode == Mode::multi ? 1u : 0u) << 26
           | (s.mode == Mode::gm ? 1u : 0u) << 30
           | (s.drums ? 1u : 0u) << 27
           | (s.ch3Special ? 1u : 0u) << 28
           | (s.psg ? 1u : 0u) << 29;
}

Settings unpack (uint32_t word) noexcept
{
    Settings s;
    s.velocityPercent = static_cast<int32_t> (field (word, 0, 0x7f));
    s.voiceMode = static_cast<VoiceMode> (field (word, 7, 3));
    s.glideMs = static_cast<int32_t> (field (word, 9, 0x1fff));
    s.sustainPedal = field (word, 22, 1) != 0;
    s.ccMap = static_cast<CcMap> (field (word, 23, 1));
    s.stereo = static_cast<Stereo> (field (word, 24, 3));
    // The mode is spread over two separate bits: bit 30 wins over bit 26, and with neither set the
    // mode is poly.
    s.mode = field (word, 30, 1) != 0 ? Mode::gm : static_cast<Mode> (field (word, 26, 1));
    s.drums = field (word, 27, 1) != 0;
    s.ch3Special = field (word, 28, 1) != 0;
    s.psg = field (word, 29, 1) != 0;
    // The glide field can carry up to 8191, which comes back as 5000.
    return limited (s);
}

PartSettings limited (PartSettings s) noexcept
{
    s.velocityPercent = std::clamp (s.velocityPercent, int32_t { 0 }, Settings::maxVelocityPercent);
    s.glideMs = std::clamp (s.glideMs, int32_t { 0 }, Settings::maxGlideMs);
    // Poly is refused as well, so a part word whose mode bits are 0 reads as mono.
    if (s.voiceMode != VoiceMode::legato)
        s.voiceMode = VoiceMode::mono;
    if (static_cast<uint8_t> (s.stereo) > static_cast<uint8_t> (Stereo::both))
        s.stereo = Stereo::both;
    return s;
}

uint32_t packPart (const PartSettings& in) noexcept
{
    const auto s = limited (in);
    return static_cast<uint32_t> (s.velocityPercent)
           | static_cast<uint32_t> (s.voiceMode) << 7
           | static_cast<uint32_t> (s.glideMs) << 9
           | static_cast<uint32_t> (s.stereo) << 22
           | (s.muted ? 1u : 0u) << 24
           | (s.soloed ? 1u : 0u) << 25;
}

PartSettings unpackPart (uint32_t word) noexcept
{
    PartSettings s;
    s.velocityPercent = static_cast<int32_t> (field (word, 0, 0x7f));
    s.voiceMode = static_cast<VoiceMode> (field (word, 7, 3));
    s.glideMs = static_cast<int32_t> (field (word, 9, 0x1fff));
    s.stereo = static_cast<Stereo> (field (word, 22, 3));
    s.muted = field (word, 24, 1) != 0;
    s.soloed = field (word, 25, 1) != 0;
    // Limiting here turns mode bits of 0 or 3 into mono.
    return limited (s);
}
} // namespace performance
