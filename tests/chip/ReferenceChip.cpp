// Plain, uncached chip used as the yardstick for FMChip (see ReferenceChip.h).
#include "ReferenceChip.h"

#include "EnvelopeGenerator.h"
#include "OperatorOutput.h"
#include "OutputStage.h"
#include "PhaseGenerator.h"

#include <algorithm>
#include <cstdint>

namespace
{

// Operator register offsets +0, +4, +8, +12 address operators 1, 3, 2, 4.
constexpr int SlotOfRegister[4] = {0, 2, 1, 3};

// Which operators modulate operators 1..4 (bit k = operator k + 1) and which are carriers,
// per algorithm.
struct Connection
{
    unsigned modulators[4];
    unsigned carriers;
};
constexpr Connection Connections[8] = {
    {{0, 0b0001, 0b0010, 0b0100}, 0b1000}, {{0, 0, 0b0011, 0b0100}, 0b1000},
    {{0, 0, 0b0010, 0b0101}, 0b1000},      {{0, 0b0001, 0, 0b0110}, 0b1000},
    {{0, 0b0001, 0, 0b0100}, 0b1010},      {{0, 0b0001, 0b0001, 0b0001}, 0b1110},
    {{0, 0b0001, 0, 0}, 0b1110},           {{0, 0, 0, 0}, 0b1111},
};

// One channel from the plain rules: the log-sine/exponent operator of the tables, feedback as
// a plain shift, modulation through the connection table, all phases advanced, 14-bit limit.
int32_t plainChannel(FMChannel& ch, const uint32_t (&increment)[4], const uint32_t (&attenuation)[4])
{
    int32_t out[4] = {};
    int32_t sum = 0;
    for (int s = 0; s < 4; ++s)
    {
        int32_t modulation = 0;
        if (s == 0)
        {
            modulation = ch.feedback != 0 ? (ch.op1Last + ch.op1Prev) >> (10 - ch.feedback) : 0;
        }
        else
        {
            int32_t modulators = 0;
            for (int m = 0; m < 4; ++m)
                if (((Connections[ch.algorithm].modulators[s] >> m) & 1u) != 0)
                    modulators += out[m];
            modulation = modulators >> 1;
        }
        out[s] = fmchip::operatorOutput(static_cast<int32_t>(ch.operators[s].phase >> 10) + modulation,
                                        attenuation[s]);
        if (((Connections[ch.algorithm].carriers >> s) & 1u) != 0)
            sum += out[s];
    }
    ch.op1Prev = ch.op1Last;
    ch.op1Last = out[0];
    for (int s = 0; s < 4; ++s)
        ch.operators[s].phase = (ch.operators[s].phase + increment[s]) & 0xFFFFFu;
    return std::clamp(sum, -8192, 8191);
}

} // namespace

static void writeOperatorRef(FMOperator& op, uint32_t address, uint32_t value);
static void writeChannelRef(FMChipState& s_, FMChannel& channel, uint32_t port, uint32_t address,
                            uint32_t value);

void ReferenceChip::reset(double hostRate)
{
    s_ = FMChipState{};
    s_.hostRate = hostRate > 0.0 ? hostRate : 48000.0;
}

void ReferenceChip::setLadder(bool on)
{
    s_.ladder = on ? 1u : 0u;
}

void ReferenceChip::write(int port, int address, int value)
{
    const auto p = static_cast<uint32_t>(port) & 1u;
    const auto a = static_cast<uint32_t>(address) & 0xFFu;
    const auto v = static_cast<uint32_t>(value) & 0xFFu;

    if (a < 0x30)
    {
        // Global registers exist on port 0 only.
        if (p != 0)
            return;
        switch (a)
        {
        case 0x22:
            s_.lfoEnabled = (v >> 3) & 1u;
            s_.lfoRate = v & 7u;
            if (s_.lfoEnabled == 0)
                s_.lfoStep = 0;  // the counter is deliberately left alone
            break;
        case 0x27: s_.ch3Mode = v >> 6; break;
        case 0x28: writeKeys(v); break;
        case 0x2A: s_.dacData = v; break;
        case 0x2B: s_.dacOn = v >> 7; break;
        default: break;
        }
        return;
    }

    if (a > 0xB6 || (a & 3u) == 3)
        return;
    FMChannel& channel = s_.channels[p * 3 + (a & 3u)];
    if (a < 0xA0)
        writeOperatorRef(channel.operators[SlotOfRegister[(a >> 2) & 3u]], a, v);
    else
        writeChannelRef(s_, channel, p, a, v);
}

static void writeOperatorRef(FMOperator& op, uint32_t address, uint32_t value)
{
    switch (address & 0xF0u)
    {
    case 0x30:
        op.dt = (value >> 4) & 7u;
        op.mul = value & 15u;
        break;
    case 0x40: op.tl = value & 0x7Fu; break;
    case 0x50:
        op.ks = value >> 6;
        op.ar = value & 31u;
        break;
    case 0x60:
        op.amOn = value >> 7;
        op.d1r = value & 31u;
        break;
    case 0x70: op.d2r = value & 31u; break;
    case 0x80:
        op.sl = value >> 4;
        op.rr = value & 15u;
        break;
    case 0x90:
        op.ssg = value & 15u;
        op.ssgHoldDone = 0;
        break;
    default: break;
    }
}

