// The drum kit on channel 6's DAC: when each byte reaches $2A, the built-in kit, turning a user's
// sound into a pad, and handing pads to the audio thread.
#include "DrumPlayer.h"
#include "KitSampleConversion.h"
#include "PadExchange.h"
#include "PlayerRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>

using namespace performance;
using perftest::Recorder;
using perftest::Write;

namespace
{
// Runs time through the player in host blocks of `block`, cut where it asks, as the processor's
// render loop does.
void run (DrumPlayer& player, Recorder& out, int samples, int block)
{
    for (int done = 0; done < samples;)
    {
        const int end = std::min (samples, done + block);
        while (done < end)
        {
            const int n = std::min (end - done, player.samplesUntilUpdate());
            done += n;
            out.now += n;
            player.advance (n);
        }
    }
}

// Byte k of a hit is due ceil (k * hostRate / kitRate) host samples after it; kitRate = 53267 / 4.
int64_t dueAt (int64_t k, int64_t hostRate)
{
    return (k * hostRate * 4 + 53266) / 53267;
}

std::vector<uint8_t> ramp (int size, int first)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back (static_cast<uint8_t> (first + i));
    return bytes;
}

std::vector<int> dataWrites (const Recorder& out)
{
    std::vector<int> values;
    for (const auto& w : out.writes)
        if (w.port == 0 && w.address == 0x2a)
            values.push_back (w.value);
    return values;
}

struct Fixture
{
    Recorder out;
    DrumPlayer player { out };

    explicit Fixture (double rate = 48000.0)
    {
        player.prepare (rate);
        player.setEnabled (true);
    }
};
} // namespace

TEST (DrumPlayer, EachByteLandsOnItsDueSample)
{
    struct Case
    {
        int rate, block, startsAt;
    };
    // Blocks of one sample, uneven blocks and a block longer than the whole hit; 8 kHz is slower
    // than the kit, so some bytes fall due together.
    for (const auto c : { Case { 44100, 1, 0 }, Case { 44100, 37, 5 }, Case { 48000, 1, 3 }, Case { 48000, 517, 0 },
                          Case { 48000, 100000, 11 }, Case { 8000, 333, 2 } })
    {
        const auto kick = ramp (120, 3);
        std::array<DrumSample, numPads> pads {};
        pads[0] = { kick.data(), static_cast<int32_t> (kick.size()) };

        Fixture f (c.rate);
        f.player.setPads (&pads);
        run (f.player, f.out, c.startsAt, c.block);
        EXPECT_EQ (f.player.samplesUntilUpdate(), INT_MAX);
        f.player.hit (36);
        run (f.player, f.out, 2 * c.rate, c.block);

        std::vector<Write> expected { { c.startsAt, 0, 0x2b, 0x80 } };
        for (int k = 0; k <= static_cast<int> (kick.size()); ++k)
            expected.push_back ({ c.startsAt + dueAt (k, c.rate), 0, 0x2a, k < static_cast<int> (kick.size()) ? kick[(size_t) k] : 0x80 });
        ASSERT_EQ (f.out.writes.size(), expected.size()) << c.rate << " Hz, blocks of " << c.block;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& got = f.out.writes[i];
            const auto& want = expected[i];
            ASSERT_TRUE (got.sample == want.sample && got.port == want.port && got.address == want.address && got.value == want.value)
                << c.rate << " Hz, blocks of " << c.block << ", write " << i << ": $" << std::hex << got.address << "="
                << got.value << " at " << std::dec << got.sample << ", wanted $" << std::hex << want.address << "="
                << want.value << " at " << std::dec << want.sample;
        }
        EXPECT_FALSE (f.player.sounding());
        EXPECT_EQ (f.player.samplesUntilUpdate(), INT_MAX);
    }
}

