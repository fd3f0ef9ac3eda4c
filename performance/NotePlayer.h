#pragma once

#include "PerformanceSettings.h"
#include "PlayerOutput.h"
#include "Voice.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>

struct ProcessorTestAccess;

namespace performance
{
// Turns MIDI notes, pedal, pitch bend and controllers into key-on/off and frequency writes for
// the six FM channels, as the performance settings ask: six-voice poly (the oldest voice is
// stolen), or one voice in mono and legato with last-note priority and glide; velocity into the
// carriers' attenuation; the sustain pedal; the community controller map and RPN 0 bend range.
// With the default settings it plays exactly as the six-voice instrument always has.
//
// Everything runs on the audio thread: fixed-size state, no allocation.
class NotePlayer
{
public:
    static constexpr int numVoices = 6;

    // Mono and legato play on chip channel `homeChannel` (0-5): channel 1 for the six-voice
    // instrument, the part's own channel in multi mode.
    explicit NotePlayer (PlayerOutput& output, int homeChannel = 0) noexcept;

    // The chip channels poly mode may use (bit 0 = channel 1); a voice on a channel taken away
    // is keyed off.
    void setPool (uint8_t channels) noexcept;

    // A fresh start at a sample rate: every voice free, no note held, nothing gliding.
    void prepare (double sampleRate) noexcept;

    // A change of voice mode releases every note first; turning the pedal setting off releases
    // what it was holding.
    void setSettings (const Settings& settings) noexcept;
    const Settings& settings() const noexcept { return current; }

    // Note on/off, controllers and pitch bend; other messages are not the player's.
    void handleMidi (const uint8_t* data, int numBytes) noexcept;

    // Glide moves the pitch between MIDI events: the samples until the next frequency write is
    // due (INT_MAX when nothing moves), and the time passing. Asked for between every two chunks
    // the processor renders, so the question is answered here, without a call.
    int samplesUntilUpdate() const noexcept
    {
        if (! glide.active)
            return INT_MAX;
        return std::max (1, std::min (glide.untilUpdate, glide.total - glide.elapsed));
    }
    void advance (int samples) noexcept;

    // The velocity attenuation (TL steps) in force on chip channel 0-5.
    int32_t attenuation (int channel) const noexcept { return channelAttenuation[static_cast<size_t> (channel)]; }

    const std::array<Voice, numVoices>& voices() const noexcept { return voiceTable; }
    float bendSemitones() const noexcept { return bend; }

private:
    void noteOn (int note, int velocity) noexcept;
    void noteOff (int note) noexcept;
    void controller (int number, int value) noexcept;
    void allNotesOff() noexcept;
    void pedalUp() noexcept;

    // Poly: the six voices.
    void polyNoteOn (int note, int velocity) noexcept;
    void polyRelease (int note) noexcept;
    uint32_t nextStamp() noexcept;

    // Mono and legato: the home channel's voice, the keys held in order of pressing.
    void monoNoteOn (int note, int velocity) noexcept;
    void monoNoteOff (int note) noexcept;
    void monoPlay (int note, bool keepEnvelope) noexcept;
    void monoFollowHeld() noexcept;
    void removeHeld (int note) noexcept;

    void setVelocity (int voice, int velocity) noexcept;
    void updatePitch (int voice) noexcept;
    void writePitch (int voice, float semitonesFromA4) noexcept;
    void glideTo (int note) noexcept;
    void communityController (int number, int value) noexcept;

    PlayerOutput& out;
    int home = 0;
    uint8_t pool = 0x3f;
    Settings current;
    double rate = 48000.0;

    std::array<Voice, numVoices> voiceTable {};
    uint32_t eventCounter = 0;
    float bend = 0.0f;
    std::array<int32_t, numVoices> channelAttenuation {};

    // Keys down (mono and legato), oldest first, and each key's velocity.
    std::array<uint8_t, 128> held {};
    int heldCount = 0;
    std::array<uint8_t, 128> keyVelocity {};
    // Notes whose release the pedal holds back.
    std::array<bool, 128> sustained {};
    bool pedalDown = false;

    // Glide of the mono voice, in semitones (MIDI note numbers with fractions).
    struct Glide
    {
        bool active = false;
        bool havePitch = false;  // the mono voice has sounded since the start: glides may begin
        double position = 0.0;   // where the pitch is now
        double from = 0.0, to = 0.0;
        int32_t total = 0, elapsed = 0, untilUpdate = 0;
    } glide;
    int32_t updateInterval = 48;

    // Registered parameter selection (CC 101/100) and the bend range being entered.
    int rpnMsb = 127, rpnLsb = 127;
    bool nrpnSelected = false;
    int rpnSemitones = 0;

    // The parameter selected at the sample now playing, before any null RPN (127/127) of that
    // sample. A sequencer sends "select, data entry, null" at one tick, but a host that carries
    // controllers as parameters (VST3) hands on one sample's controllers grouped by controller,
    // so the null may come before the data entry: a data entry after a null still goes to the
    // parameter chosen at its own sample, unless the choice's first data entry came before the
    // null (then the controllers came in order). Forgotten whenever time moves, so a null at an
    // earlier sample still ends the selection.
    struct SampleSelection
    {
        int msb = 127, lsb = 127;
        bool nrpn = false;
        bool entered = false;    // a data entry came since the choice
        bool afterNull = false;  // the first of them came after the null
    } sampleSelection;

    friend struct ::ProcessorTestAccess;
};
} // namespace performance
