#pragma once

#include "FMChannel.h"
#include "OperatorOutput.h"

#include <algorithm>
#include <cstdint>

// The eight operator connections of a channel, with operator 1's self-feedback.
namespace fmchip
{

// Runs one chip sample of a channel: evaluates its four operators in order 1..4 with the
// given per-operator phase increments and attenuations, advances all four phases and
// returns the channel sum limited to 14 bits.
inline int32_t evaluateChannel(FMChannel& channel, const uint32_t (&increment)[4],
                               const uint32_t (&attenuation)[4])
{
    FMOperator* op = channel.operators;
    const auto position = [op](int slot) { return static_cast<int32_t>(op[slot].phase >> 10); };

    // Operator 1 modulates itself with the sum of its last two outputs.
    const int32_t fb = channel.feedback != 0
                           ? (channel.op1Last + channel.op1Prev) >> (10 - channel.feedback)
                           : 0;
    channel.op1Prev = channel.op1Last;
    const int32_t o1 = operatorOutput(position(0) + fb, attenuation[0]);
    channel.op1Last = o1;

    // A modulated operator receives the sum of its modulators, halved once.
    int32_t o2 = 0;
    int32_t o3 = 0;
    int32_t o4 = 0;
    int32_t sum = 0;
    switch (channel.algorithm)
    {
    case 0:
        o2 = operatorOutput(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutput(position(2) + (o2 >> 1), attenuation[2]);
        o4 = operatorOutput(position(3) + (o3 >> 1), attenuation[3]);
        sum = o4;
        break;
    case 1:
        o2 = operatorOutput(position(1), attenuation[1]);
        o3 = operatorOutput(position(2) + ((o1 + o2) >> 1), attenuation[2]);
        o4 = operatorOutput(position(3) + (o3 >> 1), attenuation[3]);
        sum = o4;
        break;
    case 2:
        o2 = operatorOutput(position(1), attenuation[1]);
        o3 = operatorOutput(position(2) + (o2 >> 1), attenuation[2]);
        o4 = operatorOutput(position(3) + ((o1 + o3) >> 1), attenuation[3]);
        sum = o4;
        break;
    case 3:
        o2 = operatorOutput(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutput(position(2), attenuation[2]);
        o4 = operatorOutput(position(3) + ((o2 + o3) >> 1), attenuation[3]);
        sum = o4;
        break;
    case 4:
        o2 = operatorOutput(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutput(position(2), attenuation[2]);
        o4 = operatorOutput(position(3) + (o3 >> 1), attenuation[3]);
        sum = o2 + o4;
        break;
    case 5:
        o2 = operatorOutput(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutput(position(2) + (o1 >> 1), attenuation[2]);
        o4 = operatorOutput(position(3) + (o1 >> 1), attenuation[3]);
        sum = o2 + o3 + o4;
        break;
    case 6:
        o2 = operatorOutput(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutput(position(2), attenuation[2]);
        o4 = operatorOutput(position(3), attenuation[3]);
        sum = o2 + o3 + o4;
        break;
    default:
        o2 = operatorOutput(position(1), attenuation[1]);
        o3 = operatorOutput(position(2), attenuation[2]);
        o4 = operatorOutput(position(3), attenuation[3]);
        sum = o1 + o2 + o3 + o4;
        break;
    }

    // Every phase advances, whether or not its operator is heard.
    for (int slot = 0; slot < 4; ++slot)
        op[slot].phase = (op[slot].phase + increment[slot]) & 0xFFFFFu;

    return std::clamp(sum, -8192, 8191);
}

} // namespace fmchip
