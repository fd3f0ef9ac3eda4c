#include "GmMap.h"

#include "FactoryPresets.h"
#include "GmSounds.h"

#include <array>

namespace gm
{
namespace
{
int limited (int program) noexcept
{
    return program < 0 ? 0 : (program >= numPrograms ? numPrograms - 1 : program);
}

constexpr std::array<const char*, numPrograms> programNames { {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "SynthStrings 1", "SynthStrings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet",
    "French Horn", "Brass Section", "SynthBrass 1", "SynthBrass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax",
    "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute",
    "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)",
    "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
    "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
    "FX 5 (brightness)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock",
    "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet",
    "Telephone Ring", "Helicopter", "Applause", "Gunshot",
} };

// Factory programs by number, as processor/FactoryPresets.cpp orders them.
enum Factory : uint8_t
{
    slapBass, synthBass, pickedBass, deepBass, fingerBass, acidBass, metalBass,
    electricPiano, brightPiano, clavinet, organ, churchOrgan, harpsichord,
    brass, trumpet, sax, flute, clarinet,
    strings, warmPad, brightPad, choir, pizzicato, ssgWaves,
    roughLead, sawLead, squareLead, whistle, distortedLead, pickedGuitar, distortedGuitar,
    bell, marimba, vibraphone, glockenspiel, tubularBell,
    kick, snare, closedHat, openHat, cymbal, tom, clap,
    wind, siren, robot
};
static_assert (robot + 1 == numFactoryPresets);

constexpr SoundRef f (Factory index) noexcept { return { true, index }; }
constexpr SoundRef g (GmSoundId index) noexcept { return { false, index }; }

// A factory program wherever one is of the program's family and sounds like it; our own sounds
// where the factory has nothing of the family (acoustic guitars, free reeds, ethnic plucks,
// effects) or would sound wrong (a DX-style electric piano for a grand).
constexpr std::array<SoundRef, numPrograms> programSounds { {
    // Piano
    g (grandPiano), f (brightPiano), f (brightPiano), g (grandPiano),
    f (electricPiano), f (electricPiano), f (harpsichord), f (clavinet),
    // Chromatic percussion
    g (musicBox), f (glockenspiel), g (musicBox), f (vibraphone),
    f (marimba), f (marimba), f (tubularBell), g (musicBox),
    // Organ
    f (organ), f (organ), f (organ), f (churchOrgan),
    g (accordion), g (accordion), g (accordion), g (accordion),
    // Guitar
    g (nylonGuitar), g (steelGuitar), g (cleanGuitar), g (cleanGuitar),
    f (pickedGuitar), f (distortedGuitar), f (distortedGuitar), g (cleanGuitar),
    // Bass
    f (deepBass), f (fingerBass), f (pickedBass), f (deepBass),
    f (slapBass), f (metalBass), f (synthBass), f (acidBass),
    // Strings
    f (strings), f (strings), f (strings), f (strings),
    f (strings), f (pizzicato), f (pizzicato), g (timpani),
    // Ensemble
    f (strings), f (strings), g (synthStrings), g (synthStrings),
    f (choir), g (voiceOohs), g (voiceOohs), g (orchestraHit),
    // Brass
    f (trumpet), f (brass), f (brass), f (trumpet),
    f (brass), f (brass), g (synthBrass), g (synthBrass),
    // Reed
    f (sax), f (sax), f (sax), f (sax),
    g (oboe), g (oboe), g (oboe), f (clarinet),
    // Pipe
    f (flute), f (flute), g (recorder), g (recorder),
    g (recorder), g (recorder), f (whistle), g (recorder),
    // Synth lead
    f (squareLead), f (sawLead), f (whistle), f (roughLead),
    f (distortedLead), f (choir), f (sawLead), f (roughLead),
    // Synth pad
    f (brightPad), f (warmPad), f (brightPad), f (choir),
    f (strings), f (ssgWaves), g (voiceOohs), f (ssgWaves),
    // Synth effects
    g (rain), g (atmosphere), g (crystal), g (atmosphere),
    f (brightPad), f (robot), g (crystal), g (sciFi),
    // Ethnic
    g (sitar), g (banjo), g (banjo), g (banjo),
    g (kalimba), g (bagpipe), f (strings), g (oboe),
    // Percussive
    f (glockenspiel), f (bell), g (steelDrum), g (woodblock),
    g (taiko), f (tom), f (tom), g (reverseCymbal),
    // Sound effects
    g (fretNoise), f (wind), g (seashore), g (birdTweet),
    g (telephoneRing), g (helicopter), g (seashore), g (gunshot),
} };

constexpr std::array<Kind, numFactoryPresets> factoryKinds { {
    Kind::bass, Kind::bass, Kind::bass, Kind::bass, Kind::bass, Kind::bass, Kind::bass,
    Kind::keys, Kind::piano, Kind::keys, Kind::organ, Kind::organ, Kind::keys,
    Kind::brass, Kind::brass, Kind::reed, Kind::pipe, Kind::reed,
    Kind::bowed, Kind::pad, Kind::pad, Kind::voice, Kind::plucked, Kind::pad,
    Kind::lead, Kind::lead, Kind::lead, Kind::pipe, Kind::lead, Kind::guitar, Kind::guitar,
    Kind::bell, Kind::mallet, Kind::mallet, Kind::bell, Kind::bell,
    Kind::drum, Kind::drum, Kind::drum, Kind::drum, Kind::drum, Kind::drum, Kind::drum,
    Kind::effect, Kind::effect, Kind::synthEffect,
} };

constexpr std::array<Kind, numGmSounds> ownKinds { {
    Kind::piano, Kind::bell, Kind::freeReed, Kind::guitar, Kind::guitar, Kind::guitar, Kind::drum,
    Kind::bowed, Kind::voice, Kind::hit, Kind::brass, Kind::reed, Kind::pipe, Kind::synthEffect,
    Kind::synthEffect, Kind::synthEffect, Kind::synthEffect, Kind::ethnic, Kind::ethnic,
    Kind::ethnic, Kind::ethnic, Kind::percussion, Kind::percussion, Kind::drum, Kind::percussion,
    Kind::effect, Kind::effect, Kind::effect, Kind::effect, Kind::effect, Kind::effect,
} };
} // namespace

const char* programName (int program) noexcept
{
    return programNames[static_cast<size_t> (limited (program))];
}

SoundRef soundFor (int program) noexcept
{
    return programSounds[static_cast<size_t> (limited (program))];
}

bool prefersPsg (int program) noexcept
{
    return familyOf (limited (program)) == Family::synthLead;
}

Kind kindOf (SoundRef sound) noexcept
{
    if (sound.factory)
        return sound.index < factoryKinds.size() ? factoryKinds[sound.index] : Kind::effect;
    return sound.index < ownKinds.size() ? ownKinds[sound.index] : Kind::effect;
}
} // namespace gm