static void writeChannelRef(FMChipState& s_, FMChannel& channel, uint32_t port, uint32_t address,
                            uint32_t value)
{
    const uint32_t index = address & 3u;
    switch (address & 0xFCu)
    {
    case 0xA0:
    {
        const uint32_t latch = s_.fnumLatch[port];
        channel.fnum = ((latch & 7u) << 8) | value;
        channel.block = (latch >> 3) & 7u;
        channel.keyCode = fmchip::keyCodeOf(channel.fnum, channel.block);
        break;
    }
    case 0xA4: s_.fnumLatch[port] = value; break;  // takes effect at the next $A0-$A2
    case 0xA8:
        if (port == 0)
        {
            s_.ch3Fnum[index] = ((s_.ch3Latch & 7u) << 8) | value;
            s_.ch3Block[index] = (s_.ch3Latch >> 3) & 7u;
        }
        break;
    case 0xAC:
        if (port == 0)
            s_.ch3Latch = value;
        break;
    case 0xB0:
        channel.algorithm = value & 7u;
        channel.feedback = (value >> 3) & 7u;
        break;
    case 0xB4:
        channel.left = value >> 7;
        channel.right = (value >> 6) & 1u;
        channel.ams = (value >> 4) & 3u;
        channel.pms = value & 7u;
        break;
    default: break;
    }
}

void ReferenceChip::writeKeys(uint32_t value)
{
    const uint32_t code = value & 7u;
    if ((code & 3u) == 3)
        return;
    FMChannel& channel = s_.channels[(code >> 2) * 3 + (code & 3u)];
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        FMOperator& op = channel.operators[slot];
        const uint32_t key = (value >> (4 + slot)) & 1u;
        if (key != 0 && op.keyOn == 0)
        {
            // The attack starts from the current level, not from silence.
            op.phase = 0;
            op.egState = EnvelopeState::Attack;
            op.ssgHoldDone = 0;
            op.ssgInverted = (op.ssg & 8u) != 0 ? (op.ssg >> 2) & 1u : 0u;
        }
        else if (key == 0 && op.keyOn != 0)
        {
            // Fold an inverted level back so the release starts from what was heard.
            if (op.ssgInverted != 0)
            {
                op.level = (512 - op.level) & 1023;
                op.ssgInverted = 0;
            }
            op.egState = EnvelopeState::Release;
        }
        op.keyOn = key;
    }
}

FMSample ReferenceChip::clock()
{
    FMChipState& s = s_;

    // Tremolo comes from the LFO position before this sample's step.
    const uint32_t am = fmchip::tremoloValue(s.lfoEnabled, s.lfoStep);

    if (++s.egDivider == 3)
    {
        s.egDivider = 0;
        s.egCounter = (s.egCounter + 1) & 4095u;
        if (s.egCounter == 0)
            s.egCounter = 1;
        for (int c = 0; c < 6; ++c)
            for (int slot = 0; slot < 4; ++slot)
                fmchip::stepEnvelope(s.channels[c].operators[slot], fmchip::rateKeyCode(s, c, slot),
                                     s.egCounter);
    }

    fmchip::stepLfo(s);

    int32_t left = 0;
    int32_t right = 0;
    for (int c = 0; c < 6; ++c)
    {
        FMChannel& channel = s.channels[c];
        uint32_t increment[4];
        uint32_t attenuation[4];
        for (int slot = 0; slot < 4; ++slot)
        {
            increment[slot] = fmchip::phaseIncrement(s, c, slot);
            attenuation[slot] = fmchip::operatorAttenuation(channel.operators[slot], channel, am);
        }
        int32_t value = plainChannel(channel, increment, attenuation);
        if (c == 5 && s.dacOn != 0)
            value = fmchip::dacChannelValue(s.dacData);
        value = fmchip::dacOutput(value, s.ladder != 0);
        if (channel.left != 0)
            left += value;
        if (channel.right != 0)
            right += value;
    }
    return {static_cast<float>(left) / fmchip::OutputScale,
            static_cast<float>(right) / fmchip::OutputScale};
}

void ReferenceChip::render(float* left, float* right, int count)
{
    if (count < 1)
        return;
    FMChipState& s = s_;
    const double step = 53267.0 / s.hostRate;
    for (int k = 0; k < count; ++k)
    {
        s.renderPhase += step;
        while (s.renderPhase >= 1.0)
        {
            s.previousLeft = s.currentLeft;
            s.previousRight = s.currentRight;
            s.renderPhase -= 1.0;
            const FMSample next = clock();
            s.currentLeft = next.left;
            s.currentRight = next.right;
        }
        const auto f = static_cast<float>(s.renderPhase);
        left[k] = s.previousLeft + (s.currentLeft - s.previousLeft) * f;
        right[k] = s.previousRight + (s.currentRight - s.previousRight) * f;
    }
}
