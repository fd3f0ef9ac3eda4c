// Envelope generator: rates, increments, attack curve, decay/sustain/release rules, SSG-EG.
#include "ChipTestUtil.h"
#include "EnvelopeGenerator.h"
#include "PhaseGenerator.h"
#include "FMChip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace chiptest;
using fmchip::effectiveRate;
using fmchip::envelopeIncrement;
using fmchip::envelopeOutput;
using fmchip::operatorAttenuation;
using fmchip::stepEnvelope;

TEST(EnvelopeRates, IncrementByRateAndCounter)
{
    struct Case
    {
        uint32_t rate, counter, inc;
    };
    const Case cases[] = {
        {63, 1, 8}, {60, 6, 8},              // top rates always 8
        {59, 1, 4}, {59, 0, 0}, {56, 3, 4},  // shifted by 2
        {55, 4, 2}, {54, 4, 0}, {52, 1, 2},  // shifted by 1
        {51, 4, 1}, {48, 2, 0}, {48, 3, 1},  // shifted by 0
        {47, 2, 1}, {44, 2, 0}, {44, 1, 1},  // every tick
        {43, 1, 0}, {43, 2, 1}, {43, 8, 1},  // every 2nd tick
        {40, 4, 0}, {41, 6, 1},
        {2, 2048, 1}, {3, 2048, 1}, {2, 1024, 0}, {2, 4094, 0},
        {1, 2048, 0}, {0, 2048, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(envelopeIncrement(c.rate, c.counter), c.inc) << "r " << c.rate << " counter " << c.counter;
}

TEST(EnvelopeRates, StepsPerCounterCycle)
{
    // Over one full cycle of the counter (1..4095) rates 2 and 3 step once. Rates 44..47 look at
    // every tick, so their pattern row alone decides: row 0 steps on odd counts, row 3 on all
    // counts but multiples of 8.
    const auto steps = [](uint32_t rate) {
        int n = 0;
        for (uint32_t c = 1; c < 4096; ++c)
            n += envelopeIncrement(rate, c) != 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(steps(2), 1);
    EXPECT_EQ(steps(3), 1);
    EXPECT_EQ(steps(44), 2048);
    EXPECT_EQ(steps(47), 4095 - 511);
    // r 40 looks at every second tick and steps on half of those.
    EXPECT_EQ(steps(40), 1024);
}

TEST(EnvelopeRates, TickFloorNeverSkipsAStep)
{
    // The chip skips operators whose rate is below the tick floor; none of them could step.
    for (uint32_t counter = 1; counter < 4096; ++counter)
    {
        const uint32_t floor = fmchip::envelopeTickFloor(counter);
        for (uint32_t r = 0; r < floor; ++r)
            ASSERT_EQ(envelopeIncrement(r, counter), 0u) << "r " << r << " counter " << counter;
        EXPECT_LE(floor, 48u);
    }
    EXPECT_EQ(fmchip::envelopeTickFloor(1), 44u);
    EXPECT_EQ(fmchip::envelopeTickFloor(2048), 2u);
}

TEST(EnvelopeRates, EffectiveRateAndKeyScaling)
{
    EXPECT_EQ(effectiveRate(0, 31, 3), 0u);  // rate 0 ignores key scaling
    EXPECT_EQ(effectiveRate(10, 31, 0), 20u + 3);
    EXPECT_EQ(effectiveRate(10, 31, 1), 20u + 7);
    EXPECT_EQ(effectiveRate(10, 31, 2), 20u + 15);
    EXPECT_EQ(effectiveRate(10, 31, 3), 20u + 31 - 0);
    EXPECT_EQ(effectiveRate(30, 31, 3), 63u);
    for (uint32_t kc = 0; kc < 32; ++kc)
        for (uint32_t ks = 0; ks < 4; ++ks)
            EXPECT_GE(effectiveRate(31, kc, ks), 62u);  // AR 31 is always instant
}

namespace
{

FMOperator decayingOperator(uint32_t sl, int32_t level, EnvelopeState state)
{
    FMOperator op;
    op.sl = sl;
    op.level = level;
    op.egState = state;
    op.d1r = 31;
    op.d2r = 0;
    return op;
}

} // namespace

TEST(EnvelopeStep, AttackCurve)
{
    FMOperator op;
    op.egState = EnvelopeState::Attack;
    op.sl = 15;
    // Choose rates whose increment is 1 and 8 at the given counter.
    op.ar = 24;  // r 48: inc 1 at counter 1
    op.level = 1023;
    stepEnvelope(op, 0, 1);
    EXPECT_EQ(op.level, 959);
    op.ar = 30;  // r 60: inc 8
    op.level = 1023;
    stepEnvelope(op, 0, 1);
    EXPECT_EQ(op.level, 511);
    op.level = 3;  // the step shrinks with the level but still reaches 0
    stepEnvelope(op, 0, 1);
    EXPECT_EQ(op.level, 1);
    stepEnvelope(op, 0, 1);
    EXPECT_EQ(op.level, 0);
    EXPECT_EQ(op.egState, EnvelopeState::Attack);
    stepEnvelope(op, 0, 1);
    EXPECT_EQ(op.egState, EnvelopeState::Decay);
}

TEST(EnvelopeStep, AttackRateLimits)
{
    FMOperator op;
    op.egState = EnvelopeState::Attack;
    op.level = 1023;
    op.ar = 0;
    for (uint32_t c = 1; c < 4096; ++c)
        stepEnvelope(op, 31, c);
    EXPECT_EQ(op.level, 1023);  // AR 0 never moves
    EXPECT_EQ(op.egState, EnvelopeState::Attack);
    op.ar = 31;
    stepEnvelope(op, 0, 5);
    EXPECT_EQ(op.level, 0);
}

TEST(EnvelopeStep, SustainThreshold)
{
    // SL 15 means 992, not 480.
    FMOperator op = decayingOperator(15, 900, EnvelopeState::Decay);
    stepEnvelope(op, 0, 1);
    EXPECT_EQ(op.egState, EnvelopeState::Decay);
    op.level = 991;
    stepEnvelope(op, 0, 1);
    EXPECT_EQ(op.egState, EnvelopeState::Decay);
    EXPECT_EQ(op.level, 999);  // the switch is tested first, so the level may overshoot by one step
    stepEnvelope(op, 0, 1);
    EXPECT_EQ(op.egState, EnvelopeState::Sustain);
    EXPECT_EQ(op.level, 999);  // D2R 0 takes over

    // SL 0: the very first decay step switches to the second rate.
    FMOperator zero = decayingOperator(0, 0, EnvelopeState::Attack);
    stepEnvelope(zero, 0, 1);
    EXPECT_EQ(zero.egState, EnvelopeState::Sustain);
    EXPECT_EQ(zero.level, 0);

    // SL 5: threshold 160.
    FMOperator five = decayingOperator(5, 159, EnvelopeState::Decay);
    stepEnvelope(five, 0, 1);
    EXPECT_EQ(five.level, 167);
    EXPECT_EQ(five.egState, EnvelopeState::Decay);
}

TEST(EnvelopeStep, DecayAndReleaseLimits)
{
    FMOperator hold = decayingOperator(15, 100, EnvelopeState::Decay);
    hold.d1r = 0;
    for (uint32_t c = 1; c < 4096; ++c)
        stepEnvelope(hold, 31, c);
    EXPECT_EQ(hold.level, 100);  // D1R 0 below the threshold: frozen until key-off

    FMOperator rel = decayingOperator(0, 1020, EnvelopeState::Release);
    rel.rr = 15;
    stepEnvelope(rel, 0, 1);
    EXPECT_EQ(rel.level, 1023);  // stops at the floor

    // RR 0 still releases: rate 1 gives r 2, one step per counter cycle at 2048.
    FMOperator slow = decayingOperator(0, 500, EnvelopeState::Release);
    slow.rr = 0;
    for (uint32_t c = 1; c < 4096; ++c)
        stepEnvelope(slow, 0, c);
    EXPECT_EQ(slow.level, 501);
}

TEST(EnvelopeAttenuation, CombinesLevelTotalLevelAndTremolo)
{
    FMChannel ch;
    FMOperator op;
    op.level = 100;
    op.egState = EnvelopeState::Decay;
    op.tl = 10;
    EXPECT_EQ(operatorAttenuation(op, ch, 126), 180u);
    op.amOn = 1;
    EXPECT_EQ(operatorAttenuation(op, ch, 126), 180u);  // AMS 0: no tremolo
    const uint32_t maxTremolo[4] = {0, 15, 63, 126};
    for (uint32_t ams = 1; ams < 4; ++ams)
    {
        ch.ams = ams;
        EXPECT_EQ(operatorAttenuation(op, ch, 126), 180u + maxTremolo[ams]) << ams;
        EXPECT_EQ(operatorAttenuation(op, ch, 0), 180u);
    }
    op.amOn = 0;
    EXPECT_EQ(operatorAttenuation(op, ch, 126), 180u);

    op.tl = 127;  // adds 1016: any level above 7 hits the limit
    op.level = 7;
    EXPECT_EQ(operatorAttenuation(op, ch, 0), 1023u);
    op.level = 8;
    EXPECT_EQ(operatorAttenuation(op, ch, 0), 1023u);
    op.level = 0;
    EXPECT_EQ(operatorAttenuation(op, ch, 0), 1016u);

    // SSG inversion applies outside the release only.
    op.tl = 0;
    op.ssgInverted = 1;
    op.level = 100;
    EXPECT_EQ(operatorAttenuation(op, ch, 0), 412u);
    op.level = 540;
    EXPECT_EQ(operatorAttenuation(op, ch, 0), 996u);  // (512 - 540) mod 1024
    op.egState = EnvelopeState::Release;
    EXPECT_EQ(operatorAttenuation(op, ch, 0), 540u);
}

namespace
{

// Heard attenuation of channel 1 operator 1 at each envelope step after key-on, for an SSG
// mode with the fastest attack and decay.
std::vector<int> ssgTrace(FMChip& chip, int steps)
{
    std::vector<int> trace;
    for (int i = 0; i < steps; ++i)
    {
        clockN(chip, 3);
        trace.push_back(static_cast<int>(envelopeOutput(op(chip, 0, 0))));
    }
    return trace;
}

// Describes a trace by its segments: F = output falling (attenuation rising), R = rising,
// U = jump up to louder, D = jump down to quieter, = holding. Single-step excursions at the
// turning points are smoothed away with a 3-point median, and short holds are dropped.
std::string describeShape(const std::vector<int>& trace)
{
    std::vector<int> smooth(trace);
    for (size_t i = 1; i + 1 < trace.size(); ++i)
    {
        int a = trace[i - 1], b = trace[i], c = trace[i + 1];
        smooth[i] = std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
    std::string runs;
    std::vector<int> lengths;
    for (size_t i = 1; i < smooth.size(); ++i)
    {
        const int d = smooth[i] - smooth[i - 1];
        const char sym = d >= 256 ? 'D' : d <= -256 ? 'U' : d > 0 ? 'F' : d < 0 ? 'R' : '=';
        if (!runs.empty() && runs.back() == sym)
            ++lengths.back();
        else
        {
            runs.push_back(sym);
            lengths.push_back(1);
        }
    }
    std::string shape;
    for (size_t i = 0; i < runs.size(); ++i)
    {
        if (runs[i] == '=' && lengths[i] < 4)
            continue;
        if (shape.empty() || shape.back() != runs[i])
            shape.push_back(runs[i]);
    }
    return shape;
}

void startSsgNote(FMChip& chip, int mode)
{
    writeOp(chip, 0, 0, 0x90, mode);
    writeOp(chip, 0, 0, 0x50, 0x1F);
    writeOp(chip, 0, 0, 0x60, 0x1F);
    writeOp(chip, 0, 0, 0x70, 0x1F);
    writeOp(chip, 0, 0, 0x80, 0x0F);
    keyOn(chip, 0, 0x1);
}

} // namespace

TEST(EnvelopeSsg, ModesProduceTheirShapes)
{
    struct Case
    {
        int mode;
        const char* shape;
        int firstHeard;  // heard attenuation after the first step: 0 full, 512 low
    };
    const Case cases[] = {
        {0x08, "FUFUFUFUF", 0},  // repeated falls
        {0x09, "F=", 0},       // one fall, then low
        {0x0A, "FRFRF", 0},    // fall-rise triangle
        {0x0B, "FU=", 0},      // one fall, then full level
        {0x0C, "RDRDRDRDR", 512},// repeated rises
        {0x0D, "R=", 512},     // one rise, then full level
        {0x0E, "RFRFR", 512},  // rise-fall triangle
        {0x0F, "RD=", 512},    // one rise, then low
    };
    for (const Case& c : cases)
    {
        FMChip chip;
        chip.reset(48000.0);
        startSsgNote(chip, c.mode);
        const std::vector<int> trace = ssgTrace(chip, 80);
        EXPECT_EQ(describeShape(trace), c.shape) << "mode $" << std::hex << c.mode;
        EXPECT_EQ(trace.front(), c.firstHeard) << "mode $" << std::hex << c.mode;
        const int hold = trace.back();
        if ((c.mode & 1) != 0)
        {
            EXPECT_TRUE(hold == 0 || hold == 512);
        }
        EXPECT_LE(*std::max_element(trace.begin(), trace.end()), 512);
    }
}

TEST(EnvelopeSsg, HoldWithAlternateRepeatsOnEveryNote)
{
    for (int mode : {0x0B, 0x0F})
    {
        FMChip chip;
        chip.reset(48000.0);
        startSsgNote(chip, mode);
        const std::vector<int> first = ssgTrace(chip, 40);
        keyOff(chip, 0);
        clockN(chip, 3 * 200);  // RR 15 reaches the floor
        ASSERT_EQ(op(chip, 0, 0).level, 1023);
        keyOn(chip, 0, 0x1);
        EXPECT_EQ(ssgTrace(chip, 40), first) << "mode $" << std::hex << mode;
    }
}

TEST(EnvelopeSsg, KeyOffWhileInvertedAtLowReleasesFromFull)
{
    FMChip chip;
    chip.reset(48000.0);
    startSsgNote(chip, 0x0B);  // ends inverted at level 512 = heard full
    clockN(chip, 3 * 30);
    ASSERT_EQ(op(chip, 0, 0).level, 512);
    ASSERT_EQ(op(chip, 0, 0).ssgInverted, 1u);
    const uint32_t heard = envelopeOutput(op(chip, 0, 0));
    keyOff(chip, 0);
    EXPECT_EQ(op(chip, 0, 0).level, 0);
    EXPECT_EQ(envelopeOutput(op(chip, 0, 0)), heard);  // no jump in the output
}

TEST(EnvelopeSsg, RepeatWithoutAlternateRestartsPhase)
{
    FMChip chip;
    chip.reset(48000.0);
    setFrequency(chip, 0, 4, 1083);
    writeOp(chip, 0, 0, 0x30, 0x01);
    startSsgNote(chip, 0x08);
    const uint32_t inc = fmchip::phaseIncrement(chip.state(), 0, 0);
    // Step 1 attacks to 0, steps 2..17 decay by 32 each; step 17 (sample 51) reaches 512.
    clockN(chip, 50);
    EXPECT_EQ(op(chip, 0, 0).phase, (50 * inc) & 0xFFFFFu);
    chip.clock();
    // The envelope step comes before the operator advances within the same sample.
    EXPECT_EQ(op(chip, 0, 0).phase, inc);
    EXPECT_EQ(op(chip, 0, 0).egState, EnvelopeState::Attack);
}

TEST(EnvelopeKeyScaling, ChannelThreeUsesEachOperatorsOwnKeyCode)
{
    FMChip chip;
    chip.reset(48000.0);
    chip.write(0, 0x27, 0x40);
    chip.write(0, 0xAD, 7 * 8 + 7);  // operator 1: block 7, top F-number -> key code 31
    chip.write(0, 0xA9, 0xFF);
    for (int slot = 0; slot < 4; ++slot)
    {
        writeOp(chip, 2, slot, 0x50, 0xC0 | 0x01);  // KS 3, AR 1
        writeOp(chip, 2, slot, 0x40, 0);
    }
    keyOn(chip, 2);
    clockN(chip, 3 * 8);
    // r = 31 + 2 = 33 for operator 1 steps every 8 ticks; r 2 of the others waits for 2048.
    EXPECT_LT(op(chip, 2, 0).level, 1023);
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_EQ(op(chip, 2, slot).level, 1023) << slot;
}

TEST(EnvelopeStep, LoweredSustainLevelTakesEffectWithoutFirstDecay)
{
    // D1R 0 holds the level, but once SL drops below it the second decay takes over at the
    // next envelope step even though the first-decay rate never steps.
    FMChip chip;
    chip.reset(48000.0);
    writeOp(chip, 0, 0, 0x50, 0x1F);
    writeOp(chip, 0, 0, 0x60, 0x00);
    writeOp(chip, 0, 0, 0x70, 0x1F);
    writeOp(chip, 0, 0, 0x80, 0xF0);  // SL 15
    keyOn(chip, 0, 0x1);
    clockN(chip, 3 * 10);
    ASSERT_EQ(op(chip, 0, 0).level, 0);
    ASSERT_EQ(op(chip, 0, 0).egState, EnvelopeState::Decay);
    writeOp(chip, 0, 0, 0x80, 0x00);  // SL 0
    clockN(chip, 3);
    EXPECT_EQ(op(chip, 0, 0).egState, EnvelopeState::Sustain);
    EXPECT_EQ(op(chip, 0, 0).level, 8);
}
