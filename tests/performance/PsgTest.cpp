// The PSG parts: their sounds, the frame-stepped envelopes, and MIDI 7-10 through the console,
// with a recorder in place of the processor keeping every PSG byte with its sample time.
#include "Console.h"
#include "PsgPart.h"
#include "PsgSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace performance;

namespace
{
struct Recorder final : ConsoleOutput
{
    struct Byte
    {
        int64_t sample;
        uint8_t value;
    };

    int64_t now = 0;
    float range = 2.0f;
    std::vector<Byte> psg;
    int fmWrites = 0;
    std::vector<std::string> fm; // port/address/value, to compare FM traffic
    std::vector<std::pair<int, PsgSound>> sounds;
    std::vector<int> programs;
    std::vector<int> velocityChannels;

    void writeRegister (int port, int address, int value) noexcept override
    {
        ++fmWrites;
        fm.push_back (std::to_string (port) + "/" + std::to_string (address) + "=" + std::to_string (value));
    }
    void velocityChanged (int channel) noexcept override { velocityChannels.push_back (channel); }
    void editSound (int, const SoundEdit&) noexcept override {}
    void stereoChanged (int, Stereo) noexcept override {}
    float bendRange (int) const noexcept override { return range; }
    void programChange (int, int program) noexcept override { programs.push_back (program); }
    void switched (bool, bool) noexcept override {}
    void writePsg (uint8_t byte) noexcept override { psg.push_back ({ now, byte }); }
    void psgSoundChanged (int part, const PsgSound& sound) noexcept override { sounds.emplace_back (part, sound); }
};

// A register as the chip sees it once a write is complete: a tone period is complete at its
// data byte.
struct Event
{
    int64_t sample;
    int channel;
    enum Kind { attenuation, period, noise } kind;
    int value;
};

std::vector<Event> decode (const std::vector<Recorder::Byte>& bytes)
{
    std::vector<Event> events;
    int latched = 0, low = 0;
    for (const auto& b : bytes)
    {
        if ((b.value & 0x80) == 0)
        {
            events.push_back ({ b.sample, latched, Event::period, (b.value & 0x3f) << 4 | low });
            continue;
        }
        latched = b.value >> 5 & 3;
        low = b.value & 0x0f;
        if ((b.value & 0x10) != 0)
            events.push_back ({ b.sample, latched, Event::attenuation, low });
        else if (latched == 3)
            events.push_back ({ b.sample, latched, Event::noise, low });
    }
    return events;
}

std::vector<Event> only (const std::vector<Event>& events, int channel, Event::Kind kind)
{
    std::vector<Event> found;
    for (const auto& e : events)
        if (e.channel == channel && e.kind == kind)
            found.push_back (e);
    return found;
}

Settings psgOn (Mode mode = Mode::poly, bool drums = false)
{
    Settings s;
    s.psg = true;
    s.mode = mode;
    s.drums = drums;
    return s;
}

struct Fixture
{
    Recorder out;
    Console console { out };

    explicit Fixture (Settings settings, double rate = 48000.0)
    {
        console.setSettings (settings, {});
        console.prepare (rate);
        out.psg.clear();
        out.fm.clear();
        out.fmWrites = 0;
    }

    void midi (std::initializer_list<uint8_t> bytes) { console.handleMidi (bytes.begin(), static_cast<int> (bytes.size())); }

    void sound (int part, PsgSound s)
    {
        std::array<PsgSound, numPsgParts> all { defaultPsgSound (0), defaultPsgSound (1), defaultPsgSound (2), defaultPsgSound (3) };
        for (int p = 0; p < numPsgParts; ++p)
            all[(size_t) p] = console.psgSound (p);
        all[(size_t) part] = s;
        console.setPsgSounds (all);
    }

    // Time passing as the processor's render loop cuts it, in host blocks of 512.
    void run (int samples)
    {
        for (int done = 0; done < samples;)
        {
            const int n = std::min ({ samples - done, 512, console.samplesUntilUpdate() });
            done += n;
            out.now += n;
            console.advance (n);
        }
    }

    std::vector<Event> events() const { return decode (out.psg); }
};

int periodOf (double hz) { return static_cast<int> (std::lround (3579545.0 / (32.0 * hz))); }
double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

PsgSound preset (const char* name)
{
    for (const auto& p : psgPresets())
        if (std::string (p.name) == name)
            return p.sound;
    ADD_FAILURE() << name;
    return {};
}
} // namespace

