#pragma once

#include <cstdint>

// General MIDI on this instrument: which of its sounds each of GM's 128 programs plays, as a table
// of our own. The map leans on the factory programs where one is of the right family and on the
// GM sounds of ours (GmSounds.h) where none is.
namespace gm
{
inline constexpr int numPrograms = 128;

// GM's sixteen families, eight programs each, in program order.
enum class Family : uint8_t
{
    piano, chromaticPercussion, organ, guitar, bass, strings, ensemble, brass,
    reed, pipe, synthLead, synthPad, synthEffects, ethnic, percussive, soundEffects
};

constexpr Family familyOf (int program) noexcept
{
    return static_cast<Family> ((static_cast<unsigned> (program) & 127u) >> 3);
}

// GM's own English name of a program (0..127; others are limited into that range).
const char* programName (int program) noexcept;

// Where a program's sound comes from: factory program `index` (0..45), or GM sound `index` of
// ours (gmSounds).
struct SoundRef
{
    bool factory = true;
    uint8_t index = 0;
};

// The sound a program (0..127; others are limited) plays on the FM channels.
SoundRef soundFor (int program) noexcept;

// Programs whose notes go to the PSG's square tones first, spilling over to FM only when all three
// squares are busy: the synth leads, 80-87, which the squares play as the console's games did.
bool prefersPsg (int program) noexcept;

// What a sound is, broadly: enough to tell whether it belongs in a GM family.
enum class Kind : uint8_t
{
    piano, keys, mallet, bell, organ, freeReed, guitar, bass, bowed, plucked, voice, hit, brass,
    reed, pipe, lead, pad, synthEffect, ethnic, drum, percussion, effect
};

// The kind of a sound the map can pick; a reference out of range is an effect.
Kind kindOf (SoundRef sound) noexcept;
} // namespace gm
