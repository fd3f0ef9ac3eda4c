#include "PsgSound.h"

#include <algorithm>
#include <iterator>

namespace performance
{
namespace
{
// Roughly a fifth longer each: from at once, through single frames where a hi-hat lives, to
// about ten seconds for a slow swell.
constexpr std::array<int16_t, numPsgStageTimes> stageFrames { 0,  1,  2,  3,  4,   5,   6,   8,   10,  12,  15,
                                                               18, 22, 26, 30, 36,  43,  51,  60,  72,  86,  103,
                                                               123, 147, 176, 210, 251, 300, 360, 430, 515, 615 };

// Bit layout of the packed word: attack 0-4, decay 5-9, sustain 10-13, release 14-18, velocity
// 19-25, noise type 26, noise rate 27-28, 50 Hz frames 29.
constexpr uint32_t field (uint32_t word, int shift, uint32_t mask) noexcept { return (word >> shift) & mask; }

constexpr PsgSound sound (int32_t attack, int32_t decay, int32_t sustain, int32_t release, int32_t velocity = 0,
                          NoiseType type = NoiseType::white, NoiseRate rate = NoiseRate::high)
{
    return { attack, decay, sustain, release, velocity, type, rate, false };
}

// The tones' sounds keep the noise fields at the default: a preset picked on the noise part
// for a tone sound plays white noise at the high rate.
constexpr std::array<PsgPreset, numPsgPresets> presets { {
    { "Organ", sound (0, 0, 0, 11) },
    { "Pluck", sound (0, 20, 15, 9) },
    { "Swell", sound (18, 0, 0, 18) },
    { "Soft lead", sound (4, 12, 4, 12, 100) },
    { "Hi-hat", sound (0, 6, 15, 4) },
    { "Open hat", sound (0, 14, 15, 8) },
    { "Snare noise", sound (0, 10, 15, 6, 0, NoiseType::white, NoiseRate::mid) },
    { "Periodic bass", sound (0, 16, 3, 8, 0, NoiseType::periodic, NoiseRate::tone3) },
} };
constexpr int hiHatPreset = 4;
constexpr int openHatPreset = 5;
constexpr int snarePreset = 6;
constexpr uint32_t padOnBit = 1u << 31;
static_assert (presets[0].sound == PsgSound {}, "a fresh tone part plays the organ");
} // namespace

int32_t psgStageFrames (int32_t stage) noexcept
{
    return stageFrames[(size_t) std::clamp (stage, int32_t { 0 }, PsgSound::maxStage)];
}

int32_t psgStageMilliseconds (int32_t stage, bool palFrames) noexcept
{
    PsgSound s;
    s.palFrames = palFrames;
    const int32_t rate = psgFrameRate (s);
    return (psgStageFrames (stage) * 1000 + rate / 2) / rate;
}

PsgSound limited (PsgSound s) noexcept
{
    s.attack = std::clamp (s.attack, int32_t { 0 }, PsgSound::maxStage);
    s.decay = std::clamp (s.decay, int32_t { 0 }, PsgSound::maxStage);
    s.sustain = std::clamp (s.sustain, int32_t { 0 }, psgSilent);
    s.release = std::clamp (s.release, int32_t { 0 }, PsgSound::maxStage);
    s.velocityPercent = std::clamp (s.velocityPercent, int32_t { 0 }, PsgSound::maxVelocityPercent);
    if (static_cast<uint8_t> (s.noiseType) > static_cast<uint8_t> (NoiseType::white))
        s.noiseType = NoiseType::white;
    if (static_cast<uint8_t> (s.noiseRate) > static_cast<uint8_t> (NoiseRate::tone3))
        s.noiseRate = NoiseRate::high;
    return s;
}

uint32_t packPsg (const PsgSound& in) noexcept
{
    const auto s = limited (in);
    return static_cast<uint32_t> (s.attack)
           | static_cast<uint32_t> (s.decay) << 5
           | static_cast<uint32_t> (s.sustain) << 10
           | static_cast<uint32_t> (s.release) << 14
           | static_cast<uint32_t> (s.velocityPercent) << 19
           | static_cast<uint32_t> (s.noiseType) << 26
           | static_cast<uint32_t> (s.noiseRate) << 27
           | (s.palFrames ? 1u : 0u) << 29;
}

PsgSound unpackPsg (uint32_t word) noexcept
{
    PsgSound s;
    s.attack = static_cast<int32_t> (field (word, 0, 0x1f));
    s.decay = static_cast<int32_t> (field (word, 5, 0x1f));
    s.sustain = static_cast<int32_t> (field (word, 10, 0xf));
    s.release = static_cast<int32_t> (field (word, 14, 0x1f));
    s.velocityPercent = static_cast<int32_t> (field (word, 19, 0x7f));
    s.noiseType = static_cast<NoiseType> (field (word, 26, 1));
    s.noiseRate = static_cast<NoiseRate> (field (word, 27, 3));
    s.palFrames = field (word, 29, 1) != 0;
    return limited (s);
}

const std::array<PsgPreset, numPsgPresets>& psgPresets() noexcept { return presets; }

PsgSound defaultPsgSound (int part) noexcept
{
    return part == psgNoisePart ? presets[hiHatPreset].sound : PsgSound {};
}

PadNoise defaultPadNoise (int pad) noexcept
{
    // In pad order: kick, snare, clap, closed hat, open hat, three toms, crash.
    constexpr int presetOfPad[] { snarePreset, snarePreset, snarePreset, hiHatPreset, openHatPreset,
                                  snarePreset, snarePreset, snarePreset, openHatPreset };
    const int preset = pad >= 0 && pad < static_cast<int> (std::size (presetOfPad)) ? presetOfPad[pad] : hiHatPreset;
    return { false, presets[(size_t) preset].sound };
}

PadNoise limited (PadNoise p) noexcept
{
    p.sound = limited (p.sound);
    if (p.sound.noiseRate == NoiseRate::tone3)
        p.sound.noiseRate = NoiseRate::high;
    return p;
}

uint32_t packPadNoise (const PadNoise& in) noexcept
{
    const auto p = limited (in);
    return packPsg (p.sound) | (p.on ? padOnBit : 0u);
}

PadNoise unpackPadNoise (uint32_t word) noexcept
{
    return limited (PadNoise { (word & padOnBit) != 0, unpackPsg (word & ~padOnBit) });
}
} // namespace performance
