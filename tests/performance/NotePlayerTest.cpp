// The note player alone: velocity curve, mono and legato, the sustain pedal, glide and RPN, with
// a recorder in place of the chip.
#include "PlayerRecorder.h"
#include "VelocityCurve.h"

#include <gtest/gtest.h>

using namespace performance;
using perftest::Recorder;
using perftest::run;
using perftest::send;

namespace
{
struct Fixture
{
    Recorder out;
    NotePlayer player { out };

    explicit Fixture (Settings settings, double rate = 48000.0)
    {
        player.prepare (rate);
        player.setSettings (settings);
    }
};

Settings with (VoiceMode mode, int glideMs = 0, bool sustain = false)
{
    Settings s;
    s.voiceMode = mode;
    s.glideMs = glideMs;
    s.sustainPedal = sustain;
    return s;
}

// The frequency a note gets when played directly, with a bend wheel position.
int directPitch (int note, int wheel = 8192)
{
    Fixture f (with (VoiceMode::mono));
    send (f.player, { 0xe0, static_cast<uint8_t> (wheel & 0x7f), static_cast<uint8_t> (wheel >> 7) });
    send (f.player, { 0x90, static_cast<uint8_t> (note), 100 });
    return f.out.pitches().back().second;
}
} // namespace

TEST (VelocityCurve, SquareLawInWholeTlSteps)
{
    struct Case
    {
        int velocity, percent, steps;
    };
    // 40 * log10 (127 / v) dB at 100 %, in 0.75 dB steps, rounded.
    for (const auto c : { Case { 127, 100, 0 }, Case { 64, 100, 16 }, Case { 32, 100, 32 }, Case { 1, 100, 112 },
                          Case { 64, 50, 8 }, Case { 1, 0, 0 }, Case { 0, 100, 112 }, Case { 300, 100, 0 },
                          Case { 64, 250, 16 } })
        EXPECT_EQ (velocityAttenuation (c.velocity, c.percent), c.steps) << c.velocity << " at " << c.percent << " %";
}

TEST (NotePlayerMono, LastNotePriorityReturnsToTheHeldNote)
{
    struct Case
    {
        VoiceMode mode;
        std::vector<bool> keys; // channel 1's key writes over: on 60, on 64, off 64, off 60
    };
    for (const auto& c : { Case { VoiceMode::mono, { false, true, false, true, false, true, false } },
                           // Legato: the overlapping note and the return only move the pitch.
                           Case { VoiceMode::legato, { false, true, false } } })
    {
        Fixture f (with (c.mode));
        send (f.player, { 0x90, 60, 100 });
        send (f.player, { 0x90, 64, 100 });
        EXPECT_EQ (f.player.voices()[0].note, 64);
        EXPECT_EQ (f.out.pitches().back().second, directPitch (64));
        send (f.player, { 0x80, 64, 0 });
        EXPECT_EQ (f.player.voices()[0].note, 60);
        EXPECT_EQ (f.out.pitches().back().second, directPitch (60));
        send (f.player, { 0x80, 60, 0 });
        EXPECT_EQ (f.player.voices()[0].note, -1);
        EXPECT_EQ (f.out.keys(), c.keys);
        // One voice: nothing reaches channels 2-6.
        for (const auto& w : f.out.writes)
            EXPECT_TRUE (w.address == 0x28 ? (w.value & 7) == 0 : (w.port == 0 && (w.address == 0xa0 || w.address == 0xa4)))
                << std::hex << w.address;
    }
}

