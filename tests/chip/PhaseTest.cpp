// Phase generator and LFO: key codes, increments with detune/multiple/vibrato, LFO timing.
#include "ChipTestUtil.h"
#include "FMChip.h"
#include "PhaseGenerator.h"

#include <gtest/gtest.h>

using namespace chiptest;
using fmchip::keyCodeOf;
using fmchip::phaseIncrementOf;

TEST(PhaseKeyCode, FromBlockAndTopFnumBits)
{
    struct Case
    {
        uint32_t fnum, block, keyCode;
    };
    const Case cases[] = {
        {0x000, 0, 0},  {0x37F, 0, 0},  {0x380, 0, 1},  {0x3FF, 2, 9},
        {0x400, 0, 2},  {0x47F, 1, 6},  {0x480, 0, 3},  {0x7FF, 7, 31},
        {1083, 4, 18},  {1288, 3, 15},  {0x380 | 0x7F, 5, 21},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyCodeOf(c.fnum, c.block), c.keyCode) << c.fnum << " " << c.block;
}

TEST(PhaseIncrement, MultipleAndDetune)
{
    // Block 4, F-number 1083: base (1083 << 4) >> 1 = 8664, key code 18.
    EXPECT_EQ(phaseIncrementOf(1083, 4, 0, 0, 0, 1), 8664u);
    EXPECT_EQ(phaseIncrementOf(1083, 4, 0, 0, 0, 0), 4332u);  // MUL 0 is half of MUL 1
    EXPECT_EQ(phaseIncrementOf(1083, 4, 0, 0, 0, 3), 3 * 8664u);
    EXPECT_EQ(phaseIncrementOf(1083, 4, 0, 0, 4, 1), 8664u);  // DT 4 is -0
    EXPECT_EQ(phaseIncrementOf(1083, 4, 0, 0, 1, 1), 8664u + 3);
    EXPECT_EQ(phaseIncrementOf(1083, 4, 0, 0, 3, 1), 8664u + 9);
    EXPECT_EQ(phaseIncrementOf(1083, 4, 0, 0, 7, 1), 8664u - 9);
    EXPECT_EQ(phaseIncrementOf(1083, 4, 0, 0, 6, 2), 2 * (8664u - 6));
    // The result keeps 20 bits.
    EXPECT_EQ(phaseIncrementOf(2047, 7, 0, 0, 0, 15), (131008u * 15) & 0xFFFFFu);
}

TEST(PhaseIncrement, SeventeenBitWraps)
{
    // Vibrato pushing F-number 2047 to 2100 at block 7 gives 134400, which wraps to 3328.
    EXPECT_EQ(phaseIncrementOf(2047, 7, 7, 18, 0, 1), 3328u);
    // F-number 0 with a negative detune wraps to just below 2^17.
    EXPECT_EQ(phaseIncrementOf(0, 1, 0, 0, 7, 1), 131072u - 2);
    EXPECT_EQ(phaseIncrementOf(0, 7, 0, 0, 5, 1), 131072u - 8);
    EXPECT_EQ(phaseIncrementOf(0, 0, 0, 0, 6, 1), 131072u - 1);
}

TEST(PhaseIncrement, VibratoDepth)
{
    // PMS 7, F-number 1024 (block 1 keeps the F-number as the increment): +47 at the peak, -48 at the trough.
    EXPECT_EQ(phaseIncrementOf(1024, 1, 7, 32, 0, 1), 1024u + 47);
    EXPECT_EQ(phaseIncrementOf(1024, 1, 7, -32, 0, 1), 1024u - 48);
    EXPECT_EQ(phaseIncrementOf(1024, 1, 1, 32, 0, 1), 1024u + 2);
    EXPECT_EQ(phaseIncrementOf(1024, 1, 0, 32, 0, 1), 1024u);
}

TEST(PhaseIncrement, VibratoMovesDetuneKeyCodeButNotRateKeyCode)
{
    FMChip chip;
    chip.reset(48000.0);
    chip.write(0, 0x22, 0x0F);  // LFO on, fastest
    chip.write(0, 0xB4, 0xC7);  // PMS 7
    chip.write(0, 0x30, 0x31);  // DT 3, MUL 1
    setFrequency(chip, 0, 4, 0x3F0);  // key code 17; the vibrato peak crosses into 0x400 (18)
    clockN(chip, 5 * 32);
    ASSERT_EQ(chip.state().lfoStep, 32u);
    EXPECT_EQ(channel(chip, 0).keyCode, 17u);
    const uint32_t f = 0x3F0 + ((3031 * 32 * 0x3F0) >> 21);
    ASSERT_GE(f, 0x400u);
    EXPECT_EQ(fmchip::phaseIncrement(chip.state(), 0, 0), ((f << 4) >> 1) + 9u);  // DT 3 at key code 18
    EXPECT_EQ(fmchip::rateKeyCode(chip.state(), 0, 0), 17u);
}

