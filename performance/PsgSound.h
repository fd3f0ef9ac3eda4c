#pragma once

#include <array>
#include <cstdint>

namespace performance
{
// The sound of one PSG part: what a console sound driver keeps per channel. The chip itself has
// only a pitch and a 4-bit attenuation (2 dB a step, 15 = off); the envelope is the driver's,
// stepping the attenuation once per video frame.
//
// Attack, decay and release are stage times, an index into psgStageFrames: how many frames the
// stage takes over the whole range of 15 steps (0 = at once). A stage covering part of the
// range (a decay to sustain 8) takes its share of that time.
enum class NoiseType : uint8_t { periodic = 0, white = 1 };
// The noise shift rate: the chip's three fixed rates (clock / 512, / 1024, / 2048), or tone 3's
// period, so the noise follows the note.
enum class NoiseRate : uint8_t { high = 0, mid = 1, low = 2, tone3 = 3 };

inline constexpr int numPsgParts = 4; // tones 1-3 on MIDI 7-9, the noise on MIDI 10
inline constexpr int psgNoisePart = 3;
inline constexpr int32_t psgSilent = 15;
inline constexpr int32_t numPsgStageTimes = 32;

struct PsgSound
{
    static constexpr int32_t maxStage = numPsgStageTimes - 1;
    static constexpr int32_t maxVelocityPercent = 100;

    int32_t attack = 0;
    int32_t decay = 0;
    int32_t sustain = 0;          // 0..15 attenuation steps below full level while held
    int32_t release = 11;         // 18 frames: silent 0.3 s (60 Hz) after the key goes up
    int32_t velocityPercent = 0;  // 0..100, the performance setting's curve in whole 2 dB steps
    NoiseType noiseType = NoiseType::white;
    NoiseRate noiseRate = NoiseRate::high;
    bool palFrames = false;       // the envelope steps at 50 Hz instead of 60 Hz

    bool operator== (const PsgSound&) const = default;
};

inline constexpr int32_t psgFrameRate (const PsgSound& s) noexcept { return s.palFrames ? 50 : 60; }

// How many frames a stage time takes over the whole range (0 for index 0, at once).
int32_t psgStageFrames (int32_t stage) noexcept;
// The same in milliseconds at the sound's frame rate, for the screen.
int32_t psgStageMilliseconds (int32_t stage, bool palFrames) noexcept;

// A value outside its range is out of the chip's reach: limited into it.
PsgSound limited (PsgSound s) noexcept;

// The whole sound in one 32-bit word, so the audio and message threads can swap it atomically
// and a saved state can keep it as one number.
uint32_t packPsg (const PsgSound& s) noexcept;
PsgSound unpackPsg (uint32_t word) noexcept;

// The built-in sounds a program change on MIDI 7-10 picks (program number modulo the count).
struct PsgPreset
{
    const char* name;
    PsgSound sound;
};
inline constexpr int numPsgPresets = 8;
const std::array<PsgPreset, numPsgPresets>& psgPresets() noexcept;

// A fresh part's sound: the organ for the tones, the closed hi-hat for the noise.
PsgSound defaultPsgSound (int part) noexcept;

// A drum pad that plays the PSG's noise instead of its sample (while the PSG is on), as console
// tracks often play their hi-hats. Its sound keeps to the three fixed noise rates: tone 3 is not
// the kit's to take.
struct PadNoise
{
    bool on = false;
    PsgSound sound;

    bool operator== (const PadNoise&) const = default;
};

// A pad's fresh noise setting (off; a sound that suits the pad should the user turn it on).
PadNoise defaultPadNoise (int pad) noexcept;
PadNoise limited (PadNoise p) noexcept;
// One word per pad: the sound's word, bit 31 for on.
uint32_t packPadNoise (const PadNoise& p) noexcept;
PadNoise unpackPadNoise (uint32_t word) noexcept;
} // namespace performance