TEST (NotePlayerSustain, PedalHoldsReleasesUntilItLifts)
{
    for (const auto mode : { VoiceMode::poly, VoiceMode::mono, VoiceMode::legato })
    {
        Fixture f (with (mode, 0, true));
        send (f.player, { 0xb0, 64, 127 });
        send (f.player, { 0x90, 60, 100 });
        send (f.player, { 0x80, 60, 0 });
        EXPECT_EQ (f.out.keys(), (std::vector<bool> { false, true })) << "released under the pedal";
        EXPECT_EQ (f.player.voices()[0].note, 60);
        send (f.player, { 0xb0, 64, 0 });
        EXPECT_EQ (f.out.keys(), (std::vector<bool> { false, true, false })) << "the pedal lifted";
        EXPECT_EQ (f.player.voices()[0].note, -1);

        // All notes off stops a held-back note at once.
        send (f.player, { 0xb0, 64, 127 });
        send (f.player, { 0x90, 62, 100 });
        send (f.player, { 0x80, 62, 0 });
        send (f.player, { 0xb0, 123, 0 });
        EXPECT_EQ (f.player.voices()[0].note, -1);
    }

    // With the setting off, the pedal is ignored.
    Fixture off (with (VoiceMode::poly));
    send (off.player, { 0xb0, 64, 127 });
    send (off.player, { 0x90, 60, 100 });
    send (off.player, { 0x80, 60, 0 });
    EXPECT_EQ (off.out.keys(), (std::vector<bool> { false, true, false }));
}

TEST (NotePlayerGlide, ReachesTheNoteInTheSetTimeWritingEveryMillisecond)
{
    struct Case
    {
        VoiceMode mode;
        int wheel;
    };
    for (const auto c : { Case { VoiceMode::mono, 8192 }, Case { VoiceMode::legato, 8192 }, Case { VoiceMode::legato, 12000 } })
    {
        Fixture f (with (c.mode, 100));
        send (f.player, { 0xe0, static_cast<uint8_t> (c.wheel & 0x7f), static_cast<uint8_t> (c.wheel >> 7) });
        send (f.player, { 0x90, 60, 100 });
        run (f.player, f.out, 1000, 512);
        const auto start = f.out.now;
        const auto before = f.out.pitches().size();
        send (f.player, { 0x90, 72, 100 });
        run (f.player, f.out, 6000, 4096);

        const auto pitches = f.out.pitches();
        ASSERT_GT (pitches.size(), before + 90);
        auto last = pitches[before];
        EXPECT_EQ (last.first, start);
        EXPECT_EQ (last.second, directPitch (60, c.wheel)) << "the slide starts where the last note was";
        for (size_t i = before + 1; i < pitches.size(); ++i)
        {
            EXPECT_LE (pitches[i].first - last.first, 48) << "one write per millisecond at 48 kHz";
            EXPECT_GE (pitches[i].second, last.second) << "an upward slide only rises";
            last = pitches[i];
        }
        EXPECT_EQ (pitches.back().first, start + 4800) << "100 ms at 48 kHz";
        EXPECT_EQ (pitches.back().second, directPitch (72, c.wheel)) << "and ends on the note, bent as the wheel says";
        EXPECT_EQ (f.player.samplesUntilUpdate(), INT_MAX);
    }
}

TEST (NotePlayerControllers, RpnZeroSetsTheBendRangeAndNothingElseDoes)
{
    Settings community;
    community.ccMap = CcMap::community;
    Fixture f (community);
    const auto bendRanges = [&]
    {
        std::vector<int> r;
        for (const auto& e : f.out.edits)
            if (e.field == SoundField::bendRange)
                r.push_back (e.value);
        return r;
    };
    for (auto cc : { std::pair { 101, 0 }, { 100, 0 }, { 6, 7 }, { 38, 60 }, { 6, 30 } })
        send (f.player, { 0xb0, static_cast<uint8_t> (cc.first), static_cast<uint8_t> (cc.second) });
    EXPECT_EQ (bendRanges(), (std::vector<int> { 7, 8, 12 })) << "semitones, cents rounded, limited to 12";

    // RPN null, another RPN, an NRPN: data entry does nothing.
    for (auto cc : { std::pair { 101, 127 }, { 100, 127 }, { 6, 3 }, { 101, 0 }, { 100, 1 }, { 6, 3 },
                     { 99, 0 }, { 98, 0 }, { 6, 3 } })
        send (f.player, { 0xb0, static_cast<uint8_t> (cc.first), static_cast<uint8_t> (cc.second) });
    EXPECT_EQ (bendRanges().size(), 3u);

    // With the map off, the same controllers and every mapped one change nothing.
    Fixture off ({});
    for (int cc = 0; cc < 128; ++cc)
        if (cc != 120 && cc != 123)
            send (off.player, { 0xb0, static_cast<uint8_t> (cc), 64 });
    EXPECT_TRUE (off.out.edits.empty());
    EXPECT_TRUE (off.out.stereos.empty());
    EXPECT_TRUE (off.out.writes.empty());
}

