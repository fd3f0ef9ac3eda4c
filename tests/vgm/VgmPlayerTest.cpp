#include "RecordingSink.h"
#include "VgmBytes.h"
#include "VgmPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using vgmtest::VgmBytes;

namespace
{
using Write = vgmtest::TimedWrite;
using vgmtest::RecordingSink;

struct Played
{
    bool ok = false;
    std::string error;
    RecordingSink sink;
    vgm::PlayResult result;
};

Played playBytes (const std::vector<uint8_t>& bytes, int loops = 1, uint64_t maxSamples = UINT64_MAX)
{
    Played p;
    vgm::PlayOptions options;
    options.loops = loops;
    options.maxSamples = maxSamples;
    p.ok = vgm::play (bytes, p.sink, options, p.result, p.error);
    return p;
}

using Skips = std::vector<std::pair<std::string, uint64_t>>;

struct FamilyCase
{
    const char* name;
    VgmBytes file;
    int loops;
    std::vector<Write> writes;
    uint64_t samples;
    Skips skipped;
};

std::vector<FamilyCase> familyCases()
{
    std::vector<FamilyCase> cases;
    cases.push_back ({ "waits in every form",
                       VgmBytes().add ({ 0x52, 0x28, 0x00, 0x61, 0x10, 0x00, 0x62, 0x63, 0x75, 0x52, 0x28, 0xf0,
                                         0x64, 0x62, 0x0a, 0x00, 0x62, 0x52, 0x28, 0x00, 0x66 }),
                       1,
                       { { 0, 0, 0x28, 0x00 }, { 1639, 0, 0x28, 0xf0 }, { 1649, 0, 0x28, 0x00 } },
                       1649,
                       {} });
    cases.push_back ({ "both ports",
                       VgmBytes().add ({ 0x52, 0xa4, 0x22, 0x53, 0xa4, 0x33, 0x71, 0x53, 0xa0, 0x44, 0x66 }),
                       1,
                       { { 0, 0, 0xa4, 0x22 }, { 0, 1, 0xa4, 0x33 }, { 2, 1, 0xa0, 0x44 } },
                       2,
                       {} });
    cases.push_back ({ "data block and DAC writes",
                       VgmBytes()
                           .pcm ({ 0x10, 0x20, 0x30 })
                           .add ({ 0x52, 0x2b, 0x80, 0x81, 0x82, 0xe0 })
                           .add32 (2)
                           .add ({ 0x80, 0x80, 0x66 }),
                       1,
                       { { 0, 0, 0x2b, 0x80 }, { 0, 0, 0x2a, 0x10 }, { 1, 0, 0x2a, 0x20 }, { 3, 0, 0x2a, 0x30 } },
                       3,
                       {} });
    cases.push_back ({ "a DAC stream at half the VGM rate",
                       VgmBytes()
                           .pcm ({ 1, 2, 3, 4 })
                           .add ({ 0x90, 0x00, 0x02, 0x00, 0x2a, 0x91, 0x00, 0x00, 0x01, 0x00, 0x92, 0x00 })
                           .add32 (22050)
                           .add ({ 0x93, 0x00 })
                           .add32 (0)
                           .add ({ 0x01 })
                           .add32 (3)
                           .add ({ 0x61, 0x08, 0x00, 0x66 }),
                       1,
                       { { 0, 0, 0x2a, 1 }, { 2, 0, 0x2a, 2 }, { 4, 0, 0x2a, 3 } },
                       8,
                       {} });
    cases.push_back ({ "a data block started by its number, looping",
                       VgmBytes()
                           .pcm ({ 9 })
                           .pcm ({ 5, 6 })
                           .add ({ 0x90, 0x07, 0x02, 0x00, 0x2a, 0x91, 0x07, 0x00, 0x01, 0x00, 0x92, 0x07 })
                           .add32 (44100)
                           .add ({ 0x95, 0x07, 0x01, 0x00, 0x01, 0x72, 0x94, 0x07, 0x72, 0x66 }),
                       1,
                       { { 0, 0, 0x2a, 5 }, { 1, 0, 0x2a, 6 }, { 2, 0, 0x2a, 5 }, { 3, 0, 0x2a, 6 } },
                       6,
                       {} });
    cases.push_back ({ "other chips skipped and counted",
                       VgmBytes().add ({ 0x50, 0x9f, 0x50, 0xbf, 0x54, 0x01, 0x02, 0xa0, 0x00, 0x00, 0xa3, 0x28,
                                         0xf0, 0xc0, 0x00, 0x00, 0x00, 0xb3, 0x00, 0x00, 0x52, 0x28, 0xf0, 0x66 }),
                       1,
                       { { 0, 0, 0x28, 0xf0 } },
                       0,
                       { { "AY8910", 1 }, { "GB DMG", 1 }, { "SN76489", 2 }, { "Sega PCM", 1 }, { "YM2151", 1 },
                         { "YM2612 (second chip)", 1 } } });
    cases.push_back ({ "a loop played three times",
                       VgmBytes().add ({ 0x52, 0x22, 0x08 }).loopHere().add ({ 0x52, 0x28, 0xf0, 0x70, 0x66 }),
                       3,
                       { { 0, 0, 0x22, 0x08 }, { 0, 0, 0x28, 0xf0 }, { 1, 0, 0x28, 0xf0 }, { 2, 0, 0x28, 0xf0 } },
                       3,
                       {} });
    cases.push_back ({ "version 1.01: clock at 0x10, data at 0x40",
                       VgmBytes (0x101, 0x40, 0x10).add ({ 0x52, 0x28, 0xf1, 0x66 }),
                       1,
                       { { 0, 0, 0x28, 0xf1 } },
                       0,
                       {} });
    cases.push_back ({ "version 1.50 with a 64-byte header",
                       VgmBytes (0x150, 0x40).add ({ 0x7f, 0x53, 0x30, 0x71 }),
                       1,
                       { { 16, 1, 0x30, 0x71 } },
                       16,
                       {} });
    return cases;
}
} // namespace