TEST (PsgConsole, EachMidiChannelWritesItsOwnChannelsPitchThenLevel)
{
    struct Case
    {
        uint8_t status;
        std::vector<uint8_t> bytes;
    };
    // A4 is period 254 = $0FE: latch with the low 4 bits, data byte with the upper 6, then
    // full level. The noise writes its register (white, high rate) instead of a period.
    const Case cases[] { { 0x96, { 0x8e, 0x0f, 0x90 } }, { 0x97, { 0xae, 0x0f, 0xb0 } },
                         { 0x98, { 0xce, 0x0f, 0xd0 } }, { 0x99, { 0xe4, 0xf0 } } };
    for (const auto& c : cases)
    {
        Fixture f (psgOn());
        f.run (100);
        f.midi ({ c.status, 69, 127 });
        std::vector<uint8_t> written;
        for (const auto& b : f.out.psg)
        {
            written.push_back (b.value);
            EXPECT_EQ (b.sample, 100);
        }
        EXPECT_EQ (written, c.bytes) << "status " << int { c.status };
        EXPECT_EQ (f.out.fmWrites, 0);
        EXPECT_EQ (f.console.soundingPsg(), 1u << ((c.status & 0x0f) - 6));
    }
}

TEST (PsgConsole, AFreshStartIsSilentAndOffWritesNothing)
{
    Recorder out;
    Console console { out };
    console.prepare (48000.0);
    console.setSettings ({}, {});
    EXPECT_TRUE (out.psg.empty());

    console.setSettings (psgOn(), {});
    const std::vector<uint8_t> silence { 0x9f, 0xbf, 0xdf, 0xff };
    const auto values = [&]
    {
        std::vector<uint8_t> v;
        for (const auto& b : out.psg)
            v.push_back (b.value);
        return v;
    };
    EXPECT_EQ (values(), silence);
    out.psg.clear();
    console.prepare (44100.0);
    EXPECT_EQ (values(), silence);
}

TEST (PsgConsole, OffLeavesMidi7To10ToTheFmVoicesExactlyAsBefore)
{
    const auto play = [] (Settings s, uint8_t channel)
    {
        Fixture f (s);
        for (const uint8_t note : { uint8_t { 60 }, uint8_t { 64 }, uint8_t { 67 } })
            f.midi ({ static_cast<uint8_t> (0x90 | channel), note, 100 });
        f.midi ({ static_cast<uint8_t> (0xe0 | channel), 0, 100 });
        f.midi ({ static_cast<uint8_t> (0x80 | channel), 64, 0 });
        f.midi ({ static_cast<uint8_t> (0xc0 | channel), 3 });
        f.run (4000);
        EXPECT_TRUE (f.out.psg.empty());
        return std::make_pair (f.out.fm, f.out.programs);
    };
    // The six voices take every MIDI channel alike: channel 1's writes are what 7-10 must give.
    const auto reference = play ({}, 0);
    ASSERT_FALSE (reference.first.empty());
    for (uint8_t channel = 6; channel < 10; ++channel)
        EXPECT_EQ (play ({}, channel), reference) << "MIDI " << channel + 1;

    // On, the same notes leave the FM voices alone; MIDI 1 still plays them, and with the
    // drums on MIDI 10 is the kit's.
    for (uint8_t channel = 6; channel < 10; ++channel)
    {
        Fixture f (psgOn());
        f.midi ({ static_cast<uint8_t> (0x90 | channel), 60, 100 });
        f.midi ({ static_cast<uint8_t> (0xc0 | channel), 3 });
        EXPECT_EQ (f.out.fmWrites, 0) << "MIDI " << channel + 1;
        EXPECT_TRUE (f.out.programs.empty());
        EXPECT_FALSE (f.out.psg.empty());
    }
    Fixture on (psgOn (Mode::poly, true));
    on.midi ({ 0x90, 60, 100 });
    EXPECT_GT (on.out.fmWrites, 0);
    on.out.fm.clear();
    on.midi ({ 0x99, 42, 100 });
    EXPECT_TRUE (on.out.psg.empty());
    ASSERT_FALSE (on.out.fm.empty());
    EXPECT_EQ (on.out.fm.front(), "0/43=128"); // the DAC on for the hit
}

