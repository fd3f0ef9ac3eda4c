#include "RecordingSink.h"
#include "VgmBytes.h"
#include "VgmPlayer.h"
#include "VgmWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using vgm::RecordedWrite;
using vgmtest::TimedWrite;

// The chip's clock over 4 over 4: the DAC is fed 53267 / 4 times a second.
constexpr uint64_t dacRateTimes4 = 53267;

// A drum sample: noise that dies away, different for each seed so no two samples share bytes
// by chance.
std::vector<uint8_t> drumSample (size_t length, uint32_t seed)
{
    std::vector<uint8_t> bytes (length);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const auto noise = static_cast<int32_t> (state >> 24) - 128;
        const auto left = static_cast<int32_t> (length - i);
        bytes[i] = static_cast<uint8_t> (128 + noise * left / static_cast<int32_t> (length));
    }
    return bytes;
}

// The first `count` bytes of `sample` as DAC writes from render sample `start` on; returns the
// render sample after the last.
uint64_t addHit (std::vector<RecordedWrite>& writes, uint64_t start, const std::vector<uint8_t>& sample,
                 size_t count, uint32_t rate)
{
    for (size_t k = 0; k < count; ++k)
        writes.push_back ({ start + k * 4 * rate / dacRateTimes4, 0, 0x2a, sample[k], 0 });
    return start + count * 4 * rate / dacRateTimes4;
}

// Puts `more` among `writes` by sample, after writes of the same sample (the recorder's order).
void merge (std::vector<RecordedWrite>& writes, const std::vector<RecordedWrite>& more)
{
    for (const auto& w : more)
    {
        auto at = writes.begin();
        while (at != writes.end() && at->sample <= w.sample)
            ++at;
        writes.insert (at, w);
    }
}

struct Decoded
{
    bool ok = false;
    std::string error;
    std::vector<TimedWrite> writes;
    uint64_t samples = 0;
};

Decoded decode (const std::vector<uint8_t>& bytes)
{
    Decoded d;
    vgmtest::RecordingSink sink;
    vgm::PlayResult result;
    d.ok = vgm::play (bytes, sink, {}, result, d.error);
    d.writes = std::move (sink.writes);
    d.samples = result.samples;
    return d;
}

// What the writes decode to, whatever the encoding: each at its VGM time, in order.
std::vector<TimedWrite> expectedWrites (const std::vector<RecordedWrite>& writes, uint32_t rate)
{
    std::vector<TimedWrite> out;
    uint64_t now = 0;
    for (const auto& w : writes)
    {
        now = std::max (now, vgm::toVgmTime (w.sample, rate));
        out.push_back ({ now, w.port & 1, w.address, w.value });
    }
    return out;
}

// The PCM block right after the 1.50 header, as the writer places it; empty without one.
std::vector<uint8_t> bankOf (const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 0x47 || bytes[0x40] != 0x67)
        return {};
    EXPECT_EQ (bytes[0x41], 0x66);
    EXPECT_EQ (bytes[0x42], 0x00);
    const uint32_t size = vgmtest::get32 (bytes, 0x43);
    EXPECT_LE (0x47u + size, bytes.size());
    return { bytes.begin() + 0x47, bytes.begin() + 0x47 + size };
}

// How many seeks and bank writes the commands hold.
struct Counts
{
    size_t seeks = 0;
    size_t bankWrites = 0;
    size_t plainDacWrites = 0;
};

Counts countCommands (const std::vector<uint8_t>& bytes)
{
    Counts c;
    size_t at = 0x40;
    const size_t end = 0x14 + vgmtest::get32 (bytes, 0x14);
    while (at < end)
    {
        const uint8_t command = bytes[at];
        if (command == 0x66)
            break;
        if (command == 0x67)
            at += 7 + vgmtest::get32 (bytes, at + 3);
        else if (command == 0x52 || command == 0x53)
        {
            c.plainDacWrites += command == 0x52 && bytes[at + 1] == 0x2a ? 1 : 0;
            at += 3;
        }
        else if (command == 0x61)
            at += 3;
        else if (command == 0xe0)
        {
            ++c.seeks;
            at += 5;
        }
        else if (command >= 0x80 && command <= 0x8f)
        {
            ++c.bankWrites;
            ++at;
        }
        else
        {
            EXPECT_TRUE (command == 0x62 || command == 0x63 || (command >= 0x70 && command <= 0x7f)) << int (command);
            ++at;
        }
    }
    return c;
}

