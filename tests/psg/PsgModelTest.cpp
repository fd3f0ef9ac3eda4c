// The PSG model against what the chip is known to do: pitch, attenuation, the noise register,
// the bus protocol, band-limiting, and its balance against the FM chip.
#include "PsgTestUtil.h"

#include "ConsoleMix.h"
#include "FMChip.h"

#include <gtest/gtest.h>

using namespace psgtest;

namespace
{
constexpr double ntscTicks = 3579545.0 / 16.0;
}

TEST(Psg, TonePitchFollowsThePeriodAtEveryHostRate)
{
    struct Case
    {
        uint32_t period;
        double rate;
    };
    const Case cases[] = {
        { 2, 192000.0 }, { 0x0fe, 44100.0 }, { 0x0fe, 22050.0 }, { 0x040, 48000.0 }, { 0x3ff, 96000.0 }, { 0x014, 44100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " at " << c.rate);
        const auto x = renderPsg(toneBytes(1, c.period, 0), c.rate, static_cast<size_t>(c.rate / 2));
        const double expected = ntscTicks / (2.0 * c.period);
        EXPECT_NEAR(zeroCrossingFrequency(x, c.rate), expected, expected * 0.002);
    }
}

TEST(Psg, PeriodsZeroAndOneHoldTheOutputHigh)
{
    for (uint32_t period : { 0u, 1u })
    {
        SCOPED_TRACE(period);
        psg::Psg chip;
        chip.reset(44100.0);
        for (uint8_t b : toneBytes(0, period, 15))
            chip.write(b);
        std::vector<float> x(4410);
        chip.render(x.data(), 100);
        EXPECT_EQ(x[50], 0.0f);
        // Sample playback: each attenuation write is a step that the high-pass lets decay.
        chip.write(0x90);
        chip.render(x.data(), static_cast<int>(x.size()));
        const float peak = *std::max_element(x.begin(), x.end());
        EXPECT_NEAR(peak, psg::Psg::channelScale, 0.02f);
        // Nothing below but the step's band-limited ringing (9 % of it): no square.
        EXPECT_GT(*std::min_element(x.begin(), x.end()), -0.1f * psg::Psg::channelScale);
        EXPECT_LT(x.back(), peak * 0.05f);
    }
    // The header flag of other chips: 0 counts as 1024.
    psg::PsgConfig config;
    config.zeroIsMaxPeriod = true;
    const auto x = renderPsg(toneBytes(0, 0, 0), 44100.0, 22050, 8192, config);
    EXPECT_NEAR(zeroCrossingFrequency(x, 44100.0), ntscTicks / 2048.0, 0.5);
}

TEST(Psg, AttenuationStepsAreTwoDecibels)
{
    const double full = rms(renderPsg(toneBytes(2, 0x100, 0), 44100.0, 8192));
    EXPECT_NEAR(full, psg::Psg::channelScale / 2.0, 0.002);
    for (uint32_t a = 1; a < 15; ++a)
    {
        SCOPED_TRACE(a);
        EXPECT_NEAR(decibels(rms(renderPsg(toneBytes(2, 0x100, a), 44100.0, 8192)) / full), -2.0 * a, 0.02);
    }
    EXPECT_LT(rms(renderPsg(toneBytes(2, 0x100, 15), 44100.0, 8192)), 1e-7);
}

namespace
{
// One noise shift per host sample: clock / 512 = 8000 Hz at a clock of 4096000.
std::vector<uint32_t> noiseOutputs(uint8_t control, size_t shifts)
{
    psg::Psg chip;
    chip.reset(8000.0, 4096000u);
    chip.write(static_cast<uint8_t>(0xe0 | control));
    std::vector<uint32_t> bits;
    float sample = 0.0f;
    for (size_t i = 0; i < shifts; ++i)
    {
        chip.render(&sample, 1);
        bits.push_back(chip.counters().lfsr & 1u);
    }
    return bits;
}
} // namespace

TEST(Psg, WhiteNoiseIsTheSixteenBitSequenceWithTapsZeroAndThree)
{
    // Written out from the description, independently of the model's code.
    std::vector<uint32_t> expected;
    uint32_t r = 0x8000;
    for (int i = 0; i < 600; ++i)
    {
        const uint32_t bit = (r ^ (r >> 3)) & 1u;
        r = (r >> 1) | (bit << 15);
        expected.push_back(r & 1u);
    }
    EXPECT_EQ(noiseOutputs(0x04, 600), expected);
}

TEST(Psg, PeriodicNoiseRepeatsEverySixteenShifts)
{
    const auto bits = noiseOutputs(0x00, 160);
    for (size_t i = 0; i < bits.size(); ++i)
        EXPECT_EQ(bits[i], (i % 16 == 14) ? 1u : 0u) << i;
}

TEST(Psg, EveryNoiseWriteReseedsTheShiftRegister)
{
    psg::Psg chip;
    chip.reset(44100.0);
    chip.write(0xe4);
    std::vector<float> x(100);
    chip.render(x.data(), 100);
    EXPECT_NE(chip.counters().lfsr, 0x8000u);
    chip.write(0xe4); // the same value again
    EXPECT_EQ(chip.counters().lfsr, 0x8000u);
    chip.render(x.data(), 100);
    chip.write(0x05); // a data byte for the latched noise control
    EXPECT_EQ(chip.counters().lfsr, 0x8000u);
    EXPECT_EQ(chip.registers().noise, 5u);
    chip.render(x.data(), 100);
    chip.write(0xf0); // its attenuation does not
    EXPECT_NE(chip.counters().lfsr, 0x8000u);
}