TEST (DrumPlayer, OneLongAdvanceWritesEverythingDueInOrder)
{
    Fixture f (44100.0);
    f.player.hit (42);
    const auto hat = builtInSample (3);
    f.player.advance (static_cast<int> (dueAt (10, 44100)));
    EXPECT_EQ (dataWrites (f.out).size(), 11u);
    f.player.advance (1 << 30);
    std::vector<int> expected (hat.data, hat.data + hat.size);
    expected.push_back (0x80);
    EXPECT_EQ (dataWrites (f.out), expected);
    EXPECT_FALSE (f.player.sounding());
}

TEST (DrumPlayer, CutsStopsAndSwitchesOff)
{
    Fixture f;
    f.player.hit (60); // no pad
    EXPECT_TRUE (f.out.writes.empty());

    f.player.hit (36);
    run (f.player, f.out, 200, 64);
    const auto before = f.out.writes.size();
    f.player.hit (38); // cuts the kick: the snare starts over at once, behind a $2B of its own
    ASSERT_EQ (f.out.writes.size(), before + 2);
    EXPECT_EQ (f.out.writes[before].address, 0x2b);
    EXPECT_EQ (f.out.writes.back().address, 0x2a);
    EXPECT_EQ (f.out.writes.back().value, builtInSample (1).data[0]);
    run (f.player, f.out, 100, 64);

    f.player.stop();
    EXPECT_EQ (f.out.writes.back().value, 0x80);
    EXPECT_FALSE (f.player.sounding());
    const auto stopped = f.out.writes.size();
    f.player.stop();
    run (f.player, f.out, 1000, 64);
    EXPECT_EQ (f.out.writes.size(), stopped);

    f.player.hit (49);
    f.out.writes.clear();
    f.player.setEnabled (false);
    EXPECT_FALSE (f.player.enabled());
    ASSERT_EQ (f.out.writes.size(), 2u);
    EXPECT_EQ (f.out.writes[0].address, 0x2a);
    EXPECT_EQ (f.out.writes[0].value, 0x80);
    EXPECT_EQ (f.out.writes[1].address, 0x2b);
    EXPECT_EQ (f.out.writes[1].value, 0x00);

    f.out.writes.clear();
    f.player.hit (36);
    run (f.player, f.out, 1000, 64);
    f.player.setEnabled (false);
    EXPECT_TRUE (f.out.writes.empty());

    // On again: the DAC goes on with the next hit, not before.
    f.player.setEnabled (true);
    EXPECT_TRUE (f.out.writes.empty());
    f.player.hit (36);
    ASSERT_EQ (f.out.writes.size(), 2u);
    EXPECT_EQ (f.out.writes[0].address, 0x2b);
    EXPECT_EQ (f.out.writes[0].value, 0x80);
}

TEST (DrumPlayer, StartsDisabledAndPrepareForgetsTheHit)
{
    Recorder out;
    DrumPlayer player { out };
    player.prepare (48000.0);
    player.hit (36);
    EXPECT_TRUE (out.writes.empty());
    player.setEnabled (true);
    player.hit (36);
    player.prepare (44100.0);
    EXPECT_FALSE (player.sounding());
    EXPECT_EQ (out.writes.size(), 2u);
    player.hit (36); // the chip starts afresh with prepare: the DAC goes on again
    EXPECT_EQ (out.writes[2].address, 0x2b);
}

TEST (DrumPlayer, UserPadsReplaceTheBuiltInSample)
{
    const auto mine = ramp (40, 100);
    std::array<DrumSample, numPads> pads {};
    pads[0] = { mine.data(), static_cast<int32_t> (mine.size()) };
    std::vector<int> expected (mine.begin(), mine.end());
    expected.push_back (0x80);

    for (const int note : { 35, 36 })
    {
        Fixture f;
        f.player.setPads (&pads);
        f.player.hit (note);
        run (f.player, f.out, 48000, 512);
        EXPECT_EQ (dataWrites (f.out), expected) << note;
    }

    // An empty pad keeps the kit's own sample.
    Fixture f;
    f.player.setPads (&pads);
    f.player.hit (38);
    run (f.player, f.out, 48000, 512);
    const auto snare = builtInSample (1);
    EXPECT_EQ (dataWrites (f.out).size(), static_cast<size_t> (snare.size) + 1);

    // New pads cut a user sample still sounding from the old ones: its bytes may go away.
    f.player.hit (36);
    run (f.player, f.out, 100, 512);
    ASSERT_TRUE (f.player.sounding());
    std::array<DrumSample, numPads> others {};
    f.player.setPads (&others);
    EXPECT_FALSE (f.player.sounding());
    EXPECT_EQ (f.out.writes.back().value, 0x80);
}

