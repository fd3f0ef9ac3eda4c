// General MIDI mode through the console: the shared voice pool, its stealing, the squares for the
// leads, and the per-channel controllers, with a recorder in place of the processor.
#include "ChipPitch.h"
#include "Console.h"
#include "VelocityCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace performance;

namespace
{
struct Recorder final : ConsoleOutput
{
    struct Write
    {
        int port, address, value;
    };
    std::vector<Write> writes;
    std::vector<uint8_t> psgBytes;
    std::vector<int> soundWrites;

    void writeRegister (int port, int address, int value) noexcept override { writes.push_back ({ port, address, value }); }
    void velocityChanged (int channel) noexcept override { soundWrites.push_back (channel); }
    void editSound (int, const SoundEdit&) noexcept override {}
    void stereoChanged (int, Stereo) noexcept override {}
    float bendRange (int) const noexcept override { return 2.0f; }
    void programChange (int, int) noexcept override {}
    void switched (bool, bool) noexcept override {}
    void writePsg (uint8_t byte) noexcept override { psgBytes.push_back (byte); }

    // FM channels (0-5) keyed on, in order.
    std::vector<int> keyOns() const
    {
        std::vector<int> channels;
        for (const auto& w : writes)
            if (w.port == 0 && w.address == 0x28 && (w.value & 0xf0) != 0)
                channels.push_back ((w.value & 7) < 3 ? (w.value & 7) : (w.value & 7) - 1);
        return channels;
    }
};

Settings gmSettings (bool drums, bool psg)
{
    Settings s;
    s.mode = Mode::gm;
    s.drums = drums;
    s.psg = psg;
    return s;
}

struct Fixture
{
    Recorder out;
    Console console { out };

    explicit Fixture (Settings settings)
    {
        console.prepare (48000.0);
        console.setSettings (settings, {});
        out.writes.clear();
        out.psgBytes.clear();
        out.soundWrites.clear();
    }

    void midi (std::initializer_list<uint8_t> bytes) { console.handleMidi (bytes.begin(), static_cast<int> (bytes.size())); }
    void on (int ch, int note, int velocity = 127) { midi ({ static_cast<uint8_t> (0x90 | ch), static_cast<uint8_t> (note), static_cast<uint8_t> (velocity) }); }
    void off (int ch, int note) { midi ({ static_cast<uint8_t> (0x80 | ch), static_cast<uint8_t> (note), 0 }); }
    void cc (int ch, int number, int value) { midi ({ static_cast<uint8_t> (0xb0 | ch), static_cast<uint8_t> (number), static_cast<uint8_t> (value) }); }
    void program (int ch, int p) { midi ({ static_cast<uint8_t> (0xc0 | ch), static_cast<uint8_t> (p) }); }
    const GmPlayer& gm() const { return console.gm(); }

    int voiceOf (int ch, int note) const
    {
        for (int v = 0; v < GmPlayer::numVoices; ++v)
            if (gm().voice (v).channel == ch && gm().voice (v).note == note && gm().voice (v).held)
                return v;
        return -1;
    }
};
} // namespace

TEST (GmPlayerTest, EveryNoteOnSoundsAndStealsAsStated)
{
    // Drums on: five FM voices, no squares.
    Fixture f (gmSettings (true, false));
    f.on (0, 60);
    f.on (0, 62);
    f.on (0, 64);
    f.on (3, 40);
    f.on (12, 70);
    ASSERT_EQ (f.out.keyOns(), (std::vector<int> { 0, 1, 2, 3, 4 }));

    // Channel 1 holds the most voices: its oldest note (60) makes way.
    f.on (5, 50);
    EXPECT_EQ (f.voiceOf (5, 50), 0);
    EXPECT_EQ (f.voiceOf (0, 60), -1);
    // The stolen note's release finds nothing; the new note's releases its own voice.
    f.out.writes.clear();
    f.off (0, 60);
    EXPECT_TRUE (f.out.writes.empty());
    f.off (5, 50);
    ASSERT_EQ (f.out.writes.size(), 1u);
    EXPECT_EQ (f.out.writes[0].value, 0x00);

    // A released voice goes before any steal, the longest released first.
    f.off (3, 40);
    f.on (7, 30);
    f.on (7, 31);
    EXPECT_EQ (f.voiceOf (7, 30), 0);
    EXPECT_EQ (f.voiceOf (7, 31), 3);
    // Channel 6's FM channel is the DAC's: never in the pool.
    for (int v = 0; v < GmPlayer::numVoices; ++v)
    {
        if (v == 5 || v >= GmPlayer::numFmVoices)
        {
            EXPECT_EQ (f.gm().voice (v).channel, -1) << v;
        }
    }
}

