#pragma once

#include "DrumKit.h"
#include "DrumPlayer.h"
#include "GmPlayer.h"
#include "NotePlayer.h"
#include "PerformanceSettings.h"
#include "PsgPlayer.h"
#include "SoundEdit.h"

#include <array>
#include <cstdint>

struct ProcessorTestAccess;

namespace performance
{
// What the console needs from whoever owns the chip and the sounds. A part is 0-5 (MIDI and FM
// channels 1-6 of multi mode); part -1 is the sound of the six-voice instrument. Called on the
// audio thread: nothing here may allocate or block.
class ConsoleOutput
{
public:
    virtual ~ConsoleOutput() = default;

    virtual void writeRegister (int port, int address, int value) noexcept = 0;
    // Chip channel `channel` (0-5) has a new attenuation (velocity, mute): its carriers' TL must
    // be written again.
    virtual void velocityChanged (int channel) noexcept = 0;
    virtual void editSound (int part, const SoundEdit& edit) noexcept = 0;
    virtual void stereoChanged (int part, Stereo stereo) noexcept = 0;
    virtual float bendRange (int part) const noexcept = 0;
    // A MIDI program change for a part (the program number as it came, 0-127).
    virtual void programChange (int part, int program) noexcept = 0;
    // A controller of the community map switched the drums (78) or channel 3's mode (80).
    virtual void switched (bool drums, bool ch3Special) noexcept = 0;

    // A byte for the PSG's write port (only while the PSG setting is on).
    virtual void writePsg (uint8_t) noexcept {}
    // A program change on MIDI 7-10 gave PSG part 0-3 a built-in sound; the console plays it
    // from now on, the owner keeps it with the project.
    virtual void psgSoundChanged (int, const PsgSound&) noexcept {}

    // General MIDI: what a note on a channel with this bank select and program plays (MIDI 10's
    // notes are `percussion`). The built-in map unless the owner has a bank of its own.
    virtual GmNoteSound gmNoteSound (int bankMsb, int bankLsb, int program, bool percussion, int note) noexcept
    {
        (void) bankMsb;
        (void) bankLsb;
        return GmPlayer::builtInSound (program, percussion, note);
    }
};

// The whole sound chip played from MIDI: the six-voice instrument (poly), or six parts on MIDI
// channels 1-6 each on its own FM channel (multi); the drum kit through the DAC in place of FM
// channel 6 (MIDI channels 10 and 6); channel 3's operators on their own notes (MIDI channels 11,
// 12, 13 for operators 1-3, MIDI channel 3 for operator 4); with the PSG setting on, the PSG's
// tones on MIDI channels 7-9 and its noise on MIDI channel 10 (while the drums are off), those
// channels no longer reaching the FM voices. With the default settings it is the six-voice
// instrument exactly. In General MIDI mode every MIDI channel plays (GmPlayer), MIDI 10 on the drum
// kit while the drums are on.
//
// Everything runs on the audio thread: fixed-size state, no allocation.
class Console
{
public:
    static constexpr int numParts = 6;

    explicit Console (ConsoleOutput& output) noexcept;

    // A fresh start at a sample rate: nothing sounding. Writes channel 3's mode when it is not
    // the chip's reset state.
    void prepare (double sampleRate) noexcept;

    void setSettings (const Settings& global, const std::array<PartSettings, numParts>& parts) noexcept;
    const Settings& settings() const noexcept { return global; }

    // The PSG parts' sounds (tones 1-3, noise), as the owner keeps them; takes effect at once.
    void setPsgSounds (const std::array<PsgSound, numPsgParts>& sounds) noexcept;
    const PsgSound& psgSound (int part) const noexcept { return psg.sound (part); }
    // Mute and solo of the PSG parts (bit p = part p). In multi mode solo spans the FM parts and
    // the PSG parts; the six-voice instrument itself has no solo, so in poly mode a PSG solo
    // only picks among the PSG parts.
    void setPsgMix (uint8_t muted, uint8_t soloed) noexcept;

    // General MIDI's mute and solo, bit n for MIDI channel n + 1 (MIDI 10's bit covers the kit).
    void setGmMix (uint16_t muted, uint16_t soloed) noexcept;
    const GmPlayer& gm() const noexcept { return gmPlayer; }