constexpr vgm::DacBankLimits noBank { 0, 0 };

// An FM part and drum hits: a kick twice with FM writes inside it, a snare, a kick cut short by
// the DAC going off, and a kick cut short by the snare with no pause between them.
struct Song
{
    std::vector<RecordedWrite> writes;
    uint64_t length = 0;
    size_t kick = 0, snare = 0;
    size_t hits = 0, dacWrites = 0;
};

Song makeSong (uint32_t rate, bool backToBack)
{
    Song song;
    const auto kick = drumSample (900, 1);
    const auto snare = drumSample (500, 2);
    song.kick = kick.size();
    song.snare = snare.size();
    auto& w = song.writes;
    w = { { 0, 0, 0x22, 0x08, 0 }, { 0, 0, 0x2b, 0x80, 0 }, { 0, 1, 0xa4, 0x22, 0 }, { 0, 1, 0xa0, 0x69, 0 } };

    std::vector<RecordedWrite> drums;
    const auto hit = [&] (uint64_t at, const std::vector<uint8_t>& sample, size_t count)
    {
        ++song.hits;
        song.dacWrites += count;
        return addHit (drums, at, sample, count, rate);
    };
    hit (rate / 10, kick, kick.size());
    hit (rate / 2, snare, snare.size());
    hit (rate, kick, kick.size());
    const uint64_t cut = hit (rate * 3 / 2, kick, 300);
    drums.push_back ({ cut, 0, 0x2b, 0x00, 0 });
    drums.push_back ({ cut + 100, 0, 0x2b, 0x80, 0 });
    if (backToBack)
    {
        hit (hit (rate * 2, kick, 200), snare, snare.size());
        --song.hits; // one run of writes: nothing tells the two hits apart
    }
    merge (w, drums);

    // Notes on the FM channels, some of them in the middle of a hit.
    std::vector<RecordedWrite> notes;
    for (uint64_t t = rate / 20; t < rate * 3; t += rate / 7)
    {
        notes.push_back ({ t, 0, 0x28, 0xf1, 0 });
        notes.push_back ({ t + 1, 1, 0xa4, static_cast<uint8_t> (t & 0x3f), 0 });
        notes.push_back ({ t + rate / 14, 0, 0x28, 0x01, 0 });
    }
    merge (w, notes);
    song.length = rate * 3;
    return song;
}
} // namespace

TEST (DacWriter, DrumHitsDecodeExactlyAsPlainWrites)
{
    for (const uint32_t rate : { 44100u, 48000u, 22050u })
        for (const bool backToBack : { false, true })
        {
            SCOPED_TRACE (std::to_string (rate) + (backToBack ? " back to back" : ""));
            const auto song = makeSong (rate, backToBack);
            const auto banked = vgm::makeVgm (song.writes, rate, song.length, { "drums", "kit" });
            const auto plain = vgm::makeVgm (song.writes, rate, song.length, { "drums", "kit" }, noBank);
            const auto fromBank = decode (banked);
            const auto fromPlain = decode (plain);
            ASSERT_TRUE (fromBank.ok) << fromBank.error;
            ASSERT_TRUE (fromPlain.ok) << fromPlain.error;
            EXPECT_EQ (fromPlain.writes, expectedWrites (song.writes, rate));
            EXPECT_EQ (fromBank.writes, fromPlain.writes);
            EXPECT_EQ (fromBank.samples, vgm::toVgmTime (song.length, rate));

            // A seek per hit, but none for the snare right after the first kick: it follows the
            // kick in the bank too. Every DAC write from the bank, none left plain.
            const auto counts = countCommands (banked);
            EXPECT_EQ (counts.seeks, backToBack ? song.hits : song.hits - 1);
            EXPECT_EQ (counts.bankWrites, song.dacWrites);
            EXPECT_EQ (counts.plainDacWrites, 0u);
            EXPECT_EQ (countCommands (plain).plainDacWrites, song.dacWrites);
            EXPECT_TRUE (bankOf (plain).empty());

            // The header still describes the file.
            vgm::Header header;
            std::string error;
            ASSERT_TRUE (vgm::readHeader (banked, header, error)) << error;
            EXPECT_EQ (vgmtest::get32 (banked, 0x04), banked.size() - 4);
            EXPECT_EQ (header.totalSamples, vgm::toVgmTime (song.length, rate));
            EXPECT_EQ (header.dataStart, 0x40u);
            const size_t gd3 = header.dataEnd;
            EXPECT_EQ (std::string (banked.begin() + static_cast<long> (gd3), banked.begin() + static_cast<long> (gd3) + 4), "Gd3 ");
            EXPECT_EQ (banked[gd3 - 1], 0x66);
            EXPECT_EQ (std::vector<uint8_t> (banked.begin() + static_cast<long> (gd3), banked.end()),
                       std::vector<uint8_t> (plain.begin() + static_cast<long> (0x14 + vgmtest::get32 (plain, 0x14)), plain.end()));
        }
}