TEST (GmPlayerTest, SameNoteAgainTakesItsOwnVoiceAndPedalHoldsReleases)
{
    Fixture f (gmSettings (false, false));
    f.on (2, 60);
    f.on (2, 60);
    EXPECT_EQ (f.gm().busyVoices(), 1u);
    f.off (2, 60);
    EXPECT_EQ (f.gm().busyVoices(), 0u);

    f.cc (2, 64, 127);
    f.on (2, 67);
    f.off (2, 67);
    EXPECT_NE (f.voiceOf (2, 67), -1);
    f.cc (2, 64, 0);
    EXPECT_EQ (f.voiceOf (2, 67), -1);
}

TEST (GmPlayerTest, LeadsTakeTheSquaresThenSpillOverToFm)
{
    Fixture f (gmSettings (false, true));
    f.program (4, 80);
    for (int n = 0; n < 4; ++n)
        f.on (4, 72 + n);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ (f.voiceOf (4, 72 + n), GmPlayer::numFmVoices + n);
    EXPECT_EQ (f.voiceOf (4, 75), 0);
    EXPECT_FALSE (f.out.psgBytes.empty());

    // Other programs stay on FM even with squares free.
    f.off (4, 72);
    f.program (1, 33);
    f.on (1, 40);
    EXPECT_LT (f.voiceOf (1, 40), GmPlayer::numFmVoices);
    EXPECT_EQ (f.gm().sound (f.voiceOf (1, 40)), 33);
}

TEST (GmPlayerTest, VolumeExpressionAndVelocityFollowGmCurve)
{
    struct Case
    {
        int volume, expression, velocity;
        int32_t steps;
    };
    const auto db = [] (int v) { return 40.0 * std::log10 (127.0 / v) / 0.75; };
    const Case cases[] {
        { 127, 127, 127, 0 },
        { 64, 127, 127, static_cast<int32_t> (std::lround (db (64))) },
        { 127, 32, 127, static_cast<int32_t> (std::lround (db (32))) },
        { 100, 100, 100, 3 * static_cast<int32_t> (std::lround (db (100))) },
        { 0, 127, 127, 127 },
    };
    for (const auto& c : cases)
    {
        Fixture f (gmSettings (false, false));
        f.cc (8, 7, c.volume);
        f.cc (8, 11, c.expression);
        f.on (8, 60, c.velocity);
        const int v = f.voiceOf (8, 60);
        ASSERT_GE (v, 0);
        EXPECT_EQ (f.console.attenuation (v), c.steps) << c.volume << " " << c.expression << " " << c.velocity;
    }

    // A volume change reaches the notes already sounding.
    Fixture f (gmSettings (false, false));
    f.on (8, 60);
    f.out.soundWrites.clear();
    f.cc (8, 7, 64);
    EXPECT_EQ (f.out.soundWrites, (std::vector<int> { f.voiceOf (8, 60) }));
    EXPECT_GT (f.console.attenuation (f.voiceOf (8, 60)), 0);
}

TEST (GmPlayerTest, PanPicksTheOutputBits)
{
    const std::pair<int, Stereo> cases[] { { 0, Stereo::left }, { 31, Stereo::left }, { 32, Stereo::both },
                                           { 64, Stereo::both }, { 95, Stereo::both }, { 96, Stereo::right },
                                           { 127, Stereo::right } };
    for (const auto& [pan, stereo] : cases)
    {
        Fixture f (gmSettings (false, false));
        f.cc (3, 10, pan);
        f.on (3, 60);
        EXPECT_EQ (f.gm().stereo (f.voiceOf (3, 60)), stereo) << pan;
    }
}

