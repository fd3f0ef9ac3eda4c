// The high-quality rate conversion, measured on what the chip itself plays: how far down the
// images of a partial lie, how flat the band is, the delay it reports, and that any host rate
// and any block size play the same samples without allocating.
#include "AllocationCounter.h"
#include "ChipResampler.h"
#include "ChipTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

using namespace chiptest;

namespace
{

// A sine on channel 1, keyed on: algorithm 7, operator 4 alone at full level, its frequency set
// by MUL, block and F-number.
void sineVoice(FMChip& chip, int mul, int block, int fnum)
{
    writeChannelReg(chip, 0, 0xB0, 0x07);
    for (int slot = 0; slot < 4; ++slot)
    {
        writeOp(chip, 0, slot, 0x30, mul);
        writeOp(chip, 0, slot, 0x40, slot == 3 ? 0 : 127);
        writeOp(chip, 0, slot, 0x50, 0x1F);
    }
    setFrequency(chip, 0, block, fnum);
    keyOn(chip, 0);
}

// The frequency the chip plays for those registers: the phase step is (F-number << block) / 2
// times MUL, in a 20-bit phase, at the chip's rate.
double chipFrequency(int mul, int block, int fnum)
{
    return fnum * std::ldexp(1.0, block - 1) * mul * FMChip::chipRate / 1048576.0;
}

struct Tone
{
    int mul, block, fnum;
};
constexpr Tone tone1k{1, 5, 1230};   // 999.8 Hz
constexpr Tone tone10k{2, 7, 1538};  // 10000.7 Hz
constexpr Tone tone18k{4, 7, 1384};  // 17999.6 Hz

constexpr int analysisLength = 32768;
constexpr int settle = 4096; // past the key-on and the filter's start

// The left channel of the chip playing `tone`, converted to `rate` with HQ or linearly.
std::vector<float> play(const Tone& tone, double rate, bool hq)
{
    FMChip chip;
    chip.reset(rate);
    ChipResampler resampler;
    EXPECT_TRUE(resampler.prepare(rate));
    sineVoice(chip, tone.mul, tone.block, tone.fnum);
    std::vector<float> left(settle + analysisLength), right(left.size());
    if (hq)
        resampler.render(chip, left.data(), right.data(), static_cast<int>(left.size()));
    else
        chip.render(left.data(), right.data(), static_cast<int>(left.size()));
    return {left.begin() + settle, left.end()};
}

// Level in dB (relative to full scale sine power) of what lies within a few bins of `frequency`,
// under a four-term Blackman-Harris window, whose side lobes lie 92 dB down.
double levelDb(const std::vector<float>& x, double rate, double frequency)
{
    const auto n = static_cast<double>(x.size());
    const double binWidth = rate / n;
    const double centre = frequency / binWidth;
    double power = 0.0;
    for (int bin = static_cast<int>(std::floor(centre)) - 5; bin <= static_cast<int>(std::ceil(centre)) + 5; ++bin)
    {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * std::numbers::pi * bin / n;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / n;
            const double window = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
            const double v = x[i] * window;
            re += v * std::cos(w * static_cast<double>(i));
            im -= v * std::sin(w * static_cast<double>(i));
        }
        power += re * re + im * im;
    }
    return 10.0 * std::log10(power + 1e-30);
}

// Where the chip's image of a partial at f lands after conversion to rate: the chip's sample
// rate mirrors f to chipRate - f, which the host rate folds back below its half.
double imageFrequency(double f, double rate)
{
    return std::abs(rate - (FMChip::chipRate - f));
}

class HqFigures : public ::testing::TestWithParam<double>
{
};

TEST_P(HqFigures, ImageOfTenKilohertzIsEightyDecibelsDown)
{
    const double rate = GetParam();
    const double f = chipFrequency(tone10k.mul, tone10k.block, tone10k.fnum);
    const double image = imageFrequency(f, rate);
    const auto hq = play(tone10k, rate, true);
    const double below = levelDb(hq, rate, f) - levelDb(hq, rate, image);
    const auto linear = play(tone10k, rate, false);
    const double linearBelow = levelDb(linear, rate, f) - levelDb(linear, rate, image);
    std::printf("%.0f Hz: image of %.0f Hz at %.0f Hz: HQ %.1f dB down, linear %.1f dB down\n", rate, f, image,
                below, linearBelow);
    EXPECT_GE(below, 80.0);
}

