#pragma once

#include "FMChannel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

// Envelope generator: one step per operator every third chip sample, and the per-sample
// attenuation that combines the envelope with total level and tremolo.
namespace fmchip
{

// Increment pattern by effective rate bits 1-0 and a 3-bit slice of the envelope counter.
inline constexpr uint8_t EgStepTable[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1},
};

// Right shift of the tremolo value by AMS (AMS 0 adds no tremolo at all).
inline constexpr int32_t AmShift[4] = {8, 3, 1, 0};

// How an effective rate reads the envelope counter: it steps only when the counter's low
// `mask` bits are 0, takes a 3-bit column from bit `shift` up and scales the pattern by
// `scale` (a left shift). Row 4 is a constant 8 for the top rates, row 5 all zeros.
struct EgRateStep
{
    uint32_t mask;
    uint32_t shift;
    uint32_t row;
    uint32_t scale;
};

inline constexpr auto EgPatterns = [] {
    std::array<std::array<uint8_t, 8>, 6> rows{};
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t column = 0; column < 8; ++column)
            rows[row][column] = EgStepTable[row][column];
    rows[4].fill(8);
    return rows;
}();

inline constexpr auto EgRateSteps = [] {
    std::array<EgRateStep, 64> steps{};
    for (uint32_t r = 0; r < 64; ++r)
    {
        EgRateStep& step = steps[r];
        if (r >= 60)
            step = {0, 0, 4, 0};
        else if (r >= 48)
            step = {0, 0, r & 3u, r / 4 - 12};
        else if (r >= 2)
        {
            const uint32_t shift = 11 - r / 4;
            step = {(1u << shift) - 1u, shift, r & 3u, 0};
        }
        else
            step = {0, 0, 5, 0};
    }
    return steps;
}();

// Level increment 0..8 for an effective rate r (0..63) at the given envelope counter.
// Rates 60..63 always add 8; 48..59 follow EgStepTable on every tick, scaled by 1, 2 or 4;
// 2..47 follow it only on ticks where the counter is a multiple of 2^(11 - r / 4).
constexpr uint32_t envelopeIncrement(uint32_t rate, uint32_t egCounter)
{
    const EgRateStep& step = EgRateSteps[rate];
    if ((egCounter & step.mask) != 0)
        return 0;
    return static_cast<uint32_t>(EgPatterns[step.row][(egCounter >> step.shift) & 7u]) << step.scale;
}

// Effective rate: twice the register rate plus the key-scaled key code, at most 63.
// A register rate of 0 stays 0 whatever the key scaling.
constexpr uint32_t effectiveRate(uint32_t rate, uint32_t keyCode, uint32_t ks)
{
    if (rate == 0)
        return 0;
    return std::min((keyCode >> (3 - ks)) + rate * 2, 63u);
}

// The effective rate of each envelope state, indexed by EnvelopeState. They depend only on
// registers and the key code, so the chip keeps them between register writes.
struct EnvelopeRates
{
    uint8_t rate[4];
};

constexpr EnvelopeRates envelopeRates(const FMOperator& op, uint32_t keyCode)
{
    return {{static_cast<uint8_t>(effectiveRate(op.ar, keyCode, op.ks)),
             static_cast<uint8_t>(effectiveRate(op.d1r, keyCode, op.ks)),
             static_cast<uint8_t>(effectiveRate(op.d2r, keyCode, op.ks)),
             static_cast<uint8_t>(effectiveRate(op.rr * 2 + 1, keyCode, op.ks))}};
}

// Level at which the first decay gives way to the second: SL 15 means 992, not 480.
constexpr int32_t sustainThreshold(uint32_t sl)
{
    return sl == 15 ? 992 : static_cast<int32_t>(sl * 32);
}

