#pragma once

#include "PsgSound.h"

#include <array>
#include <climits>
#include <cstdint>

namespace performance
{
// The chip's tone period for a pitch: N = round (3579545 / (32 f)), f the pitch in semitones from
// A4 (440 Hz) raised by `octavesUp`. A pitch too low for the 10-bit period (N > 1023, below about
// 109 Hz) is played an octave up, again until it fits; one too high stops at N = 2, since the
// console's chip holds its output still for periods 0 and 1.
int32_t psgPeriod (float semitonesFromA4, int32_t octavesUp = 0) noexcept;

// The attenuation steps (2 dB each, 0..15) a velocity costs: the performance setting's curve,
// 40 * log10 (127 / velocity) dB at 100 %, rounded to whole steps.
int32_t psgVelocitySteps (int32_t velocity, int32_t sensitivityPercent) noexcept;

// One PSG channel played as console drivers play it: one voice with last-note priority (keys
// held are remembered, a release returns to the latest still down and starts its envelope
// again), and the sound's envelope stepped once per video frame, the frames counted from the
// note's start in exact host samples.
//
// Everything runs on the audio thread: fixed-size state, no allocation.
class PsgPart
{
public:
    // A fresh start: no key held, silent, no bend or volume offset.
    void prepare (double sampleRate) noexcept;

    // Takes effect at once for the stage running (a changed sustain level is moved to).
    void setSound (const PsgSound& sound) noexcept;
    const PsgSound& sound() const noexcept { return current; }

    void noteOn (int note, int velocity) noexcept;
    void noteOff (int note) noexcept;
    // Every key up: the release runs (all notes off).
    void releaseAll() noexcept;
    // Silent now, every key forgotten (all sound off; the channel taken away).
    void silence() noexcept;

    void setBend (float semitones) noexcept { bend = semitones; }
    // Attenuation steps added to everything the part plays (the volume controller).
    void setOffset (int32_t steps) noexcept;

    // The envelope moves between MIDI events: the samples until its next step (INT_MAX while it
    // holds still), and the time passing (true when the envelope stepped).
    int samplesUntilUpdate() const noexcept;
    bool advance (int samples) noexcept;

    // What the channel should sound now: attenuation 0..15 (15 = off), the note it plays (-1
    // before the first), that note with the bend, and how many notes have started (a new
    // count tells the noise register to be written again, restarting its shift register).
    int32_t attenuation() const noexcept;
    int32_t note() const noexcept { return pitchNote; }
    float semitonesFromA4() const noexcept { return static_cast<float> (pitchNote - 69) + bend; }
    uint32_t starts() const noexcept { return startCount; }
    bool keyDown() const noexcept { return heldCount > 0; }

private:
    enum class Stage : uint8_t { idle, attack, decay, sustain, release };

    // The envelope's level in 1/4096 attenuation steps, so slow stages move by fractions of a
    // step each frame and land exactly where they should.
    static constexpr int32_t stepUnit = 4096;
    static constexpr int32_t silentLevel = psgSilent * stepUnit;

    void start (int note) noexcept;
    void enter (Stage stage) noexcept;
    void frame() noexcept;
    bool moving() const noexcept { return stage == Stage::attack || stage == Stage::decay || stage == Stage::release; }
    int32_t target() const noexcept;
    int32_t speed() const noexcept;
    int64_t frameDenominator() const noexcept;
    int64_t dueAt (int64_t frameIndex) const noexcept;
    int64_t frameAfter (int64_t sample) const noexcept;
    void setNextFrame (int64_t frameIndex) noexcept;
    void removeHeld (int note) noexcept;

    PsgSound current;
    int64_t rateFixed = 48000 * 1024; // the host rate in 1/1024 Hz, as the drum player keeps it

    std::array<uint8_t, 128> held {};
    int heldCount = 0;
    std::array<uint8_t, 128> keyVelocity {};

    Stage stage = Stage::idle;
    int32_t level = silentLevel;
    int32_t velocitySteps = 0;
    int32_t offset = 0;
    int32_t pitchNote = -1;
    float bend = 0.0f;
    uint32_t startCount = 0;

    // Host samples since the note started, the next frame due, and the sample it is due at: the
    // player asks between every two chunks the processor renders (every few samples while a
    // drum plays), and working it out takes a 64-bit division.
    int64_t elapsed = 0;
    int64_t nextFrame = 1;
    int64_t nextDue = 800; // frame 1 at the rate and frame rate above
};
} // namespace performance