TEST_P(HqFigures, FlatToEighteenKilohertz)
{
    const double rate = GetParam();
    const double f1 = chipFrequency(tone1k.mul, tone1k.block, tone1k.fnum);
    const double f18 = chipFrequency(tone18k.mul, tone18k.block, tone18k.fnum);
    const double hq = levelDb(play(tone18k, rate, true), rate, f18) - levelDb(play(tone1k, rate, true), rate, f1);
    const double linear = levelDb(play(tone18k, rate, false), rate, f18) - levelDb(play(tone1k, rate, false), rate, f1);
    std::printf("%.0f Hz: 18 kHz against 1 kHz: HQ %+.2f dB, linear %+.2f dB\n", rate, hq, linear);
    EXPECT_LE(std::abs(hq), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Rates, HqFigures, ::testing::Values(44100.0, 48000.0));

// Where a rising step first reaches half its height, between samples.
double halfwayPoint(const std::vector<float>& x, float low, float high)
{
    const float half = (low + high) / 2;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < half && x[i] >= half)
            return static_cast<double>(i - 1) + (half - x[i - 1]) / (x[i] - x[i - 1]);
    return -1.0;
}

// The delay reported is the one heard: a step of the DAC written at the same host sample
// reaches half height latencySamples() later on the HQ path than on the linear one. (Both paths
// are symmetric around a chip sample, so the halfway point is where the step lies.) Each path
// puts a write on a whole chip sample, so one write may differ by up to one chip sample from
// the delay, which is the average; the reported delay is rounded, and the linear path's step,
// which rises within one host sample, is found to half a sample. A write before the first
// output is heard as late as any.
TEST(ChipResampler, ReportsItsDelay)
{
    for (const double rate : {22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0})
    for (const int lead : {0, 1000})
    {
        constexpr int length = 4096;
        std::vector<float> out[2];
        int latency = 0;
        for (const bool hq : {false, true})
        {
            FMChip chip;
            chip.reset(rate);
            ChipResampler resampler;
            ASSERT_TRUE(resampler.prepare(rate));
            latency = resampler.latencySamples();
            chip.write(0, 0x2B, 0x80); // channel 6 plays the DAC, at its centre: silence
            chip.write(0, 0x2A, 0x80);
            std::vector<float> left(length), right(length);
            const auto render = [&](int from, int count) {
                if (hq)
                    resampler.render(chip, left.data() + from, right.data() + from, count);
                else
                    chip.render(left.data() + from, right.data() + from, count);
            };
            render(0, lead);
            chip.write(0, 0x2A, 0xFF);
            render(lead, length - lead);
            out[hq ? 1 : 0] = left;
        }
        const float high = out[0].back();
        const double measured = halfwayPoint(out[1], 0.0f, high) - halfwayPoint(out[0], 0.0f, high);
        std::printf("%.0f Hz, step at %d: reported %d samples, measured %.2f\n", rate, lead, latency, measured);
        EXPECT_NEAR(measured, latency, 1.0 + rate / FMChip::chipRate) << rate << " Hz, step at " << lead;
    }
}

