#pragma once

#include <cstdint>

// How the instrument is played, beside the sound itself: velocity, voice mode, glide, the sustain
// pedal, the MIDI controller map and the channel's stereo output. Saved with the project next to
// the parameters; every default keeps the instrument exactly as it plays without these settings.
namespace performance
{
enum class VoiceMode : uint8_t { poly = 0, mono = 1, legato = 2 };
enum class CcMap : uint8_t { off = 0, community = 1 };
// The two output bits of $B4-$B6 (left is bit 7, right bit 6), in the order the community CC map
// counts them: 0 off, 1 right, 2 left, 3 both.
enum class Stereo : uint8_t { off = 0, right = 1, left = 2, both = 3 };
// Poly: one sound on six voices. Multi: MIDI channels 1-6 each play their own part on their own
// FM channel. GM: all sixteen MIDI channels share the voices, each with its General MIDI program.
enum class Mode : uint8_t { poly = 0, multi = 1, gm = 2 };

struct Settings
{
    static constexpr int32_t maxVelocityPercent = 100;
    static constexpr int32_t maxGlideMs = 5000;

    int32_t velocityPercent = 0; // 0..100: how much softer a soft note's carriers get
    VoiceMode voiceMode = VoiceMode::poly;
    int32_t glideMs = 0;         // 0..5000: mono and legato slide time, whatever the interval
    bool sustainPedal = false;   // CC 64 holds released notes
    CcMap ccMap = CcMap::off;
    Stereo stereo = Stereo::both;
    Mode mode = Mode::poly;
    bool drums = false;          // channel 6 plays the drum kit through the DAC
    bool ch3Special = false;     // channel 3's operators each play their own note
    bool psg = false;            // MIDI 7-9 play the PSG's tones, MIDI 10 its noise (drums off)

    bool operator== (const Settings&) const = default;
};

// One part of multi mode: how its MIDI channel plays its FM channel. A part has one voice, so
// its voice mode is mono or legato.
struct PartSettings
{
    int32_t velocityPercent = 0;
    VoiceMode voiceMode = VoiceMode::mono;
    int32_t glideMs = 0;
    Stereo stereo = Stereo::both;
    bool muted = false;
    bool soloed = false;

    bool operator== (const PartSettings&) const = default;
};

// A value outside its range is out of the instrument's reach: limited into it.
Settings limited (Settings s) noexcept;

// All settings in one 32-bit word, so the audio and message threads can swap them atomically.
uint32_t pack (const Settings& s) noexcept;
Settings unpack (uint32_t word) noexcept;

PartSettings limited (PartSettings s) noexcept;
uint32_t packPart (const PartSettings& s) noexcept;
PartSettings unpackPart (uint32_t word) noexcept;
} // namespace performance