TEST (PsgConsole, MultiModeAddsThePsgBesideTheSixParts)
{
    Fixture f (psgOn (Mode::multi));
    f.midi ({ 0x96, 60, 100 });
    f.midi ({ 0x99, 60, 100 });
    EXPECT_EQ (f.out.fmWrites, 0);
    EXPECT_EQ (f.console.soundingPsg(), 0x09);
    f.midi ({ 0x90, 60, 100 });
    EXPECT_GT (f.out.fmWrites, 0);

    // A PSG solo silences the FM parts too; a muted PSG part is written silent.
    f.console.setPsgMix (0x01, 0x08);
    EXPECT_EQ (f.console.attenuation (0), 127);
    EXPECT_EQ (f.console.soundingPsg(), 0x08);
    f.console.setPsgMix (0x01, 0x00);
    EXPECT_EQ (f.console.attenuation (0), 0);
    EXPECT_EQ (only (f.events(), 0, Event::attenuation).back().value, 15);
}

TEST (PsgPart, LastNotePriorityReturnsToTheHeldKey)
{
    Fixture f (psgOn());
    f.midi ({ 0x96, 72, 100 });
    f.midi ({ 0x96, 76, 100 });
    f.midi ({ 0x96, 79, 100 });
    f.midi ({ 0x86, 76, 0 }); // not sounding: nothing moves
    f.midi ({ 0x86, 79, 0 }); // back to the key still down
    const auto periods = only (f.events(), 0, Event::period);
    std::vector<int> values;
    for (const auto& e : periods)
        values.push_back (e.value);
    EXPECT_EQ (values, (std::vector<int> { periodOf (noteHz (72)), periodOf (noteHz (76)), periodOf (noteHz (79)),
                                           periodOf (noteHz (72)) }));
    EXPECT_EQ (f.console.soundingPsg(), 0x01);
    f.midi ({ 0x86, 72, 0 });
    f.run (48000);
    EXPECT_EQ (only (f.events(), 0, Event::attenuation).back().value, 15);
    EXPECT_EQ (f.console.soundingPsg(), 0);
}

TEST (PsgPart, TheEnvelopeStepsOncePerFrameOnTheExactSample)
{
    struct Case
    {
        double rate;
        bool pal;
    };
    for (const auto c : { Case { 48000.0, false }, Case { 48000.0, true }, Case { 44100.0, false }, Case { 22050.0, false } })
    {
        Fixture f (psgOn(), c.rate);
        PsgSound s;
        s.decay = 10; // 15 frames over the whole range: one step a frame
        s.sustain = 15;
        s.palFrames = c.pal;
        ASSERT_EQ (psgStageFrames (s.decay), 15);
        f.sound (0, s);
        f.run (1000);
        f.midi ({ 0x96, 69, 127 });
        f.run (static_cast<int> (c.rate));

        const auto levels = only (f.events(), 0, Event::attenuation);
        ASSERT_EQ (levels.size(), 16u) << c.rate;
        const int64_t fps = c.pal ? 50 : 60;
        for (int k = 0; k < 16; ++k)
        {
            // Frame k of the note at ceil (k * rate / fps) samples.
            const auto due = (k * static_cast<int64_t> (c.rate) + fps - 1) / fps;
            EXPECT_EQ (levels[(size_t) k].value, k);
            EXPECT_EQ (levels[(size_t) k].sample - 1000, due) << c.rate << " frame " << k;
        }
    }
}

TEST (PsgPart, ReleasesAndDecaysEndWithinTheirStatedTimes)
{
    struct Case
    {
        uint8_t status;
        int holdSamples;
        int silentWithin; // samples after the key goes up
    };
    // The organ's tones: silent within 18 frames (0.3 s) of the release. The hi-hat decays to
    // silence within 6 frames while the key is still down.
    for (const auto c : { Case { 0x96, 5000, 18 * 800 }, Case { 0x99, 20000, 0 } })
    {
        Fixture f (psgOn());
        f.midi ({ c.status, 60, 127 });
        f.run (c.holdSamples);
        const int channel = (c.status & 0x0f) - 6;
        if (c.silentWithin == 0)
        {
            const auto levels = only (f.events(), 3, Event::attenuation);
            ASSERT_FALSE (levels.empty());
            EXPECT_EQ (levels.back().value, 15);
            EXPECT_LE (levels.back().sample, psgStageFrames (defaultPsgSound (3).decay) * 800);
            continue;
        }
        f.midi ({ static_cast<uint8_t> (0x80 | (c.status & 0x0f)), 60, 0 });
        f.run (48000);
        const auto levels = only (f.events(), channel, Event::attenuation);
        ASSERT_FALSE (levels.empty());
        EXPECT_EQ (levels.back().value, 15);
        EXPECT_LE (levels.back().sample - c.holdSamples, c.silentWithin);
        EXPECT_LT (levels.back().sample - c.holdSamples, 24000); // half a second
    }
}

