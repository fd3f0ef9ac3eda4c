// Operators and algorithms: the two tables, operator output, feedback, routing and limiting.
#include "Algorithms.h"
#include "FMChannel.h"
#include "OperatorOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

using fmchip::evaluateChannel;
using fmchip::ExpTable;
using fmchip::LogSinTable;
using fmchip::operatorOutput;

TEST(OperatorTables, LogSinFollowsItsFormula)
{
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 256; ++i)
    {
        const double exact = -std::log2(std::sin((i + 0.5) * pi / 512.0)) * 256.0;
        EXPECT_EQ(LogSinTable[i], static_cast<uint16_t>(std::lround(exact))) << i;
    }
    EXPECT_EQ(LogSinTable[0], 2137);
    EXPECT_EQ(LogSinTable[3], 1419);
    for (int i = 248; i < 256; ++i)
        EXPECT_EQ(LogSinTable[i], 0) << i;
}

TEST(OperatorTables, ExpFollowsItsFormula)
{
    for (int i = 0; i < 256; ++i)
    {
        const double exact = (std::exp2(i / 256.0) - 1.0) * 1024.0;
        EXPECT_EQ(ExpTable[i], static_cast<uint16_t>(std::lround(exact))) << i;
    }
    EXPECT_EQ(ExpTable[4], 11);
    EXPECT_EQ(ExpTable[255], 1018);
}