TEST (DacWriter, EachSampleIsBankedOnce)
{
    const uint32_t rate = 48000;
    const auto song = makeSong (rate, false);
    const auto banked = vgm::makeVgm (song.writes, rate, song.length, { "drums", "kit" });
    const auto plain = vgm::makeVgm (song.writes, rate, song.length, { "drums", "kit" }, noBank);
    const auto bank = bankOf (banked);
    const auto kick = drumSample (song.kick, 1);
    const auto snare = drumSample (song.snare, 2);
    // Longest first: the kick, then the snare; the repeat and the cut kick read the first.
    std::vector<uint8_t> expected = kick;
    expected.insert (expected.end(), snare.begin(), snare.end());
    EXPECT_EQ (bank, expected);
    // A plain DAC write is 3 bytes and a bank write 1; the bank itself is paid once.
    EXPECT_LT (banked.size(), plain.size() - 2 * song.dacWrites + bank.size());
    EXPECT_LT (banked.size() * 2, plain.size());
}

TEST (DacWriter, LimitsFallBackToPlainWrites)
{
    // A bank with room for the kick only leaves the snare as plain writes; without search work
    // the cut kick gets bytes of its own; without room nothing is banked; with one place to
    // start from, the kick and its repeats play from the bank and the snare plainly. All decode
    // the same.
    const uint32_t rate = 44100;
    const auto song = makeSong (rate, false);
    const auto expected = expectedWrites (song.writes, rate);
    struct Case
    {
        const char* name;
        vgm::DacBankLimits limits;
        size_t bankSize;
        size_t plainDacWrites;
    };
    const Case cases[] = {
        { "room for the kick", { static_cast<uint32_t> (song.kick + song.snare - 1), 1u << 20 }, song.kick, song.snare },
        { "no search work", { 1u << 20, 0 }, song.kick + song.snare + 300, 0 },
        { "no room", { 0, 1u << 20 }, 0, song.dacWrites },
        { "one sample to start from", { 1u << 20, 1u << 20, 1 }, song.kick, song.snare },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = vgm::makeVgm (song.writes, rate, song.length, { "", "" }, c.limits);
        const auto decoded = decode (bytes);
        ASSERT_TRUE (decoded.ok) << decoded.error;
        EXPECT_EQ (decoded.writes, expected);
        EXPECT_EQ (bankOf (bytes).size(), c.bankSize);
        EXPECT_EQ (countCommands (bytes).plainDacWrites, c.plainDacWrites);
    }
}