TEST(Psg, BusBytesReachTheirRegisters)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t period[3];
        uint32_t attenuation[4];
        uint32_t noise;
    };
    const Case cases[] = {
        { "nothing latched: data ignored", { 0x3f, 0x01 }, { 0, 0, 0 }, { 15, 15, 15, 15 }, 0 },
        { "latch and data", { 0x8e, 0x0f }, { 0x0fe, 0, 0 }, { 15, 15, 15, 15 }, 0 },
        { "latch keeps the upper bits", { 0xaf, 0x3f, 0xa1 }, { 0, 0x3f1, 0 }, { 15, 15, 15, 15 }, 0 },
        { "data again replaces the upper bits", { 0xc2, 0x3f, 0x01 }, { 0, 0, 0x012 }, { 15, 15, 15, 15 }, 0 },
        { "data after an attenuation latch", { 0xb7, 0x03 }, { 0, 0, 0 }, { 15, 3, 15, 15 }, 0 },
        { "noise attenuation and control", { 0xf2, 0xe7, 0x7a }, { 0, 0, 0 }, { 15, 15, 15, 2 }, 2 },
        { "a tone latch after an attenuation latch", { 0x90, 0x85, 0x21 }, { 0x215, 0, 0 }, { 0, 15, 15, 15 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        psg::Psg chip;
        chip.reset(44100.0);
        for (uint8_t b : c.bytes)
            chip.write(b);
        const auto& r = chip.registers();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.period[i], c.period[i]) << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.attenuation[i], c.attenuation[i]) << i;
        EXPECT_EQ(r.noise, c.noise);
    }
}

TEST(Psg, BadSettingsFallBackToTheConsolesChip)
{
    struct Case
    {
        double rate;
        uint32_t clock, feedback, width;
    };
    const Case cases[] = {
        { 0.0, 0, 0, 0 }, { -1.0, 1, 0x10000, 17 }, { 1e12, 0xffffffffu, 0x0009, 0 }, { NAN, 3579545, 0x0100, 8 },
    };
    for (const auto& c : cases)
    {
        psg::PsgConfig config;
        config.clock = c.clock;
        config.noise = { c.feedback, c.width };
        psg::Psg chip;
        chip.reset(c.rate, config);
        EXPECT_EQ(chip.config().clock, psg::PsgConfig::ntscClock);
        EXPECT_EQ(chip.config().noise.feedback, 0x0009u);
        EXPECT_EQ(chip.config().noise.width, 16u);
        for (int b : { 0xe4, 0xf0, 0x80, 0x90 })
            chip.write(static_cast<uint8_t>(b));
        std::vector<float> x(1000);
        chip.render(x.data(), 1000);
        EXPECT_TRUE(std::isfinite(x.back()));
    }
}

// The figures in BandLimitedSteps.h: a 5.6 kHz and an 880 Hz square at 44.1 kHz, with every
// alias at least 50 and 60 dB below the tone (a sampled square: 14 and 29 dB).
TEST(Psg, AliasesStayFarBelowTheTone)
{
    struct Case
    {
        uint32_t period;
        double rate, atLeast;
    };
    const Case cases[] = { { 20, 44100.0, 50.0 }, { 127, 44100.0, 60.0 }, { 20, 22050.0, 50.0 }, { 5, 96000.0, 50.0 } };
    for (const auto& c : cases)
    {
        const double f0 = ntscTicks / (2.0 * c.period);
        const double below = aliasingBelowTone(renderPsg(toneBytes(0, c.period, 0), c.rate, 65536), c.rate, f0);
        std::printf("aliasing of a %.0f Hz square at %.0f Hz: %.1f dB below the tone\n", f0, c.rate, below);
        EXPECT_GE(below, c.atLeast) << f0 << " Hz at " << c.rate;
    }
}

// A full-volume square 6.7 dB rms below the FM chip's full-level sine, as psg/ConsoleMix.h says.
TEST(Psg, ConsoleMixPutsASquareSixPointSevenDecibelsBelowAnFmSine)
{
    FMChip fm;
    fm.reset(44100.0);
    fm.write(0, 0xb0, 7);    // algorithm 7: four carriers
    fm.write(0, 0xb4, 0xc0); // both sides
    constexpr int offsets[4] = { 0, 8, 4, 12 };
    for (int slot = 0; slot < 4; ++slot)
    {
        fm.write(0, 0x30 + offsets[slot], 1);
        fm.write(0, 0x40 + offsets[slot], slot == 3 ? 0 : 127); // only operator 4 sounds, at TL 0
        fm.write(0, 0x50 + offsets[slot], 31);
        fm.write(0, 0x80 + offsets[slot], 0x0f);
    }
    fm.write(0, 0xa4, 0x22);
    fm.write(0, 0xa0, 0x6a);
    fm.write(0, 0x28, 0x80);
    std::vector<float> left(44100), right(44100);
    fm.render(left.data(), right.data(), 4410);
    fm.render(left.data(), right.data(), 44100);
    const double sine = rms(left);

    const auto square = renderPsg(toneBytes(0, 0xfe, 0), 44100.0, 44100);
    std::vector<float> mixedLeft(square.size()), mixedRight(square.size());
    psg::addPsgToMix(square.data(), mixedLeft.data(), mixedRight.data(), static_cast<int>(square.size()));
    EXPECT_NEAR(decibels(rms(mixedLeft) / sine), -6.7, 0.05);
    EXPECT_EQ(mixedLeft, mixedRight);
}