TEST(OperatorOutputTest, WorkedPositions)
{
    struct Case
    {
        int32_t position;
        uint32_t attenuation;
        int32_t output;
    };
    const Case cases[] = {
        {0, 0, 25},       {255, 0, 8168},   {256, 0, 8168},  {512, 0, -25},
        {768, 0, -8168},  {1024, 0, 25},    {-256, 0, -8168}, {1023, 0, -25},
        {256, 64, 4084},  {256, 128, 2042}, {256, 768, 1},   {256, 831, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(operatorOutput(c.position, c.attenuation), c.output) << c.position << " " << c.attenuation;
}

TEST(OperatorOutputTest, SymmetryAndSilence)
{
    for (int32_t p = 0; p < 512; ++p)
        for (uint32_t a : {0u, 1u, 100u, 500u, 831u})
        {
            EXPECT_EQ(operatorOutput(p + 512, a), -operatorOutput(p, a));
            EXPECT_EQ(operatorOutput(511 - p, a), operatorOutput(p, a));  // quarter mirror
            ASSERT_LE(std::abs(operatorOutput(p, a)), 8168);
        }
    for (int32_t p = 0; p < 1024; ++p)
        for (uint32_t a = 832; a < 1024; ++a)
            ASSERT_EQ(operatorOutput(p, a), 0) << p << " " << a;
}

namespace
{

// Modulators of operators 2..4 (bit k = operator k + 1) and carriers per algorithm,
// written as a connection table so the routing can be checked independently.
struct Connection
{
    unsigned modulators[4];
    unsigned carriers;
};
constexpr Connection Connections[8] = {
    {{0, 0b0001, 0b0010, 0b0100}, 0b1000},
    {{0, 0, 0b0011, 0b0100}, 0b1000},
    {{0, 0, 0b0010, 0b0101}, 0b1000},
    {{0, 0b0001, 0, 0b0110}, 0b1000},
    {{0, 0b0001, 0, 0b0100}, 0b1010},
    {{0, 0b0001, 0b0001, 0b0001}, 0b1110},
    {{0, 0b0001, 0, 0}, 0b1110},
    {{0, 0, 0, 0}, 0b1111},
};

} // namespace

TEST(OperatorAlgorithms, RoutingMatchesConnectionTable)
{
    std::mt19937 engine(7);
    const auto rng = [&engine] { return static_cast<uint32_t>(engine()); };
    for (uint32_t alg = 0; alg < 8; ++alg)
        for (int trial = 0; trial < 200; ++trial)
        {
            FMChannel ch;
            ch.algorithm = alg;
            ch.feedback = rng() % 8;
            ch.op1Last = static_cast<int32_t>(rng() % 16337) - 8168;
            ch.op1Prev = static_cast<int32_t>(rng() % 16337) - 8168;
            uint32_t inc[4];
            uint32_t att[4];
            for (int s = 0; s < 4; ++s)
            {
                ch.operators[s].phase = rng() & 0xFFFFFu;
                inc[s] = rng() & 0xFFFFFu;
                att[s] = rng() % 400;
            }
            const FMChannel before = ch;

            int32_t out[4] = {};
            const int32_t fb = ch.feedback != 0 ? (ch.op1Last + ch.op1Prev) >> (10 - ch.feedback) : 0;
            int32_t sum = 0;
            for (int s = 0; s < 4; ++s)
            {
                int32_t mod = s == 0 ? fb : 0;
                int32_t modSum = 0;
                for (int m = 0; m < 4; ++m)
                    if ((Connections[alg].modulators[s] >> m) & 1u)
                        modSum += out[m];
                mod += modSum >> 1;
                out[s] = operatorOutput(static_cast<int32_t>(before.operators[s].phase >> 10) + mod, att[s]);
                if ((Connections[alg].carriers >> s) & 1u)
                    sum += out[s];
            }
            const int32_t expected = std::clamp(sum, -8192, 8191);

            ASSERT_EQ(evaluateChannel(ch, inc, att), expected) << "alg " << alg << " trial " << trial;
            EXPECT_EQ(ch.op1Last, out[0]);
            EXPECT_EQ(ch.op1Prev, before.op1Last);
            for (int s = 0; s < 4; ++s)
                EXPECT_EQ(ch.operators[s].phase, (before.operators[s].phase + inc[s]) & 0xFFFFFu);
        }
}

TEST(OperatorAlgorithms, FullLevelSumIsLimited)
{
    FMChannel ch;
    ch.algorithm = 7;
    const uint32_t inc[4] = {};
    const uint32_t att[4] = {};
    for (FMOperator& op : ch.operators)
        op.phase = 256u << 10;  // every operator at +8168
    EXPECT_EQ(evaluateChannel(ch, inc, att), 8191);  // 32672 limited
    ch.op1Last = ch.op1Prev = 0;
    for (FMOperator& op : ch.operators)
        op.phase = 768u << 10;  // -8168 each
    EXPECT_EQ(evaluateChannel(ch, inc, att), -8192);
}

TEST(OperatorAlgorithms, ModulatorsAreSummedBeforeHalving)
{
    // Algorithm 1: operator 3 gets (O1 + O2) >> 1; with O1 = O2 = 1 that is 1, not 0.
    FMChannel ch;
    ch.algorithm = 1;
    ch.operators[0].phase = 256u << 10;
    ch.operators[1].phase = 256u << 10;
    const uint32_t inc[4] = {};
    const uint32_t att[4] = {768, 768, 0, 0};  // O1 = O2 = 1
    const int32_t o3 = operatorOutput(1, 0);
    ASSERT_NE(o3, operatorOutput(0, 0));
    EXPECT_EQ(evaluateChannel(ch, inc, att), operatorOutput(o3 >> 1, 0));
    EXPECT_EQ(ch.op1Last, 1);
}

TEST(OperatorFeedback, ZeroFeedbackIsPlainSineButHistoryUpdates)
{
    FMChannel ch;
    ch.algorithm = 7;
    const uint32_t inc[4] = {3000, 0, 0, 0};
    const uint32_t att[4] = {0, 1023, 1023, 1023};
    int32_t previous = 0;
    for (int i = 0; i < 100; ++i)
    {
        const uint32_t phase = ch.operators[0].phase;
        const int32_t expected = operatorOutput(static_cast<int32_t>(phase >> 10), 0);
        EXPECT_EQ(evaluateChannel(ch, inc, att), std::clamp(expected, -8192, 8191));
        EXPECT_EQ(ch.op1Last, expected);
        EXPECT_EQ(ch.op1Prev, previous);
        previous = expected;
    }
}

TEST(OperatorFeedback, DepthShiftsTheSumOfTheLastTwoOutputs)
{
    for (uint32_t fb = 1; fb < 8; ++fb)
    {
        FMChannel ch;
        ch.algorithm = 7;
        ch.feedback = fb;
        ch.op1Last = 5000;
        ch.op1Prev = -3001;
        const uint32_t inc[4] = {};
        const uint32_t att[4] = {0, 1023, 1023, 1023};
        const int32_t mod = (5000 - 3001) >> (10 - fb);
        EXPECT_EQ(evaluateChannel(ch, inc, att), operatorOutput(mod, 0)) << fb;
        EXPECT_EQ(ch.op1Prev, 5000);
    }
}

TEST(OperatorFeedback, BiasedShiftEqualsPlainShift)
{
    for (uint32_t feedback = 0; feedback < 8; ++feedback)
    {
        const uint32_t shift = fmchip::feedbackShift(feedback);
        for (int32_t sum = -2 * 8168; sum <= 2 * 8168; ++sum)
        {
            const int32_t plain = feedback != 0 ? sum >> (10 - feedback) : 0;
            const int32_t biased =
                ((sum + fmchip::FeedbackBias) >> shift) - (fmchip::FeedbackBias >> shift);
            ASSERT_EQ(biased, plain) << "feedback " << feedback << " sum " << sum;
        }
    }
}