TEST (DrumKit, BuiltInPadsAreShortAndStartAndEndInSilence)
{
    int32_t total = 0;
    for (int pad = 0; pad < numPads; ++pad)
    {
        const auto s = builtInSample (pad);
        ASSERT_NE (s.data, nullptr) << pad;
        ASSERT_GT (s.size, 0) << pad;
        EXPECT_LE (s.size, maxPadBytes) << pad;
        EXPECT_NEAR (s.data[0], 0x80, 4) << pad;
        EXPECT_NEAR (s.data[s.size - 1], 0x80, 4) << pad;
        EXPECT_EQ (padOfNote (padNote (pad)), pad);
        EXPECT_STRNE (padName (pad), "");
        total += s.size;
    }
    EXPECT_LT (total, 45000);
    EXPECT_EQ (builtInSample (numPads).data, nullptr);
    EXPECT_EQ (builtInSample (-1).size, 0);
    EXPECT_EQ (padNote (numPads), -1);
    EXPECT_STREQ (padName (-1), "");

    struct Case
    {
        int note, pad;
    };
    for (const auto c : { Case { 35, 0 }, Case { 36, 0 }, Case { 40, 1 }, Case { 44, 3 }, Case { 57, 8 },
                          Case { 37, -1 }, Case { 60, -1 }, Case { -1, -1 }, Case { 128, -1 } })
        EXPECT_EQ (padOfNote (c.note), c.pad) << c.note;
}

TEST (KitSampleConversion, LengthAndPitchSurvive)
{
    struct Case
    {
        double rate, hz;
        int crossings; // sign changes over half a second; 0 = the tone must be gone
    };
    // 8 kHz goes up in rate; 10 kHz is above what the kit can hold and must not fold back down.
    for (const auto c : { Case { 44100, 1000, 1000 }, Case { 96000, 1000, 1000 }, Case { 8000, 1000, 1000 },
                          Case { 384000, 440, 440 }, Case { 96000, 10000, 0 } })
    {
        const auto count = static_cast<size_t> (c.rate / 2);
        std::vector<float> tone (count);
        for (size_t i = 0; i < count; ++i)
            tone[i] = static_cast<float> (0.9 * std::sin (2.0 * std::numbers::pi * c.hz * static_cast<double> (i) / c.rate));
        const auto bytes = toKitSample (tone.data(), count, c.rate);
        EXPECT_NEAR (static_cast<double> (bytes.size()), kitRate / 2, 1.0) << c.rate;

        int crossings = 0, loudest = 0;
        for (size_t i = 50; i + 50 < bytes.size(); ++i) // away from the edges
        {
            crossings += (bytes[i] >= 0x80) != (bytes[i + 1] >= 0x80);
            loudest = std::max (loudest, std::abs (bytes[i] - 0x80));
        }
        if (c.crossings == 0)
            EXPECT_LT (loudest, 12) << c.rate << " Hz source, " << c.hz << " Hz tone";
        else
        {
            EXPECT_NEAR (crossings, c.crossings, c.crossings / 50) << c.rate << " Hz source";
            EXPECT_NEAR (loudest, 114, 4) << c.rate << " Hz source";
        }
    }
}