// Decay/sustain under SSG-EG: four times faster, and on reaching 512 either hold or restart.
inline void stepSsgDecay(FMOperator& op, uint32_t inc)
{
    if (op.level < 512)
    {
        op.level += static_cast<int32_t>(4 * inc);
        if (op.level < 512)
            return;
    }
    if ((op.ssg & 1u) != 0)
    {
        // Hold: only the first arrival of a note toggles the inversion.
        if ((op.ssg & 2u) != 0 && op.ssgHoldDone == 0)
        {
            op.ssgInverted ^= 1u;
            op.ssgHoldDone = 1;
        }
        op.level = 512;
        return;
    }
    // Repeat: alternate flips the output, otherwise the waveform restarts too.
    if ((op.ssg & 2u) != 0)
        op.ssgInverted ^= 1u;
    else
        op.phase = 0;
    op.egState = EnvelopeState::Attack;
}

// Below this effective rate no operator can step at the given counter value: rate r only
// looks at counters that are multiples of 2^(11 - r / 4), and rates 0 and 1 never step.
constexpr uint32_t envelopeTickFloor(uint32_t egCounter)
{
    const auto zeros = static_cast<uint32_t>(std::countr_zero(egCounter | 4096u));
    return std::max(4 * (11 - std::min(zeros, 11u)), 2u);
}

// The rate an envelope tick must reach for this operator to change at all: its current
// effective rate, or 63 while a state change or an SSG-EG turn may come without an increment,
// or 0 once a second decay or release has reached the floor and can only stay there.
constexpr uint32_t envelopeGate(const FMOperator& op, const EnvelopeRates& rates, int32_t threshold)
{
    if ((op.ssg & 8u) != 0)
        return 63;
    if (op.egState == EnvelopeState::Attack && op.level == 0)
        return 63;
    if (op.egState == EnvelopeState::Decay && op.level >= threshold)
        return 63;
    if ((op.egState == EnvelopeState::Sustain || op.egState == EnvelopeState::Release) && op.level >= 1023)
        return 0;
    return rates.rate[static_cast<uint32_t>(op.egState)];
}

// One envelope step with the operator's rates and sustain threshold already worked out.
inline void advanceEnvelope(FMOperator& op, const EnvelopeRates& rates, int32_t threshold,
                            uint32_t egCounter)
{
    if (op.egState == EnvelopeState::Attack && op.level == 0)
        op.egState = EnvelopeState::Decay;  // and the decay rule applies in this same step
    if (op.egState == EnvelopeState::Decay && op.level >= threshold)
        op.egState = EnvelopeState::Sustain;

    const uint32_t r = rates.rate[static_cast<uint32_t>(op.egState)];
    const uint32_t inc = envelopeIncrement(r, egCounter);
    if (inc == 0 && (op.ssg & 8u) == 0)
        return;  // nothing moves: no attack jump (r >= 62 always has inc 8), no SSG turn

    if (op.egState == EnvelopeState::Attack)
    {
        if (r >= 62)
        {
            op.level = 0;
        }
        else if (inc != 0)
        {
            // Exponential approach to 0: the step shrinks as the level falls.
            op.level += (~op.level * static_cast<int32_t>(inc)) >> 4;
            if (op.level < 0)
                op.level = 0;
        }
        return;
    }
    if (op.egState != EnvelopeState::Release && (op.ssg & 8u) != 0)
    {
        stepSsgDecay(op, inc);
        return;
    }
    op.level = std::min(op.level + static_cast<int32_t>(inc), 1023);
}

// One envelope step of one operator; egCounter is the counter after this tick's increment.
inline void stepEnvelope(FMOperator& op, uint32_t keyCode, uint32_t egCounter)
{
    advanceEnvelope(op, envelopeRates(op, keyCode), sustainThreshold(op.sl), egCounter);
}

// Envelope level as heard: inverted around 512 by SSG-EG outside the release.
constexpr uint32_t envelopeOutput(const FMOperator& op)
{
    const auto level = static_cast<uint32_t>(op.level);
    if (op.ssgInverted != 0 && op.egState != EnvelopeState::Release)
        return (512u - level) & 1023u;
    return level;
}

// 10-bit attenuation of one operator for this sample: envelope + total level + tremolo.
constexpr uint32_t operatorAttenuation(const FMOperator& op, const FMChannel& channel, uint32_t am)
{
    uint32_t a = envelopeOutput(op) + op.tl * 8u;
    if (op.amOn != 0 && channel.ams != 0)
        a += am >> AmShift[channel.ams];
    return std::min(a, 1023u);
}

} // namespace fmchip