TEST (PsgPart, VelocityInWhole2dBSteps)
{
    struct Case
    {
        int velocity, percent, steps;
    };
    // 40 * log10 (127 / v) dB at 100 %, in 2 dB steps, rounded, at most 15.
    for (const auto c : { Case { 127, 100, 0 }, Case { 64, 100, 6 }, Case { 32, 100, 12 }, Case { 1, 100, 15 },
                          Case { 64, 50, 3 }, Case { 1, 0, 0 }, Case { 0, 100, 15 }, Case { 64, 250, 6 } })
        EXPECT_EQ (psgVelocitySteps (c.velocity, c.percent), c.steps) << c.velocity << " at " << c.percent << " %";

    Fixture f (psgOn());
    PsgSound s;
    s.velocityPercent = 100;
    f.sound (1, s);
    f.midi ({ 0x97, 60, 32 });
    EXPECT_EQ (only (f.events(), 1, Event::attenuation).back().value, 12);
}

TEST (PsgPart, BendMovesThePeriodByTheInstrumentsRange)
{
    for (const float range : { 2.0f, 12.0f })
    {
        Fixture f (psgOn());
        f.out.range = range;
        f.midi ({ 0x98, 69, 100 });
        f.midi ({ 0xe8, 0x7f, 0x7f }); // wheel all the way up
        const double semitones = range * 8191.0 / 8192.0;
        EXPECT_EQ (only (f.events(), 2, Event::period).back().value, periodOf (noteHz (69.0 + semitones))) << range;
        f.midi ({ 0xe8, 0, 0x40 });
        EXPECT_EQ (only (f.events(), 2, Event::period).back().value, 254);
    }
}

TEST (PsgPart, PeriodsFromNotesWithLowNotesAnOctaveUp)
{
    struct Case
    {
        float semitones;
        int period;
    };
    // A2 (110 Hz) still fits; A-flat 2 (N = 1077) plays an octave up, and far lower notes as many
    // octaves up as they need. The top stops at N = 2.
    for (const auto c : { Case { 0.0f, 254 }, Case { -24.0f, 1017 }, Case { -25.0f, periodOf (noteHz (56)) },
                          Case { -69.0f, periodOf (8.1758 * 16.0) }, Case { 58.0f, 9 }, Case { 200.0f, 2 } })
        EXPECT_EQ (psgPeriod (c.semitones), c.period) << c.semitones;
    EXPECT_EQ (psgPeriod (0.0f, 4), static_cast<int> (std::lround (3579545.0 / (512.0 * 440.0))));
    for (float s = -100.0f; s < 100.0f; s += 0.5f)
        EXPECT_LE (psgPeriod (s), 1023);
}

TEST (PsgNoise, TypesAndRatesReachTheNoiseRegister)
{
    struct Case
    {
        NoiseType type;
        NoiseRate rate;
        int value;
    };
    for (const auto c : { Case { NoiseType::white, NoiseRate::high, 4 }, Case { NoiseType::white, NoiseRate::mid, 5 },
                          Case { NoiseType::periodic, NoiseRate::low, 2 }, Case { NoiseType::periodic, NoiseRate::tone3, 3 },
                          Case { NoiseType::white, NoiseRate::tone3, 7 } })
    {
        Fixture f (psgOn());
        PsgSound s = defaultPsgSound (3);
        s.noiseType = c.type;
        s.noiseRate = c.rate;
        f.sound (3, s);
        f.midi ({ 0x99, 40, 100 });
        f.run (100);
        f.midi ({ 0x99, 45, 100 });
        // Every hit writes the register again, restarting the shift register.
        const auto noise = only (f.events(), 3, Event::noise);
        ASSERT_EQ (noise.size(), 2u);
        EXPECT_EQ (noise[0].value, c.value);
        EXPECT_EQ (noise[1].sample, 100);
    }
}