TEST (KitSampleConversion, ClampsAndRefuses)
{
    const std::vector<float> wild { 5.0f, -5.0f, std::nanf (""), 0.0f };
    const auto bytes = toKitSample (wild.data(), wild.size(), kitRate);
    EXPECT_EQ (bytes, (std::vector<uint8_t> { 255, 1, 128, 128 }));

    struct Case
    {
        size_t count;
        double rate;
        KitRefusal refusal;
    };
    const double nan = std::nan (""), inf = HUGE_VAL;
    for (const auto c : { Case { 0, 44100, KitRefusal::empty }, Case { 88201, 44100, KitRefusal::tooLong },
                          Case { 88200, 44100, KitRefusal::none }, Case { 2000, 999, KitRefusal::badRate },
                          Case { 1, 1000, KitRefusal::none }, Case { 100, 384001, KitRefusal::badRate },
                          Case { 100, nan, KitRefusal::badRate }, Case { 100, inf, KitRefusal::badRate },
                          Case { 100, -48000, KitRefusal::badRate }, Case { SIZE_MAX, 48000, KitRefusal::tooLong } })
    {
        EXPECT_EQ (checkKitSource (c.count, c.rate), c.refusal) << c.count << " at " << c.rate;
        EXPECT_EQ (std::string (refusalText (c.refusal)).empty(), c.refusal == KitRefusal::none);
    }

    std::vector<float> twoSeconds (88200, 0.25f);
    EXPECT_EQ (toKitSample (twoSeconds.data(), twoSeconds.size(), 44100).size(), static_cast<size_t> (maxPadBytes));
    EXPECT_TRUE (toKitSample (twoSeconds.data(), twoSeconds.size(), 44099).empty());
    EXPECT_TRUE (toKitSample (nullptr, 10, 44100).empty());
}

TEST (PadExchange, PublishedSetsReachTheAudioThreadWhole)
{
    // Set n holds, on pad p, n % 200 + 1 + p bytes of value n % 200.
    const auto setNumber = [] (int n)
    {
        PadSet set;
        for (int p = 0; p < numPads; ++p)
        {
            set.bytes[(size_t) p].assign ((size_t) (n % 200 + 1 + p), static_cast<uint8_t> (n % 200));
            set.names[(size_t) p] = std::to_string (n);
        }
        return set;
    };

    PadExchange exchange;
    EXPECT_EQ (exchange.acquire()->at (0).data, nullptr); // nothing published: the built-in kit

    // With no audio thread the newest set waits and the ones it replaced are freed (ASan's leak
    // check sees the rest).
    for (int n = 0; n < 50; ++n)
        exchange.publish (setNumber (n));
    EXPECT_EQ (exchange.latest().names[0], "49");
    EXPECT_EQ (exchange.acquire()->at (0).size, 50);

    constexpr int published = 3000;
    std::atomic<bool> done { false };
    std::atomic<int> bad { 0 }, reads { 0 };
    std::thread audio ([&]
    {
        while (! done.load())
        {
            const auto* view = exchange.acquire();
            const int value = (*view)[0].data[0];
            for (int p = 0; p < numPads; ++p)
            {
                const auto& pad = (*view)[(size_t) p];
                bool whole = pad.size == value + 1 + p;
                for (int32_t i = 0; i < pad.size; ++i)
                    whole = whole && pad.data[i] == value;
                bad += whole ? 0 : 1;
            }
            ++reads;
        }
    });
    for (int n = 50; n < 50 + published; ++n)
    {
        exchange.publish (setNumber (n));
        if (n % 100 == 0)
            std::this_thread::yield();
    }
    while (reads.load() < 100)
        std::this_thread::yield();
    done = true;
    audio.join();

    EXPECT_EQ (bad.load(), 0);
    const auto* last = exchange.acquire();
    EXPECT_EQ ((*last)[8].size, (50 + published - 1) % 200 + 1 + 8);
    EXPECT_EQ (exchange.latest().names[8], std::to_string (50 + published - 1));
}
