#pragma once

#include <array>
#include <cstdint>

namespace gm
{
// Our own sounds for the General MIDI programs no factory program plays well: acoustic pianos and
// guitars, free reeds, pipes, plucked and struck instruments from around the world, ensemble
// sounds and effects. Each is a whole chip patch, its values in the factory programs' slot order
// (see FactoryPreset in processor/FactoryPresets.h):
//   0 alg, 1 fb,
//   2 + 11 * k .. 12 + 11 * k: operator k + 1 as ar d1r d2r rr sl tl ks mul dt am ssg,
//   46 lfoOn, 47 lfoFreq, 48 ams, 49 pms.
// "dt" is the chip's detune code, "ssg" the register code (0 for off, or 8..15).
inline constexpr int numGmSounds = 31;

struct GmSound
{
    const char* name; // English, UTF-8
    std::array<int32_t, 50> values;
};

extern const std::array<GmSound, numGmSounds> gmSounds;

// Indices into gmSounds, so the program map can name what it picks.
enum GmSoundId : uint8_t
{
    grandPiano, musicBox, accordion, nylonGuitar, steelGuitar, cleanGuitar, timpani,
    synthStrings, voiceOohs, orchestraHit, synthBrass, oboe, recorder, rain, atmosphere, crystal,
    sciFi, sitar, banjo, kalimba, bagpipe, steelDrum, woodblock, taiko, reverseCymbal, fretNoise,
    seashore, birdTweet, telephoneRing, helicopter, gunshot
};
static_assert (gunshot + 1 == numGmSounds);
} // namespace gm