TEST (PsgNoise, Tone3RateTakesTone3ForTheNotesPitch)
{
    Fixture f (psgOn());
    f.midi ({ 0x98, 72, 100 }); // tone 3 sounding first
    f.sound (3, preset ("Periodic bass"));
    EXPECT_EQ (only (f.events(), 2, Event::attenuation).back().value, 15);

    f.out.psg.clear();
    f.midi ({ 0x99, 33, 100 }); // A1, 55 Hz: tone 3 four octaves up
    f.midi ({ 0x98, 60, 100 }); // tone 3's own notes are ignored meanwhile
    const auto events = f.events();
    ASSERT_EQ (only (events, 2, Event::period).size(), 1u);
    EXPECT_EQ (only (events, 2, Event::period)[0].value, static_cast<int> (std::lround (3579545.0 / (512.0 * 55.0))));
    EXPECT_TRUE (only (events, 2, Event::attenuation).empty());
    EXPECT_EQ (only (events, 3, Event::noise)[0].value, 3);
    EXPECT_EQ (only (events, 3, Event::attenuation)[0].value, 0);
    EXPECT_EQ (f.console.soundingPsg(), 0x08);

    // Back to a fixed rate, tone 3 plays its own notes again.
    f.sound (3, preset ("Hi-hat"));
    f.midi ({ 0x98, 69, 100 });
    EXPECT_EQ (only (f.events(), 2, Event::period).back().value, 254);
    EXPECT_EQ (only (f.events(), 2, Event::attenuation).back().value, 0);
}

TEST (PsgConsole, ProgramChangesPickBuiltInSounds)
{
    Fixture f (psgOn());
    f.midi ({ 0xc6, 1 });
    f.midi ({ 0xc9, static_cast<uint8_t> (numPsgPresets + 4) });
    ASSERT_EQ (f.out.sounds.size(), 2u);
    EXPECT_EQ (f.out.sounds[0].first, 0);
    EXPECT_EQ (f.out.sounds[0].second, preset ("Pluck"));
    EXPECT_EQ (f.out.sounds[1].first, 3);
    EXPECT_EQ (f.out.sounds[1].second, preset ("Hi-hat"));
    EXPECT_EQ (f.console.psgSound (0), preset ("Pluck"));
    EXPECT_TRUE (f.out.programs.empty());

    // The pluck decays while held: silent after its decay time.
    f.midi ({ 0x96, 60, 127 });
    f.run (psgStageFrames (preset ("Pluck").decay) * 800);
    EXPECT_EQ (only (f.events(), 0, Event::attenuation).back().value, 15);
}

TEST (PsgConsole, VolumeControllerOffsetsWithTheCommunityMapAndAllOffSilences)
{
    for (const bool community : { false, true })
    {
        auto s = psgOn();
        s.ccMap = community ? CcMap::community : CcMap::off;
        Fixture f (s);
        f.midi ({ 0x97, 60, 127 });
        f.midi ({ 0xb7, 7, 63 }); // (127 - 63) / 8 = 8 steps down
        EXPECT_EQ (only (f.events(), 1, Event::attenuation).back().value, community ? 8 : 0);
        EXPECT_EQ (f.out.fmWrites, 0);
    }

    Fixture f (psgOn());
    f.midi ({ 0x96, 60, 127 });
    f.midi ({ 0x97, 60, 127 });
    f.midi ({ 0xb6, 120, 0 }); // all sound off: silent now
    EXPECT_EQ (only (f.events(), 0, Event::attenuation).back().value, 15);
    f.midi ({ 0xb7, 123, 0 }); // all notes off: the release runs
    EXPECT_EQ (only (f.events(), 1, Event::attenuation).back().value, 0);
    f.run (24000);
    EXPECT_EQ (only (f.events(), 1, Event::attenuation).back().value, 15);
}

TEST (PsgSettings, DefaultWordUnchangedAndThePsgSettingRoundTrips)
{
    EXPECT_EQ (pack (Settings {}), 0x03000000u); // stereo both, nothing else
    auto s = psgOn();
    EXPECT_EQ (pack (s), 0x23000000u);
    EXPECT_EQ (unpack (pack (s)), s);
    EXPECT_FALSE (unpack (pack (Settings {})).psg);
}