// A sequencer sends a whole RPN at one tick: select, data entry, null. A host that carries the
// controllers as parameters (VST3) hands on one sample's controllers grouped by controller, so the
// null can come before the data entry; within one sample the entry still counts. A null at an
// earlier sample still ends the selection.
TEST (NotePlayerControllers, RpnDataEntryCountsWhateverFollowsItAtItsSample)
{
    using Cc = std::pair<int, int>;
    constexpr int gap = -1; // a sample passes
    struct Case
    {
        const char* name;
        std::vector<Cc> controllers;
        std::vector<int> ranges;
    };
    const Case cases[] {
        { "in order", { { 101, 0 }, { 100, 0 }, { 6, 12 }, { 38, 0 }, { 101, 127 }, { 100, 127 } }, { 12, 12 } },
        { "grouped by controller", { { 101, 0 }, { 101, 127 }, { 100, 0 }, { 100, 127 }, { 6, 12 }, { 38, 0 } }, { 12, 12 } },
        { "a second part at the same sample",
          { { 101, 0 }, { 101, 127 }, { 100, 0 }, { 100, 127 }, { 6, 12 }, { 101, 0 }, { 101, 127 }, { 100, 0 }, { 100, 127 }, { 6, 5 } },
          { 12, 5 } },
        { "null a sample before", { { 101, 0 }, { 100, 0 }, { 101, 127 }, { 100, 127 }, { gap, 0 }, { 6, 12 } }, {} },
        { "selection a sample before the null", { { 101, 0 }, { 100, 0 }, { gap, 0 }, { 101, 127 }, { 100, 127 }, { 6, 12 } }, {} },
        { "entry after its sample", { { 101, 0 }, { 101, 127 }, { 100, 0 }, { 100, 127 }, { gap, 0 }, { 6, 12 } }, {} },
        { "NRPN grouped", { { 99, 0 }, { 98, 0 }, { 101, 127 }, { 100, 127 }, { 6, 12 } }, {} },
        { "another RPN grouped", { { 101, 0 }, { 101, 127 }, { 100, 1 }, { 100, 127 }, { 6, 12 } }, {} },
    };
    for (const auto& c : cases)
    {
        Settings community;
        community.ccMap = CcMap::community;
        Fixture f (community);
        run (f.player, f.out, 100, 512);
        for (const auto& [number, value] : c.controllers)
            if (number == gap)
                run (f.player, f.out, 1, 512);
            else
                send (f.player, { 0xb0, static_cast<uint8_t> (number), static_cast<uint8_t> (value) });
        std::vector<int> ranges;
        for (const auto& e : f.out.edits)
            if (e.field == SoundField::bendRange)
                ranges.push_back (e.value);
        EXPECT_EQ (ranges, c.ranges) << c.name;
    }

    // What the range is for: a full bend after the grouped RPN moves the note 12 semitones.
    Settings community;
    community.ccMap = CcMap::community;
    Fixture f (community);
    for (const auto& cc : { Cc { 101, 0 }, { 101, 127 }, { 100, 0 }, { 100, 127 }, { 6, 12 }, { 38, 0 } })
        send (f.player, { 0xb0, static_cast<uint8_t> (cc.first), static_cast<uint8_t> (cc.second) });
    send (f.player, { 0xe0, 0x7f, 0x7f });
    send (f.player, { 0x90, 60, 100 });
    const int bent = f.out.pitches().back().second;
    EXPECT_GT (bent, directPitch (71));
    EXPECT_LE (bent, directPitch (72)) << "the wheel's top is a hair short of 12";
}