TEST(PhaseIncrement, NoVibratoWithoutPmsOrLfo)
{
    FMChip chip;
    chip.reset(48000.0);
    chip.write(0, 0x22, 0x0F);
    chip.write(0, 0x30, 0x01);
    setFrequency(chip, 0, 4, 1083);
    clockN(chip, 5 * 20);
    ASSERT_NE(chip.state().lfoStep, 0u);
    EXPECT_EQ(fmchip::phaseIncrement(chip.state(), 0, 0), 8664u);  // PMS 0
    chip.write(0, 0xB4, 0xC7);
    EXPECT_NE(fmchip::phaseIncrement(chip.state(), 0, 0), 8664u);
    chip.write(0, 0x22, 0x07);  // LFO off
    EXPECT_EQ(fmchip::phaseIncrement(chip.state(), 0, 0), 8664u);
}

TEST(PhaseIncrement, ChannelThreePerOperatorFrequencies)
{
    FMChip chip;
    chip.reset(48000.0);
    for (int slot = 0; slot < 4; ++slot)
        writeOp(chip, 2, slot, 0x30, 0x01);
    setFrequency(chip, 2, 2, 1000);  // operator 4, and all four while the mode is off
    chip.write(0, 0xAC, 1 * 8);      // $A8/$AC: operator 3
    chip.write(0, 0xA8, 100);
    chip.write(0, 0xAD, 2 * 8);      // $A9/$AD: operator 1
    chip.write(0, 0xA9, 200);
    chip.write(0, 0xAE, 3 * 8 + 1);  // $AA/$AE: operator 2
    chip.write(0, 0xAA, 44);
    const auto inc = [&](int slot) { return fmchip::phaseIncrement(chip.state(), 2, slot); };
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(inc(slot), 2000u) << slot;

    chip.write(0, 0x27, 0x40);
    EXPECT_EQ(inc(0), 400u);
    EXPECT_EQ(inc(1), 300u * 4);
    EXPECT_EQ(inc(2), 100u);
    EXPECT_EQ(inc(3), 2000u);
    EXPECT_EQ(fmchip::rateKeyCode(chip.state(), 2, 1), keyCodeOf(300, 3));
    EXPECT_EQ(fmchip::rateKeyCode(chip.state(), 2, 3), channel(chip, 2).keyCode);
    // Other channels never use the extra frequencies.
    setFrequency(chip, 1, 2, 1000);
    writeOp(chip, 1, 0, 0x30, 0x01);
    EXPECT_EQ(fmchip::phaseIncrement(chip.state(), 1, 0), 2000u);

    chip.write(0, 0x27, 0x80);  // either non-zero mode value
    EXPECT_EQ(inc(0), 400u);
}

TEST(PhaseLfo, StepTimingAndShape)
{
    for (const auto& [rate, period] : {std::pair{7, 5}, std::pair{0, 108}, std::pair{5, 44}})
    {
        FMChip chip;
        chip.reset(48000.0);
        chip.write(0, 0x22, 0x08 | rate);
        clockN(chip, period - 1);
        EXPECT_EQ(chip.state().lfoStep, 0u) << rate;
        chip.clock();
        EXPECT_EQ(chip.state().lfoStep, 1u) << rate;
        clockN(chip, period * 127);
        EXPECT_EQ(chip.state().lfoStep, 0u) << rate;  // 128 steps per cycle
    }

    // At-least comparison: a counter beyond a new, shorter period steps at once.
    FMChip chip;
    chip.reset(48000.0);
    chip.write(0, 0x22, 0x08);
    clockN(chip, 50);
    chip.write(0, 0x22, 0x0F);
    chip.clock();
    EXPECT_EQ(chip.state().lfoStep, 1u);
    EXPECT_EQ(chip.state().lfoCounter, 0u);
}

TEST(PhaseLfo, TremoloAndVibratoTriangles)
{
    struct Case
    {
        uint32_t step, am;
        int32_t pm;
    };
    const Case cases[] = {
        {0, 126, 0},  {1, 124, 1},  {31, 64, 31}, {32, 62, 32},  {63, 0, 1},
        {64, 0, 0},   {65, 2, -1},  {95, 62, -31}, {96, 64, -32}, {127, 126, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(fmchip::tremoloValue(1, c.step), c.am) << c.step;
        EXPECT_EQ(fmchip::tremoloValue(0, c.step), 0u) << c.step;
        EXPECT_EQ(fmchip::vibratoOffset(c.step), c.pm) << c.step;
    }
}