TEST (PsgSettings, SoundsPackIntoOneWordAndDamagedValuesAreLimited)
{
    EXPECT_EQ (defaultPsgSound (0), preset ("Organ"));
    EXPECT_EQ (defaultPsgSound (3), preset ("Hi-hat"));
    for (const char* name : { "Organ", "Pluck", "Swell", "Hi-hat", "Snare noise", "Periodic bass" })
        EXPECT_EQ (unpackPsg (packPsg (preset (name))), preset (name)) << name;

    const PsgSound most { 31, 30, 15, 29, 100, NoiseType::periodic, NoiseRate::low, true };
    EXPECT_EQ (unpackPsg (packPsg (most)), most);

    const auto damaged = unpackPsg (0xffffffffu);
    EXPECT_EQ (damaged.velocityPercent, 100);
    EXPECT_EQ (damaged, limited (damaged));
    PsgSound wild { -5, 99, 40, -1, 1000, static_cast<NoiseType> (9), static_cast<NoiseRate> (7), false };
    const PsgSound tame { 0, 31, 15, 0, 100, NoiseType::white, NoiseRate::high, false };
    EXPECT_EQ (limited (wild), tame);
    EXPECT_EQ (unpackPsg (packPsg (wild)), tame);

    // The organ's release keeps the tones silent within half a second at either frame rate.
    EXPECT_LE (psgStageMilliseconds (preset ("Organ").release, true), 500);
    EXPECT_EQ (psgStageMilliseconds (10, false), 250);
}

TEST (PsgDrums, PadsSetToNoisePlayThePsgInsteadOfTheirSample)
{
    std::array<PadNoise, numPads> pads {};
    for (int p = 0; p < numPads; ++p)
        pads[(size_t) p] = defaultPadNoise (p);
    pads[3].on = true;                              // the closed hat
    pads[3].sound.noiseRate = NoiseRate::tone3;     // not the kit's: plays at the high rate
    pads[3].sound.noiseType = NoiseType::periodic;

    for (const bool psg : { false, true })
    {
        Fixture f (psgOn (Mode::poly, true));
        if (! psg)
            f.console.setSettings ({ .drums = true }, {});
        f.console.setPadNoise (pads);
        f.out.psg.clear();
        f.out.fm.clear();
        f.midi ({ 0x99, 42, 100 });
        if (! psg)
        {
            // Without the PSG every pad plays its sample, as always.
            EXPECT_TRUE (f.out.psg.empty());
            ASSERT_FALSE (f.out.fm.empty());
            EXPECT_EQ (f.out.fm.front(), "0/43=128");
            continue;
        }
        EXPECT_TRUE (f.out.fm.empty());
        EXPECT_EQ (only (f.events(), 3, Event::noise).at (0).value, 0);
        EXPECT_EQ (only (f.events(), 3, Event::attenuation).at (0).value, 0);
        f.run (48000);
        EXPECT_EQ (only (f.events(), 3, Event::attenuation).back().value, 15);
        EXPECT_TRUE (only (f.events(), 2, Event::attenuation).empty()); // tone 3 untouched

        // Another pad still plays its sample.
        f.midi ({ 0x99, 36, 100 });
        EXPECT_EQ (f.out.fm.front(), "0/43=128");
    }

    const PadNoise on { true, pads[4].sound };
    EXPECT_EQ (unpackPadNoise (packPadNoise (on)), on);
    EXPECT_FALSE (unpackPadNoise (packPadNoise (defaultPadNoise (1))).on);
    EXPECT_EQ (unpackPadNoise (packPadNoise (pads[3])).sound.noiseRate, NoiseRate::high);
}

