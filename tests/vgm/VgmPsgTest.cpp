// The PSG's way through VGM files: the player hands its bytes on (or counts what it skips), the
// header's PSG fields are read and checked, the writer carries recorded PSG bytes, and
// ChipRenderer mixes the PSG in only when the file has one.
#include "RecordingSink.h"
#include "VgmBytes.h"
#include "VgmPlayer.h"
#include "VgmRenderer.h"
#include "VgmWriter.h"

#include "ConsoleMix.h"
#include "Psg.h"

#include <gtest/gtest.h>

using vgmtest::psgPort;
using vgmtest::RecordingSink;
using vgmtest::VgmBytes;
using Write = vgmtest::TimedWrite;
using Skips = std::vector<std::pair<std::string, uint64_t>>;

TEST (VgmPsg, PsgBytesReachTheSinkAndTheRestIsCounted)
{
    struct Case
    {
        const char* name;
        VgmBytes file;
        std::vector<Write> writes;
        Skips skipped;
    };
    const auto commands = std::initializer_list<int> { 0x50, 0x9f, 0x52, 0x28, 0xf0, 0x71, 0x50, 0x90, 0x4f, 0x33,
                                                       0x30, 0x9f, 0x3f, 0xff, 0x66 };
    const Case cases[] = {
        { "a console file", VgmBytes().set32 (0x0c, 3579545).add (commands),
          { { 0, psgPort, 0, 0x9f }, { 0, 0, 0x28, 0xf0 }, { 2, psgPort, 0, 0x90 } },
          { { "Game Gear stereo", 1 }, { "Game Gear stereo (second chip)", 1 }, { "SN76489 (second chip)", 1 } } },
        { "two PSGs: the first plays", VgmBytes().set32 (0x0c, 0x40000000 | 3579545).add ({ 0x50, 0x9f, 0x30, 0x9f, 0x66 }),
          { { 0, psgPort, 0, 0x9f } },
          { { "SN76489 (second chip)", 1 } } },
        { "only a PSG, PAL", VgmBytes (0x171, 0x100, 0).set32 (0x0c, 3546893).add ({ 0x50, 0x9f, 0x66 }),
          { { 0, psgPort, 0, 0x9f } },
          {} },
        { "a T6W28", VgmBytes (0x171, 0x100, 0).set32 (0x0c, 0x80000000 | 3579545).add ({ 0x50, 0x9f, 0x50, 0x80, 0x66 }),
          {},
          { { "T6W28", 2 } } },
        { "no PSG clock", VgmBytes().add ({ 0x50, 0x9f, 0x66 }), {}, { { "SN76489", 1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingSink sink;
        vgm::PlayResult result;
        std::string error;
        ASSERT_TRUE (vgm::play (c.file.bytes, sink, {}, result, error)) << error;
        EXPECT_EQ (sink.writes, c.writes);
        EXPECT_EQ (result.skipped, c.skipped);
    }
}

TEST (VgmPsg, HeaderFieldsReadAsTheConsolesChipUnlessValid)
{
    struct Case
    {
        const char* name;
        uint32_t version, clock, shape; // shape: the word at 0x28 (feedback, width, flags)
        uint32_t psgClock, feedback, width, flags;
    };
    const Case cases[] = {
        { "the console's", 0x171, 3579545, 0x00100009, 3579545, 0x0009, 16, 0 },
        { "another family member", 0x171, 4000000, 0x050f0003, 4000000, 0x0003, 15, 5 },
        { "fields left zero", 0x171, 3579545, 0, 3579545, 0x0009, 16, 0 },
        { "a width past 16", 0x171, 3579545, 0x00110009, 3579545, 0x0009, 16, 0 },
        { "feedback outside the width", 0x171, 3579545, 0x00080100, 3579545, 0x0009, 16, 0 },
        { "flags before 1.51", 0x150, 3579545, 0x01100009, 3579545, 0x0009, 16, 0 },
        { "flags from 1.51", 0x151, 3579545, 0x01100009, 3579545, 0x0009, 16, 1 },
        { "shape before 1.10", 0x101, 3579545, 0x000f0003, 3579545, 0x0009, 16, 0 },
        { "the T6W28 bit", 0x171, 0x80000000u | 3579545, 0, 3579545, 0x0009, 16, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = VgmBytes (c.version, c.version >= 0x150 ? 0x100 : 0x40, 0).set32 (0x0c, c.clock).set32 (0x28, c.shape);
        file.add ({ 0x66 });
        vgm::Header header;
        std::string error;
        ASSERT_TRUE (vgm::readHeader (file.bytes, header, error)) << error;
        EXPECT_EQ (header.psgClock, c.psgClock);
        EXPECT_EQ (header.psgFeedback, c.feedback);
        EXPECT_EQ (header.psgWidth, c.width);
        EXPECT_EQ (header.psgFlags, c.flags);
        EXPECT_EQ (header.playsPsg(), (c.clock & 0x80000000u) == 0);
    }
}

TEST (VgmPsg, RecordedPsgBytesRoundTripAtTheirSamples)
{
    const uint32_t rate = 48000;
    const std::vector<vgm::RecordedWrite> writes = {
        { 0, 0, 0x28, 0x00, 0 },        { 0, 0, 0, 0x8e, vgm::psgWrite },      { 0, 0, 0, 0x0f, vgm::psgWrite },
        { 480, 0, 0, 0x90, vgm::psgWrite }, { 481, 1, 0x2a, 0x80, 0 },        { 96000, 0, 0, 0xe4, vgm::psgWrite },
        { 96001, 0, 0, 0x9f, vgm::psgWrite },
    };
    const auto bytes = vgm::makeVgm (writes, rate, 144000, { "t", "p" });
    EXPECT_EQ (vgmtest::get32 (bytes, 0x08), 0x151u);
    EXPECT_EQ (vgmtest::get32 (bytes, 0x0c), 3579545u);
    EXPECT_EQ (vgmtest::get32 (bytes, 0x28), 0x00100009u); // feedback 0x0009, width 16, flags 0
    EXPECT_EQ (vgmtest::get32 (bytes, 0x2c), 7670453u);

    RecordingSink sink;
    vgm::PlayResult result;
    std::string error;
    ASSERT_TRUE (vgm::play (bytes, sink, {}, result, error)) << error;
    EXPECT_TRUE (result.skipped.empty());
    ASSERT_EQ (sink.writes.size(), writes.size());
    for (size_t i = 0; i < writes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const bool psg = (writes[i].flags & vgm::psgWrite) != 0;
        EXPECT_EQ (sink.writes[i].port, psg ? psgPort : writes[i].port);
        EXPECT_EQ (sink.writes[i].value, writes[i].value);
        EXPECT_EQ (sink.writes[i].time, vgm::toVgmTime (writes[i].sample, rate));
    }
}

// The renderer's output is the FM chip's plus the PSG's through the console mix, and exactly the
// FM chip's when the file has no PSG.
TEST (VgmPsg, RendererAddsThePsgThroughTheConsoleMix)
{
    auto withPsg = [] (uint32_t psgClock)
    {
        return VgmBytes()
            .set32 (0x0c, psgClock)
            .add ({ 0x52, 0xb4, 0xc0, 0x52, 0x4c, 0x00, 0x52, 0x5c, 0x1f, 0x52, 0xa4, 0x22, 0x52, 0xa0, 0x69,
                    0x52, 0x28, 0xf0, 0x50, 0x8e, 0x50, 0x0f, 0x50, 0x92, 0x61, 0x44, 0xac, 0x66 });
    };
    auto render = [] (const VgmBytes& file)
    {
        std::vector<float> left, right;
        vgm::ChipRenderer renderer (48000, true, [&] (const float* l, const float* r, size_t n)
        {
            left.insert (left.end(), l, l + n);
            right.insert (right.end(), r, r + n);
            return true;
        });
        vgm::PlayResult result;
        std::string error;
        EXPECT_TRUE (vgm::play (file.bytes, renderer, {}, result, error)) << error;
        return std::pair { left, right };
    };
    const auto [fmLeft, fmRight] = render (withPsg (0));
    const auto [bothLeft, bothRight] = render (withPsg (3579545));
    ASSERT_EQ (fmLeft.size(), 48000u);
    ASSERT_EQ (bothLeft.size(), fmLeft.size());

    psg::Psg chip;
    chip.reset (48000.0);
    for (int b : { 0x8e, 0x0f, 0x92 })
        chip.write (static_cast<uint8_t> (b));
    std::vector<float> alone (fmLeft.size());
    chip.render (alone.data(), static_cast<int> (alone.size()));
    for (size_t i = 0; i < alone.size(); ++i)
    {
        EXPECT_EQ (bothLeft[i], fmLeft[i] + alone[i] * psg::psgMixGain) << i;
        EXPECT_EQ (bothRight[i], fmRight[i] + alone[i] * psg::psgMixGain) << i;
        if (bothLeft[i] != fmLeft[i] + alone[i] * psg::psgMixGain)
            break;
    }
}

// Through the HQ filter the FM chip comes out later; the PSG waits as long, so a PSG-only file's
// HQ output is its linear output moved by the reported delay, sample for sample.
TEST (VgmPsg, ThePsgWaitsForTheHqFilter)
{
    const auto file = VgmBytes (0x171, 0x100, 0)
                          .set32 (0x0c, 3579545)
                          .add ({ 0x50, 0x8e, 0x50, 0x0f, 0x50, 0x90, 0x61, 0x44, 0xac, 0x66 });
    auto render = [&] (bool hq, int& latency)
    {
        std::vector<float> left;
        vgm::ChipRenderer renderer (48000, true, [&] (const float* l, const float*, size_t n)
        {
            left.insert (left.end(), l, l + n);
            return true;
        });
        EXPECT_TRUE (renderer.setHqResampling (hq));
        latency = renderer.latencySamples();
        vgm::PlayResult result;
        std::string error;
        EXPECT_TRUE (vgm::play (file.bytes, renderer, {}, result, error)) << error;
        return left;
    };
    int linearLatency = -1, hqLatency = -1;
    const auto linear = render (false, linearLatency);
    const auto hq = render (true, hqLatency);
    ASSERT_EQ (linearLatency, 0);
    ASSERT_GT (hqLatency, 0);
    ASSERT_EQ (hq.size(), linear.size());
    for (size_t i = 0; i < static_cast<size_t> (hqLatency); ++i)
        ASSERT_EQ (hq[i], 0.0f) << i;
    for (size_t i = static_cast<size_t> (hqLatency); i < hq.size(); ++i)
        ASSERT_EQ (hq[i], linear[i - static_cast<size_t> (hqLatency)]) << i;
}