TEST (DacWriter, WithoutDrumHitsTheFileIsUnchanged)
{
    // Sizes and FNV-1a hashes of files from the writer as it was before it knew about the DAC.
    // A lone $2A write (the DAC's resting value) is no drum hit and stays a plain write.
    const std::vector<RecordedWrite> fm = {
        { 0, 0, 0x22, 0x08, 0 },      { 0, 0, 0x2b, 0x80, 0 },   { 0, 0, 0x2a, 0x80, 0 },
        { 0, 1, 0x30, 0x71, 0 },      { 1, 0, 0x28, 0xf0, 0 },   { 17, 1, 0xa4, 0x22, 0 },
        { 752, 0, 0x28, 0x00, 0 },    { 1634, 0, 0x2b, 0x00, 0 }, { 100000, 0, 0x28, 0xf1, 0 },
        { 99999, 1, 0xb4, 0xc0, 0 },
    };
    const std::vector<RecordedWrite> two = { { 0, 0, 0x28, 0xf0, 0 }, { 48000, 1, 0x28, 0xf4, 0 } };
    struct Case
    {
        std::vector<RecordedWrite> writes;
        uint32_t rate;
        uint64_t length;
        vgm::Tags tags;
        size_t size;
        uint64_t hash;
    };
    const Case cases[] = {
        { fm, 44100, 200000, { "Kick and bass", "Bajo slap" }, 341, 0x59c12198536de1c6ull },
        { fm, 48000, 200000, { "x", "" }, 285, 0xb257b53c1ab717bdull },
        { two, 48000, 96000, { "Canci\xc3\xb3n", "Bell" }, 275, 0x55e4c49c0032af00ull },
        { {}, 44100, 0, { "", "" }, 233, 0xcf236b6a5a4b9d82ull },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tags.title);
        const auto bytes = vgm::makeVgm (c.writes, c.rate, c.length, c.tags);
        uint64_t hash = 14695981039346656037ull;
        for (uint8_t b : bytes)
            hash = (hash ^ b) * 1099511628211ull;
        EXPECT_EQ (bytes.size(), c.size);
        EXPECT_EQ (hash, c.hash);
        EXPECT_EQ (bytes, vgm::makeVgm (c.writes, c.rate, c.length, c.tags, noBank));
    }
}

TEST (DacWriter, ThreeMinuteSongStaysSmall)
{
    // A 0.3 s sample every half second over FM notes, for three minutes.
    const uint32_t rate = 48000;
    const auto sample = drumSample (static_cast<size_t> (dacRateTimes4 * 3 / 40), 3);
    std::vector<RecordedWrite> writes;
    size_t dacWrites = 0;
    for (uint64_t beat = 0; beat < 360; ++beat)
    {
        const uint64_t start = beat * rate / 2;
        writes.push_back ({ start, 0, 0x28, 0xf0, 0 });
        writes.push_back ({ start, 1, 0xa4, static_cast<uint8_t> (beat & 0x3f), 0 });
        writes.push_back ({ start, 1, 0xa0, static_cast<uint8_t> (beat * 7), 0 });
        const uint64_t end = addHit (writes, start + 1, sample, sample.size(), rate);
        writes.push_back ({ end, 0, 0x28, 0x00, 0 });
        dacWrites += sample.size();
    }
    const uint64_t length = uint64_t { rate } * 180;
    const auto bytes = vgm::makeVgm (writes, rate, length, { "long", "kit" });
    EXPECT_LT (bytes.size(), 2u << 20);
    EXPECT_EQ (bankOf (bytes), sample);
    EXPECT_EQ (countCommands (bytes).bankWrites, dacWrites);
    const auto decoded = decode (bytes);
    ASSERT_TRUE (decoded.ok) << decoded.error;
    EXPECT_EQ (decoded.writes, expectedWrites (writes, rate));
    EXPECT_EQ (decoded.samples, vgm::toVgmTime (length, rate));
}

TEST (DacWriter, HitsMadeToDefeatTheSearchStillFinish)
{
    // Thousands of distinct hits that all look alike for most of their length: every search
    // would walk the whole bank byte by byte. The work limit ends that; the file still plays.
    const uint32_t rate = 44100;
    std::vector<RecordedWrite> writes;
    std::vector<uint8_t> sample (600, 0x80);
    uint64_t at = 0;
    for (uint32_t k = 0; k < 1500; ++k)
    {
        sample[598] = static_cast<uint8_t> (k);
        sample[599] = static_cast<uint8_t> (k >> 8);
        at = addHit (writes, at, sample, sample.size(), rate) + 100;
    }
    // Every hit a sample of its own, past the toolchains' 63, so each one is searched for.
    vgm::DacBankLimits limits;
    limits.maxSamples = UINT32_MAX;
    const auto bytes = vgm::makeVgm (writes, rate, at, { "", "" }, limits);
    EXPECT_EQ (bankOf (bytes).size(), 1500u * 600u);
    // At the default, the 64th hit on stay plain writes.
    EXPECT_EQ (bankOf (vgm::makeVgm (writes, rate, at, { "", "" })).size(), 63u * 600u);
    const auto decoded = decode (bytes);
    ASSERT_TRUE (decoded.ok) << decoded.error;
    EXPECT_EQ (decoded.writes, expectedWrites (writes, rate));
}
