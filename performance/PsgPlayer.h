#pragma once

#include "PsgPart.h"
#include "PsgSound.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace performance
{
// What the PSG parts need from whoever owns the chip. Called on the audio thread.
class PsgOutput
{
public:
    virtual ~PsgOutput() = default;

    // One byte to the PSG's write port: a latch byte (bit 7 set: channel in bits 5-6, bit 4 set
    // for attenuation, 4 data bits) or a data byte (the upper 6 bits of a tone period).
    virtual void writePsg (uint8_t byte) noexcept = 0;
    // The instrument's pitch-bend range in semitones.
    virtual float bendRange() const noexcept = 0;
    // A program change gave a part (0-3) a built-in sound.
    virtual void soundChanged (int part, const PsgSound& sound) noexcept = 0;
};

// The PSG played from MIDI as console drivers play it: tone parts 0-2 on tone channels 1-3, part 3
// on the noise channel. Writes a register only when what it should hold changes (a new note's
// noise register is written again, restarting the shift register as drivers do at every hit).
//
// With the noise on tone 3's rate, tone 3 belongs to the noise part: its period follows the
// noise's note, four octaves up, so the periodic noise (one pulse every 16 shifts) sounds at
// the note's own pitch, and the channel itself stays silent; notes for tone part 2 are ignored
// until the noise takes another rate.
//
// Everything runs on the audio thread: fixed-size state, no allocation.
class PsgPlayer
{
public:
    // Each part starts with its default sound.
    explicit PsgPlayer (PsgOutput& output) noexcept;

    // A fresh start: nothing held or sounding. While enabled, all four channels are written
    // silent, as the chip may hold anything.
    void prepare (double sampleRate) noexcept;

    // On: all four channels written silent. Off: whatever sounds is silenced, then nothing more
    // is written.
    void setEnabled (bool on) noexcept;
    bool enabled() const noexcept { return isEnabled; }

    // Whether the noise part may play (MIDI 10 is the drum kit's while the drums are on).
    void setNoisePlayable (bool playable) noexcept;

    void setSounds (const std::array<PsgSound, numPsgParts>& sounds) noexcept;
    const PsgSound& sound (int part) const noexcept { return parts[(size_t) std::clamp (part, 0, numPsgParts - 1)].sound(); }

    // Parts left audible by mute and solo (bit p = part p); the others are held silent.
    void setAudible (uint8_t partBits) noexcept;

    // A message on a part's MIDI channel: notes, pitch bend, program change (a built-in sound),
    // controllers 120 (silence now), 123 (release), and 7 (volume as an attenuation offset)
    // when `communityMap` is on.
    void handleMidi (int part, const uint8_t* data, int numBytes, bool communityMap) noexcept;

    // The drum kit's pads that play the noise, while the drums have MIDI 10 (the noise part does
    // not play then): a hit with the pad's sound starts from silence whatever sounded; the key
    // going up releases it; stop silences it.
    void padHit (int note, int velocity, const PadNoise& pad) noexcept;
    void padRelease (int note) noexcept;
    void padStop() noexcept;

    // General MIDI plays tones 0-2 as voices of its own pool, each note with its own sound,
    // level offset (attenuation steps) and bend. A tone taken for a new note starts it from
    // silence; endVoices gives the tones their parts' own sounds back, silent.
    void voiceOn (int tone, int note, int velocity, const PsgSound& sound, int32_t offsetSteps, float bendSemitones) noexcept;
    void voiceOff (int tone) noexcept;
    void voiceSilence (int tone) noexcept;
    void voiceBend (int tone, float semitones) noexcept;
    void voiceOffset (int tone, int32_t steps) noexcept;
    void endVoices() noexcept;

    // The envelopes move between MIDI events: the samples until a step is due (INT_MAX when
    // nothing moves), and the time passing.
    int samplesUntilUpdate() const noexcept { return isEnabled ? untilUpdate : INT_MAX; }
    void advance (int samples) noexcept;

    // One bit per part (bit 0 = tone 1, bit 3 = noise) whose channel is not silent.
    uint8_t sounding() const noexcept;

    bool tone3Taken() const noexcept;

private:
    void takeTone3() noexcept;
    void catchUp() noexcept;
    void findNextUpdate() noexcept;
    void sync() noexcept;
    void writeAttenuation (int channel, int32_t steps) noexcept;
    void writePeriod (int channel, int32_t period) noexcept;
    int32_t wantedAttenuation (int part) const noexcept;
    // Who plays the noise channel: its part, or the drum pads while the drums have MIDI 10.
    const PsgPart& noiseSource() const noexcept { return noisePlayable ? parts[psgNoisePart] : padPart; }

    PsgOutput& out;
    std::array<PsgPart, numPsgParts> parts {};
    // Each part's own sound, kept while General MIDI lends the tones other sounds.
    std::array<PsgSound, numPsgParts> partSounds {};
    PsgPart padPart;
    bool isEnabled = false;
    bool noisePlayable = true;
    uint8_t audible = 0x0f;

    // What the chip was last told (-1: unknown), and the noise note the noise register was last
    // written for.
    std::array<int32_t, numPsgParts> writtenAttenuation { -1, -1, -1, -1 };
    std::array<int32_t, 3> writtenPeriod { -1, -1, -1 };
    // The pitch each tone's period was last worked out for: sync runs between every two chunks
    // the processor renders (every few samples while a drum hit plays), a pitch changes far
    // less often, and working a period out takes a pow.
    struct PeriodFor
    {
        float semitones = 0.0f;
        int32_t octavesUp = -1;
        int32_t period = 0;
    };
    std::array<PeriodFor, 3> periodFor {};
    int32_t writtenNoise = -1;
    uint32_t noiseStartsWritten = 0;
    // The processor renders in chunks as short as a few samples while a drum plays and tells
    // the player of each, yet an envelope steps only once a frame. Until a step is due the time
    // is only added up here; the parts are told of it at the step, or before anything else
    // touches them. Only a step can change what the chip should hold between chunks, so the
    // registers are brought up to date then too, or after a change that did not do it at once.
    int64_t pendingSamples = 0;
    int untilUpdate = INT_MAX;   // samplesUntilUpdate() while enabled
    bool syncDue = false;
};
} // namespace performance
