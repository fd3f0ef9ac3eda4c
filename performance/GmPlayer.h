#pragma once

#include "PerformanceSettings.h"
#include "PsgSound.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

struct ProcessorTestAccess;

namespace performance
{
class ConsoleOutput;
class PsgPlayer;

// What one GM note plays: the sound the owner writes on its FM channel (GmPlayer's numbering
// below 1024, the owner's own from there), and the key it sounds at.
struct GmNoteSound
{
    uint16_t sound = 0;
    int16_t key = 60;
    bool silent = false; // nothing to play it with: the note is left out
};

// General MIDI: all sixteen MIDI channels share the console's voices, each channel with its own
// program, volume, expression, pan, pedal and bend.
//
// The voices are the FM channels of the pool (1-6, less channel 6 while the DAC has it and
// channel 3 while its operators play their own notes) and, with the PSG on, its three square
// tones. The GM leads (programs 80-87) take a square first and spill over to FM when all three
// are busy; every other program plays on FM only, since a bass or a piano on a bare square would
// not sound like itself.
//
// A note-on always sounds. It takes, in this order: a voice that has never played or was
// released longest ago; else, from the MIDI channel holding the most of the voices it may use
// (the lower channel on a tie), that channel's oldest note. A note played again while it still
// sounds on its channel takes its own voice back, so overlapping notes of one pitch never hang.
//
// With the drums off, MIDI channel 10 plays the factory drum sounds on FM voices of the pool.
//
// Everything runs on the audio thread: fixed-size state, no allocation.
class GmPlayer
{
public:
    static constexpr int numChannels = 16;
    static constexpr int numFmVoices = 6;
    static constexpr int numPsgVoices = 3;
    static constexpr int numVoices = numFmVoices + numPsgVoices;
    static constexpr int percussionChannel = 9;
    // Sounds the owner writes for a voice: GM programs 0-127, then the drum sounds.
    static constexpr int firstDrumSound = 128;
    static constexpr int numDrumSounds = 7;

    struct Channel
    {
        uint8_t program = 0;
        uint8_t bankMsb = 0, bankLsb = 0;
        uint8_t volume = 100, expression = 127, pan = 64;
        bool pedal = false;
        int32_t wheel = 8192;
        float bendRange = 2.0f;   // semitones
        // Registered parameter selection (CC 101/100, 99/98) and the range being entered.
        uint8_t rpnMsb = 127, rpnLsb = 127;
        bool nrpn = false;
        uint8_t rangeSemitones = 2, rangeCents = 0;
        // The selection made at the sample now playing, kept past a null of the same sample (a
        // host may group one sample's controllers by number, putting the null first).
        uint8_t sampleMsb = 127, sampleLsb = 127;
        bool sampleNrpn = false, sampleEntered = false, sampleAfterNull = false;

        float bendSemitones() const noexcept { return static_cast<float> (wheel - 8192) * (1.0f / 8192.0f) * bendRange; }
    };

    struct Voice
    {
        int8_t channel = -1;      // MIDI channel 0-15 of its note, -1 while it has never played
        int8_t note = -1;
        uint8_t velocity = 0;
        uint16_t sound = 0;       // what the FM channel was last given (programs, drum sounds)
        int16_t key = 0;          // the key it sounds at: the note, moved or fixed by its sound
        bool held = false;        // key down, or the pedal holds it
        bool sustained = false;   // the key is up but the pedal holds it
        uint32_t stamp = 0;       // event count when started or released: smaller is older
    };

    GmPlayer (ConsoleOutput& output, PsgPlayer& psgPlayer) noexcept;

    // A fresh start: every channel at GM's defaults, every voice free.
    void prepare() noexcept;

    // The FM channels the pool may use (bit 0 = channel 1) and whether the PSG's squares are in
    // it; a voice taken away is keyed off. Off entirely (`active` false), nothing is written.
    void setPool (bool active, uint8_t fmChannels, bool psgTones) noexcept;

    // GM mode's mute and solo, bit n for MIDI channel n + 1.
    void setChannelMix (uint16_t muted, uint16_t soloed) noexcept;

    // A channel message for the pool (not MIDI 10 while the drum kit has it).
    void handleMidi (const uint8_t* data, int numBytes) noexcept;

    // GM System On: every channel back to its defaults, every note released.
    void systemOn() noexcept;

    // Time passing ends the sample a selection of a registered parameter was made at.
    void advance() noexcept;

    // What the owner writes on FM channel 0-5 for its voice: the sound, the carriers'
    // attenuation in TL steps (velocity, volume, expression, mute), and the output bits.
    uint16_t sound (int fmChannel) const noexcept { return voices[(size_t) (fmChannel % numFmVoices)].sound; }
    int32_t attenuation (int fmChannel) const noexcept;
    Stereo stereo (int fmChannel) const noexcept;

    const Channel& channel (int midiChannel) const noexcept { return channels[(size_t) (midiChannel & 15)]; }
    const Voice& voice (int v) const noexcept { return voices[(size_t) v]; }
    // One bit per MIDI channel holding a key or a pedal-held note.
    uint16_t soundingChannels() const noexcept;
    // One bit per voice (0-5 FM channels, 6-8 squares) holding a note.
    uint16_t busyVoices() const noexcept;

    // Which factory drum sound (0..numDrumSounds-1) and pitch a GM percussion key plays on FM.
    struct DrumHit
    {
        int8_t sound = -1;
        int8_t pitch = 0;
    };
    static DrumHit drumHit (int note) noexcept;
    // What a note plays with the built-in GM map: the program's sound, or MIDI 10's drum sound.
    static GmNoteSound builtInSound (int program, bool percussion, int note) noexcept;

private:
    void noteOn (int ch, int note, int velocity) noexcept;
    void noteOff (int ch, int note) noexcept;
    void controller (int ch, int number, int value) noexcept;
    void dataEntry (int ch, int number, int value) noexcept;
    void resetControllers (int ch) noexcept;
    void releaseChannel (int ch, bool now) noexcept;

    int pickVoice (bool psgFirst) const noexcept;
    int freeVoice (uint16_t candidates) const noexcept;
    int stealVoice (uint16_t candidates) const noexcept;
    uint16_t fmCandidates() const noexcept;
    uint16_t psgCandidates() const noexcept;

    void start (int v, int ch, int note, int velocity, const GmNoteSound& sound) noexcept;
    void release (int v) noexcept;
    void keyOff (int v) noexcept;
    void levelChanged (int v) noexcept;
    void writePitch (int v) noexcept;
    float voicePitch (int v) const noexcept;
    int32_t psgOffset (int v) const noexcept;
    bool audible (int ch) const noexcept;
    uint32_t nextStamp() noexcept { return ++eventCounter; }

    ConsoleOutput& out;
    PsgPlayer& psg;
    bool isActive = false;
    uint8_t fmPool = 0;
    bool psgPool = false;
    uint16_t mutedChannels = 0, soloedChannels = 0;
    std::array<Channel, numChannels> channels {};
    std::array<Voice, numVoices> voices {};
    std::array<bool, numFmVoices> keyed {};
    uint32_t eventCounter = 0;

    friend struct ::ProcessorTestAccess;
};

// The sound the squares play GM's leads with.
PsgSound gmLeadSound() noexcept;
} // namespace performance