    // Which drum pads play the PSG's noise instead of their sample (only while the PSG is on).
    void setPadNoise (const std::array<PadNoise, numPads>& pads) noexcept;

    // The user's pad samples (null: the built-in kit); see DrumPlayer::setPads.
    void setPads (const std::array<DrumSample, numPads>* pads) noexcept { drums.setPads (pads); }

    void handleMidi (const uint8_t* data, int numBytes) noexcept;

    // Glides and drum samples move between MIDI events: the samples until the next write is due
    // (INT_MAX when nothing moves), and the time passing.
    int samplesUntilUpdate() const noexcept;
    void advance (int samples) noexcept;

    // TL steps to add to chip channel 0-5's carriers: the velocity, or silence for a muted part.
    int32_t attenuation (int channel) const noexcept;

    // One bit per chip channel (bit 0 = channel 1) with a key down or a drum sounding.
    uint8_t soundingChannels() const noexcept;
    // One bit per PSG part (bit 0 = tone 1, bit 3 = noise) whose channel is not silent.
    uint8_t soundingPsg() const noexcept { return psg.sounding(); }

private:
    // Hands a note player's requests on with the part it plays.
    struct Route final : PlayerOutput
    {
        Route (ConsoleOutput& o, int p) noexcept : out (o), part (p) {}
        void writeRegister (int port, int address, int value) noexcept override { out.writeRegister (port, address, value); }
        void velocityChanged (int channel) noexcept override { out.velocityChanged (channel); }
        void editSound (const SoundEdit& edit) noexcept override { out.editSound (part, edit); }
        void stereoChanged (Stereo stereo) noexcept override { out.stereoChanged (part, stereo); }
        float bendRange() const noexcept override { return out.bendRange (part); }
        ConsoleOutput& out;
        int part;
    };

    struct PsgRoute final : PsgOutput
    {
        explicit PsgRoute (ConsoleOutput& o) noexcept : out (o) {}
        void writePsg (uint8_t byte) noexcept override { out.writePsg (byte); }
        float bendRange() const noexcept override { return out.bendRange (-1); }
        void soundChanged (int part, const PsgSound& sound) noexcept override { out.psgSoundChanged (part, sound); }
        ConsoleOutput& out;
    };

    // One operator of channel 3 in its special mode.
    struct OperatorVoice
    {
        int32_t note = -1;
        float bend = 0.0f;
    };

    bool multi() const noexcept { return global.mode == Mode::multi; }
    bool gmMode() const noexcept { return global.mode == Mode::gm; }
    bool systemExclusive (const uint8_t* data, int numBytes) noexcept;
    void applyGmPool() noexcept;
    bool audible (int part) const noexcept;
    bool anySolo() const noexcept;
    uint8_t psgAudible() const noexcept;
    int psgPartOf (int channel) const noexcept;
    uint8_t polyPool() const noexcept;
    void applyParts (const std::array<PartSettings, numParts>& parts) noexcept;
    bool switchController (int channel, int number, int value) noexcept;

    void operatorNoteOn (int op, int note) noexcept;
    void operatorNoteOff (int op, int note) noexcept;
    void operatorBend (int op, int wheel) noexcept;
    void writeOperatorPitch (int op) noexcept;
    void releaseOperators() noexcept;
    static void allNotesOff (NotePlayer& player) noexcept;

    ConsoleOutput& out;
    Route polyRoute;
    std::array<Route, numParts> partRoutes;
    NotePlayer poly;
    std::array<NotePlayer, numParts> parts;
    DrumPlayer drums;
    PsgRoute psgRoute;
    PsgPlayer psg;
    GmPlayer gmPlayer;

    Settings global;
    std::array<PartSettings, numParts> partSettings {};
    std::array<OperatorVoice, 4> operators {};
    uint8_t operatorKeys = 0;   // the operator bits of channel 3's last key write
    uint8_t psgMuted = 0, psgSoloed = 0;
    uint16_t gmMuted = 0, gmSoloed = 0;
    std::array<PadNoise, numPads> padNoise {};

    friend struct ::ProcessorTestAccess;
};
} // namespace performance