TEST (VgmPlayer, EachCommandFamilyPlaysAsWritten)
{
    for (const auto& c : familyCases())
    {
        SCOPED_TRACE (c.name);
        const auto p = playBytes (c.file.bytes, c.loops);
        ASSERT_TRUE (p.ok) << p.error;
        EXPECT_EQ (p.sink.writes, c.writes);
        EXPECT_EQ (p.result.samples, c.samples);
        EXPECT_EQ (p.result.skipped, c.skipped);
    }
}

// Compressed YM2612 PCM (type 0x40) lands in the bank as plain bytes: the DAC writes 0x80 makes
// show every value in order. Codes are packed from each byte's most significant bit on.
TEST (VgmPlayer, CompressedPcmBlocksDecompressIntoTheBank)
{
    struct Case
    {
        const char* name;
        VgmBytes file;
        std::vector<int> values;
    };
    // header: compression, decompressed size (32 bits), bits decompressed, bits compressed,
    // sub-type, added or start value (16 bits)
    const std::vector<Case> cases = {
        { "4-bit codes copied, 0x80 added",
          VgmBytes().block (0x40, { 0x00, 4, 0, 0, 0, 8, 4, 0x00, 0x80, 0x00, 0x12, 0x3f }),
          { 0x81, 0x82, 0x83, 0x8f } },
        { "3-bit codes across byte boundaries",
          VgmBytes().block (0x40, { 0x00, 8, 0, 0, 0, 8, 3, 0x00, 0x00, 0x00, 0xaf, 0x8c, 0x54 }),
          { 5, 3, 7, 0, 6, 1, 2, 4 } },
        { "4-bit codes shifted left",
          VgmBytes().block (0x40, { 0x00, 4, 0, 0, 0, 8, 4, 0x01, 0x00, 0x00, 0x12, 0x3f }),
          { 0x10, 0x20, 0x30, 0xf0 } },
        { "2-bit codes through a table",
          VgmBytes()
              .block (0x7f, { 0x00, 0x02, 8, 2, 4, 0, 0x00, 0x40, 0x80, 0xc0 })
              .block (0x40, { 0x00, 4, 0, 0, 0, 8, 2, 0x02, 0x00, 0x00, 0xe4 }),
          { 0xc0, 0x80, 0x40, 0x00 } },
        { "DPCM from a start value",
          VgmBytes()
              .block (0x7f, { 0x01, 0x00, 8, 2, 4, 0, 0x00, 0x01, 0xff, 0x10 })
              .block (0x40, { 0x01, 4, 0, 0, 0, 8, 2, 0x00, 0x80, 0x00, 0x5e }),
          { 0x81, 0x82, 0x92, 0x91 } },
        { "16-bit values stored low byte first",
          VgmBytes().block (0x40, { 0x00, 2, 0, 0, 0, 16, 8, 0x01, 0x00, 0x00, 0xab }),
          { 0x00, 0xab } },
        { "a newer table replaces one of the same widths",
          VgmBytes()
              .block (0x7f, { 0x00, 0x02, 8, 1, 2, 0, 0x11, 0x22 })
              .block (0x7f, { 0x00, 0x02, 8, 1, 2, 0, 0x33, 0x44 })
              .block (0x40, { 0x00, 2, 0, 0, 0, 8, 1, 0x02, 0x00, 0x00, 0x40 }),
          { 0x33, 0x44 } },
        { "after a plain block",
          VgmBytes().pcm ({ 0x09 }).block (0x40, { 0x00, 2, 0, 0, 0, 8, 8, 0x00, 0x00, 0x00, 0x07, 0x08 }),
          { 0x09, 0x07, 0x08 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = c.file;
        std::vector<Write> expected;
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            file.add ({ 0x80 });
            expected.push_back ({ 0, 0, 0x2a, c.values[i] });
        }
        const auto p = playBytes (file.add ({ 0x80, 0x66 }).bytes);   // one more: the bank ends there
        ASSERT_TRUE (p.ok) << p.error;
        EXPECT_EQ (p.sink.writes, expected);
        EXPECT_TRUE (p.result.skipped.empty());
    }

    // A stream started by block number finds the decompressed block.
    auto stream = VgmBytes()
                      .pcm ({ 0x09 })
                      .block (0x40, { 0x00, 2, 0, 0, 0, 8, 4, 0x01, 0x00, 0x00, 0x5a })
                      .add ({ 0x90, 0x00, 0x02, 0x00, 0x2a, 0x91, 0x00, 0x00, 0x01, 0x00, 0x92, 0x00 })
                      .add32 (44100)
                      .add ({ 0x95, 0x00, 0x01, 0x00, 0x00, 0x73, 0x66 });
    const auto p = playBytes (stream.bytes);
    ASSERT_TRUE (p.ok) << p.error;
    const std::vector<Write> expected = { { 0, 0, 0x2a, 0x50 }, { 1, 0, 0x2a, 0xa0 } };
    EXPECT_EQ (p.sink.writes, expected);
}

TEST (VgmPlayer, MalformedFilesAreRefusedWithAClearMessage)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    auto truncated = VgmBytes().add ({ 0x52, 0x28, 0x00, 0x66 });
    truncated.bytes.pop_back();
    auto noClock = VgmBytes (0x171, 0x100, 0).set32 (0x30, 3579545).add ({ 0x54, 0x08, 0x00, 0x66 });
    const std::vector<Case> cases = {
        { "empty", {}, "too short for a VGM file (0 bytes)" },
        { "not a VGM", std::vector<uint8_t> (0x100, 'x'), "not a VGM file" },
        { "truncated", truncated.bytes, "the file is truncated" },
        { "data offset past the end", VgmBytes().add ({ 0x66 }).set32 (0x34, 0x1000).bytes, "the data offset 0x1034" },
        { "loop offset past the end", VgmBytes().add ({ 0x66 }).set32 (0x1c, 0x500).bytes, "the loop offset 0x51C" },
        { "loop offset inside the header", VgmBytes().add ({ 0x66 }).set32 (0x1c, 4).bytes, "the loop offset 0x20" },
        { "data block larger than the file",
          VgmBytes().add ({ 0x67, 0x66, 0x00 }).add32 (0x7fffffff).add ({ 1, 2 }).bytes,
          "data block at offset 0x100 claims 2147483647 bytes" },
        { "unknown command", VgmBytes().add ({ 0x52, 0x28, 0x00, 0x00, 0x66 }).bytes,
          "unknown command 0x00 at offset 0x103" },
        { "command cut off", VgmBytes().add ({ 0x52, 0x28 }).bytes, "command 0x52 at offset 0x100 runs past the end" },
        { "data block without its marker", VgmBytes().add ({ 0x67, 0x00, 0x00, 0, 0, 0, 0 }).bytes, "lacks its 0x66" },
        { "neither YM2612 nor PSG", noClock.bytes, "no YM2612 or SN76489 in this file (it is for YM2151)" },
        { "a newer version", VgmBytes (0x200).add ({ 0x66 }).bytes, "VGM version 0x200" },
        { "table-packed PCM without its table",
          VgmBytes().block (0x40, { 0x00, 1, 0, 0, 0, 8, 2, 0x02, 0, 0, 0x00 }).add ({ 0x66 }).bytes,
          "data block at offset 0x100: table-packed data with no decompression table" },
        { "a code past the end of its table",
          VgmBytes()
              .block (0x7f, { 0x00, 0x02, 8, 2, 2, 0, 0x10, 0x20 })
              .block (0x40, { 0x00, 2, 0, 0, 0, 8, 2, 0x02, 0, 0, 0x30 })
              .add ({ 0x66 })
              .bytes,
          "uses code 3 of a decompression table with 2 values" },
        { "fewer codes than declared",
          VgmBytes().block (0x40, { 0x00, 3, 0, 0, 0, 8, 4, 0x00, 0, 0, 0x12 }).add ({ 0x66 }).bytes,
          "declares 3 values of 4 bits; only 1 bytes follow" },
        { "decompressing past 128 MB",
          VgmBytes().block (0x40, { 0x00, 0, 0, 0, 0x10, 8, 1, 0x00, 0, 0, 0xff }).add ({ 0x66 }).bytes,
          "would decompress to 268435456 bytes" },
        { "an unknown compression",
          VgmBytes().block (0x40, { 0x02, 1, 0, 0, 0, 8, 8, 0x00, 0, 0, 0x12 }).add ({ 0x66 }).bytes,
          "unknown compression 2" },
        { "codes wider than their values",
          VgmBytes().block (0x40, { 0x00, 1, 0, 0, 0, 4, 8, 0x00, 0, 0, 0x12 }).add ({ 0x66 }).bytes,
          "codes wider than its values" },
        { "a table with more values than bytes",
          VgmBytes().block (0x7f, { 0x00, 0x02, 16, 4, 3, 0, 1, 2, 3, 4, 5 }).add ({ 0x66 }).bytes,
          "decompression table declares 3 values of 2 bytes; only 5 bytes follow" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = playBytes (c.bytes);
        EXPECT_FALSE (p.ok);
        EXPECT_NE (p.error.find (c.message), std::string::npos) << p.error;
        EXPECT_EQ (p.error.find ('\n'), std::string::npos);
    }
}

TEST (VgmPlayer, HeaderBytesAfterTheDataReadAsZero)
{
    // Data at 0x40 in a 1.71 file: the bytes at 0x40.. are commands, not the RF5C68 clock.
    auto file = VgmBytes (0x171, 0x40).add ({ 0x52, 0x28, 0xf0, 0x66 });
    vgm::Header header;
    std::string error;
    ASSERT_TRUE (vgm::readHeader (file.bytes, header, error)) << error;
    EXPECT_EQ (header.dataStart, 0x40u);
    EXPECT_EQ (header.ym2612Clock, 7670453u);
}

TEST (VgmPlayer, TimeLimitStopsLongWaitsAndEndlessLoops)
{
    // A loop with no wait in it and the largest loop count still ends.
    auto zeroTime = VgmBytes().loopHere().add ({ 0x52, 0x28, 0x00, 0x66 });
    const auto a = playBytes (zeroTime.bytes, 1000000);
    ASSERT_TRUE (a.ok) << a.error;
    EXPECT_EQ (a.sink.writes.size(), 1000u);

    auto longWaits = VgmBytes().loopHere().add ({ 0x61, 0xff, 0xff, 0x61, 0xff, 0xff, 0x52, 0x28, 0x00, 0x66 });
    const auto b = playBytes (longWaits.bytes, 100, 44100);
    ASSERT_TRUE (b.ok) << b.error;
    EXPECT_EQ (b.result.samples, 44100u);
    EXPECT_TRUE (b.sink.writes.empty());
}

TEST (VgmPlayer, StreamsOnlyReadInsideTheBank)
{
    // Start offsets beyond the bank, reverse play running off the front, a block number that
    // does not exist: no write reads outside the data, and playback carries on.
    auto file = VgmBytes()
                    .pcm ({ 7, 8 })
                    .add ({ 0x90, 0x00, 0x02, 0x00, 0x2a, 0x91, 0x00, 0x00, 0x01, 0x00, 0x92, 0x00 })
                    .add32 (44100)
                    .add ({ 0x93, 0x00 })
                    .add32 (0xfffffff0)
                    .add ({ 0x01 })
                    .add32 (100)
                    .add ({ 0x61, 0x05, 0x00, 0x93, 0x00 })
                    .add32 (1)
                    .add ({ 0x13 }) // to the start of the data, backwards
                    .add32 (50)
                    .add ({ 0x61, 0x05, 0x00, 0x95, 0x00, 0x09, 0x00, 0x00, 0x80, 0x80, 0x66 });
    const auto p = playBytes (file.bytes);
    ASSERT_TRUE (p.ok) << p.error;
    const std::vector<Write> expected = { { 5, 0, 0x2a, 8 }, { 6, 0, 0x2a, 7 }, { 10, 0, 0x2a, 7 }, { 10, 0, 0x2a, 8 } };
    EXPECT_EQ (p.sink.writes, expected);
}
