#pragma once

#include "FMChannel.h"

#include <algorithm>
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

// Level increment 0..8 for an effective rate r (0..63) at the given envelope counter.
constexpr uint32_t envelopeIncrement(uint32_t rate, uint32_t egCounter)
{
    if (rate >= 60)
        return 8;
    if (rate >= 48)
        return static_cast<uint32_t>(EgStepTable[rate & 3u][egCounter & 7u]) << (rate / 4 - 12);
    if (rate >= 2)
    {
        const uint32_t shift = 11 - rate / 4;
        if ((egCounter & ((1u << shift) - 1u)) != 0)
            return 0;
        return EgStepTable[rate & 3u][(egCounter >> shift) & 7u];
    }
    return 0;
}

// Effective rate: twice the register rate plus the key-scaled key code, at most 63.
// A register rate of 0 stays 0 whatever the key scaling.
constexpr uint32_t effectiveRate(uint32_t rate, uint32_t keyCode, uint32_t ks)
{
    if (rate == 0)
        return 0;
    return std::min((keyCode >> (3 - ks)) + rate * 2, 63u);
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

// One envelope step of one operator; egCounter is the counter after this tick's increment.
inline void stepEnvelope(FMOperator& op, uint32_t keyCode, uint32_t egCounter)
{
    const int32_t threshold = op.sl == 15 ? 992 : static_cast<int32_t>(op.sl * 32);

    if (op.egState == EnvelopeState::Attack && op.level == 0)
        op.egState = EnvelopeState::Decay;

    uint32_t rate = 0;
    switch (op.egState)
    {
    case EnvelopeState::Attack: rate = op.ar; break;
    case EnvelopeState::Decay:
        if (op.level >= threshold)
        {
            op.egState = EnvelopeState::Sustain;
            rate = op.d2r;
        }
        else
        {
            rate = op.d1r;
        }
        break;
    case EnvelopeState::Sustain: rate = op.d2r; break;
    case EnvelopeState::Release: rate = op.rr * 2 + 1; break;
    }

    const uint32_t r = effectiveRate(rate, keyCode, op.ks);
    const uint32_t inc = envelopeIncrement(r, egCounter);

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