// Every host rate the instrument takes and any block size: the same samples as one long render,
// and no allocation once prepared.
TEST(ChipResampler, AnyRateAnyBlockSameSamplesNoAllocation)
{
    constexpr int length = 12000;
    for (const double rate : {22050.0, 32000.0, 44100.0, 48000.0, 53267.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        std::vector<float> wholeLeft(length), wholeRight(length);
        {
            FMChip chip;
            chip.reset(rate);
            ChipResampler resampler;
            ASSERT_TRUE(resampler.prepare(rate));
            sineVoice(chip, 3, 4, 900);
            resampler.render(chip, wholeLeft.data(), wholeRight.data(), length);
        }
        for (const int block : {1, 7, 64, 257, 511, 4096})
        {
            FMChip chip;
            chip.reset(rate);
            ChipResampler resampler;
            ASSERT_TRUE(resampler.prepare(rate));
            sineVoice(chip, 3, 4, 900);
            std::vector<float> left(length), right(length);
            size_t allocations = 0;
            {
                alloccount::ScopedAllocationCount count;
                for (int done = 0; done < length; done += block)
                    resampler.render(chip, left.data() + done, right.data() + done, std::min(block, length - done));
                allocations = count.count();
            }
            EXPECT_EQ(allocations, 0u) << rate << " Hz, blocks of " << block;
            EXPECT_EQ(left, wholeLeft) << rate << " Hz, blocks of " << block;
            EXPECT_EQ(right, wholeRight) << rate << " Hz, blocks of " << block;
        }
    }
}

// The filter's ratio is one of small whole numbers, so the chip runs a hair off its own rate:
// at the rates hosts use, well under a hundredth of a cent; at an odd rate next to a simple
// fraction of the chip's, where no ratio the library takes comes closer, under a cent. Every
// rate from the lowest to the highest gets a filter, and plays.
TEST(ChipResampler, EveryRateGetsAFilterAndTheChipsPitch)
{
    const auto centsOff = [](const ChipResampler& r) {
        return std::abs(1200.0 * std::log2(r.chipClockRate() / FMChip::chipRate));
    };
    struct Case
    {
        double rate, cents;
    };
    for (const Case c : {Case{ChipResampler::minHostRate, 0.005}, {11025.0, 0.005}, {16000.0, 0.005},
                         {22050.0, 0.005}, {24000.0, 0.005}, {32000.0, 0.005}, {37800.0, 0.005},
                         {44056.0, 0.005}, {44100.0, 0.005}, {47250.0, 0.005}, {48000.0, 0.005},
                         {50000.0, 0.005}, {53267.0, 0.0}, {64000.0, 0.005}, {88200.0, 0.005},
                         {96000.0, 0.005}, {176400.0, 0.005}, {192000.0, 0.005}, {352800.0, 0.015},
                         {384000.0, 0.005}, {705600.0, 0.015}, {ChipResampler::maxHostRate, 0.005},
                         {47999.5, 0.005}, {26627.0, 1.0}, {159721.0, 1.0}})
    {
        ChipResampler resampler;
        ASSERT_TRUE(resampler.prepare(c.rate)) << c.rate;
        EXPECT_LE(centsOff(resampler), c.cents) << c.rate;
        EXPECT_GT(resampler.latencySamples(), 0) << c.rate;
        FMChip chip;
        chip.reset(c.rate);
        sineVoice(chip, 1, 4, 1000);
        std::vector<float> left(3000), right(left.size());
        for (int done = 0; done < 3000; done += 1000)
            resampler.render(chip, left.data() + done, right.data() + done, 1000);
        EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.1f) << c.rate;
    }
    ChipResampler resampler;
    for (double rate = 22050.0; rate <= 192000.0; rate += 997.0)
    {
        ASSERT_TRUE(resampler.prepare(rate)) << rate;
        EXPECT_LE(centsOff(resampler), 1.0) << rate;
    }
}

// A rate it cannot serve leaves it unprepared, writing nothing; reset() starts from silence.
TEST(ChipResampler, RefusesImpossibleRatesAndResetsToSilence)
{
    ChipResampler resampler;
    for (const double rate : {0.0, -48000.0, 1.0, 1e9, std::nan("")})
    {
        EXPECT_FALSE(resampler.prepare(rate)) << rate;
        EXPECT_FALSE(resampler.isPrepared());
    }
    FMChip chip;
    float left[4] = {1, 1, 1, 1}, right[4] = {1, 1, 1, 1};
    resampler.render(chip, left, right, 4);
    EXPECT_EQ(left[0], 1.0f);

    ASSERT_TRUE(resampler.prepare(48000.0));
    sineVoice(chip, 1, 4, 1000);
    std::vector<float> l(2000), r(2000);
    resampler.render(chip, l.data(), r.data(), 2000);
    resampler.reset();
    chip.reset(48000.0);
    resampler.render(chip, l.data(), r.data(), 2000);
    for (const float v : l)
        EXPECT_EQ(v, 0.0f);
}

} // namespace