TEST (GmPlayerTest, BendRangeIsPerChannelAndSurvivesANullAtTheSameSample)
{
    Fixture f (gmSettings (false, false));
    // The whole RPN at one tick, as files send it.
    f.cc (1, 101, 0);
    f.cc (1, 100, 0);
    f.cc (1, 6, 12);
    f.cc (1, 38, 0);
    f.cc (1, 101, 127);
    f.cc (1, 100, 127);
    // A host grouping one sample's controllers by number: the null before the data entry.
    f.cc (2, 101, 0);
    f.cc (2, 100, 0);
    f.cc (2, 100, 127);
    f.cc (2, 101, 127);
    f.cc (2, 6, 7);
    EXPECT_FLOAT_EQ (f.gm().channel (1).bendRange, 12.0f);
    EXPECT_FLOAT_EQ (f.gm().channel (2).bendRange, 7.0f);
    EXPECT_FLOAT_EQ (f.gm().channel (0).bendRange, 2.0f);

    // Later, with time passed, a data entry after the null goes nowhere.
    f.console.advance (32);
    f.cc (1, 6, 3);
    EXPECT_FLOAT_EQ (f.gm().channel (1).bendRange, 12.0f);

    // A full bend up on channel 2 moves its note by 12 semitones.
    f.on (1, 57);
    f.out.writes.clear();
    f.midi ({ 0xe1, 0x7f, 0x7f });
    const auto pitch = chipPitch (-12.0f + 12.0f * 8191.0f / 8192.0f);
    ASSERT_EQ (f.out.writes.size(), 2u);
    EXPECT_EQ (f.out.writes[0].value, pitch.block * 8 + pitch.fnum / 256);
    EXPECT_EQ (f.out.writes[1].value, pitch.fnum % 256);
}

TEST (GmPlayerTest, ResetAllControllersAndGmSystemOn)
{
    Fixture f (gmSettings (false, false));
    f.program (5, 40);
    f.cc (5, 7, 50);
    f.cc (5, 11, 20);
    f.cc (5, 10, 0);
    f.midi ({ 0xe5, 0x00, 0x00 });
    f.cc (5, 121, 0);
    // Expression and bend go back; volume, pan and program stay.
    EXPECT_EQ (f.gm().channel (5).expression, 127);
    EXPECT_EQ (f.gm().channel (5).wheel, 8192);
    EXPECT_EQ (f.gm().channel (5).volume, 50);
    EXPECT_EQ (f.gm().channel (5).pan, 0);
    EXPECT_EQ (f.gm().channel (5).program, 40);

    f.on (5, 60);
    f.midi ({ 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 });
    EXPECT_EQ (f.gm().channel (5).program, 0);
    EXPECT_EQ (f.gm().channel (5).volume, 100);
    EXPECT_EQ (f.gm().busyVoices(), 0u);
}

TEST (GmPlayerTest, PercussionPlaysTheKitOrFmDrums)
{
    // Drums off: MIDI 10 takes FM voices with the factory drum sounds.
    Fixture fm (gmSettings (false, true));
    fm.on (9, 36);
    const int v = fm.voiceOf (9, 36);
    ASSERT_GE (v, 0);
    EXPECT_EQ (fm.gm().sound (v), GmPlayer::firstDrumSound + 0);
    EXPECT_TRUE (fm.out.psgBytes.empty());

    // Drums on: the kit has it (the DAC), no voice is taken; MIDI 6 is an ordinary part.
    Fixture kit (gmSettings (true, false));
    kit.on (9, 36);
    EXPECT_EQ (kit.gm().busyVoices(), 0u);
    EXPECT_NE (kit.console.soundingChannels() & 0x20, 0);
    kit.on (5, 60);
    EXPECT_EQ (kit.voiceOf (5, 60), 0);
}

TEST (GmPlayerTest, MuteAndSoloPerMidiChannel)
{
    Fixture f (gmSettings (false, false));
    f.cc (0, 7, 127);
    f.cc (1, 7, 127);
    f.on (0, 60);
    f.on (1, 62);
    f.console.setGmMix (0x0001, 0);
    EXPECT_EQ (f.console.attenuation (f.voiceOf (0, 60)), 127);
    EXPECT_EQ (f.console.attenuation (f.voiceOf (1, 62)), 0);
    f.console.setGmMix (0, 0x0001);
    EXPECT_EQ (f.console.attenuation (f.voiceOf (0, 60)), 0);
    EXPECT_EQ (f.console.attenuation (f.voiceOf (1, 62)), 127);
}