TEST (PsgConsole, AnyMidiAndSettingsKeepThePsgWithinTheChipsReach)
{
    std::mt19937 random (7);
    const auto pick = [&] (int n) { return static_cast<int> (random() % static_cast<uint32_t> (n)); };
    Fixture f (psgOn());
    for (int i = 0; i < 20000; ++i)
    {
        switch (pick (40))
        {
            case 0:
            {
                auto s = unpack (static_cast<uint32_t> (random()));
                s.psg = pick (4) != 0;
                f.console.setSettings (s, {});
                break;
            }
            case 1:
            {
                std::array<PsgSound, numPsgParts> sounds {};
                for (auto& s : sounds)
                    s = unpackPsg (static_cast<uint32_t> (random()));
                f.console.setPsgSounds (sounds);
                break;
            }
            case 2:
            {
                std::array<PadNoise, numPads> pads {};
                for (auto& p : pads)
                    p = unpackPadNoise (static_cast<uint32_t> (random()));
                f.console.setPadNoise (pads);
                f.console.setPsgMix (static_cast<uint8_t> (pick (256)), static_cast<uint8_t> (pick (256)));
                break;
            }
            case 3:
                f.run (pick (20000));
                break;
            default:
            {
                const uint8_t bytes[] { static_cast<uint8_t> (0x80 | (pick (7) << 4) | (5 + pick (6))),
                                        static_cast<uint8_t> (pick (128)), static_cast<uint8_t> (pick (128)) };
                f.console.handleMidi (bytes, 1 + pick (3));
                break;
            }
        }
        const auto before = f.out.psg.size();
        if (! f.console.settings().psg)
        {
            f.midi ({ 0x96, 60, 100 });
            f.run (100);
            ASSERT_EQ (f.out.psg.size(), before) << "written while the PSG is off";
        }
        ASSERT_GT (f.console.samplesUntilUpdate(), 0);
    }
    for (const auto& e : f.events())
        ASSERT_TRUE (e.kind != Event::period || e.value >= 2) << e.value;
}

// While a DAC drum plays the processor renders a few samples at a time; the player counts that
// time up between envelope steps instead of telling every part of every chunk, and each write
// must still land on the sample it would have. The reference brings the parts up to date after
// every chunk (a mix setting unchanged does that), as they were before any counting up.
TEST (PsgConsole, WritesLandOnTheSameSamplesHoweverTimeIsCut)
{
    const auto play = [] (int chunk, bool upToDate)
    {
        std::mt19937 random (11);
        const auto pick = [&] (int n) { return static_cast<int> (random() % static_cast<uint32_t> (n)); };
        Fixture f (psgOn (Mode::multi, true));
        std::array<PadNoise, numPads> pads {};
        for (int p = 0; p < numPads; ++p)
            pads[(size_t) p] = { true, defaultPadNoise (p).sound };
        f.console.setPadNoise (pads);
        uint8_t muted = 0, soloed = 0;
        const auto run = [&] (int samples)
        {
            for (int done = 0; done < samples;)
            {
                const int n = std::min ({ samples - done, chunk, f.console.samplesUntilUpdate() });
                done += n;
                f.out.now += n;
                f.console.advance (n);
                if (upToDate)
                    f.console.setPsgMix (muted, soloed);
            }
        };
        for (int i = 0; i < 1000; ++i)
        {
            switch (pick (12))
            {
                case 0:
                {
                    std::array<PsgSound, numPsgParts> sounds {};
                    for (auto& s : sounds)
                        s = unpackPsg (static_cast<uint32_t> (random()));
                    f.console.setPsgSounds (sounds);
                    break;
                }
                case 1:
                {
                    auto s = psgOn (Mode::multi, pick (2) != 0);
                    s.psg = pick (5) != 0;
                    f.console.setSettings (s, {});
                    break;
                }
                case 2:
                    muted = static_cast<uint8_t> (pick (16));
                    soloed = static_cast<uint8_t> (pick (3) == 0 ? pick (16) : 0);
                    f.console.setPsgMix (muted, soloed);
                    break;
                default:
                {
                    const uint8_t status[] { 0x90, 0x90, 0x90, 0x80, 0x80, 0xb0, 0xc0, 0xe0 };
                    const uint8_t bytes[] { static_cast<uint8_t> (status[pick (8)] | (6 + pick (4))),
                                            static_cast<uint8_t> (pick (2) == 0 ? 35 + pick (12) : pick (128)),
                                            static_cast<uint8_t> (pick (128)) };
                    f.console.handleMidi (bytes, 3);
                    break;
                }
            }
            run (pick (6000));
        }
        return f.out.psg;
    };

    const auto reference = play (512, true);
    ASSERT_GT (reference.size(), 1000u) << "too few writes to tell";
    for (const int chunk : { 512, 7, 3, 1 })
    {
        const auto cut = play (chunk, false);
        ASSERT_EQ (cut.size(), reference.size()) << chunk;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            ASSERT_EQ (cut[i].sample, reference[i].sample) << chunk << " byte " << i;
            ASSERT_EQ (cut[i].value, reference[i].value) << chunk << " byte " << i;
        }
    }
}
