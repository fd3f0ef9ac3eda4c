#pragma once

#include "FMChannel.h"
#include "OperatorOutput.h"

#include <algorithm>
#include <cstdint>

// The eight operator connections of a channel, with operator 1's self-feedback.
namespace fmchip
{

#if defined(__GNUC__)
#define FMCHIP_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define FMCHIP_ALWAYS_INLINE inline
#endif

// Feedback without a branch or a select: the sum of operator 1's last two outputs (at most
// 2 x 8168 either way) is lifted by 2^14 so it is never negative, shifted, and the lifted part
// taken off again. For shifts up to 14 this is exactly sum >> shift, rounding down; a shift of
// 15 gives 0, which is feedback 0.
inline constexpr int32_t FeedbackBias = 1 << 14;

constexpr uint32_t feedbackShift(uint32_t feedback)
{
    return feedback != 0 ? 10 - feedback : 15;
}

// Runs one chip sample of a channel: evaluates its four operators in order 1..4 with the
// given per-operator phase increments and attenuations (0..1023, or up to 1149 where a
// limited value already gives silence; see operatorOutputFast), advances all four phases and
// returns the sum of the carriers, not yet limited (at most 4 x 8168 either way).
// feedbackShift is feedbackShift(channel.feedback), passed in so that callers can keep it.
FMCHIP_ALWAYS_INLINE int32_t channelSum(FMChannel& channel, uint32_t feedbackShift,
                                        const uint32_t (&increment)[4], const uint32_t (&attenuation)[4])
{
    FMOperator* op = channel.operators;
    // Every operator reads the phase it had before this sample.
    const int32_t positions[4] = {
        static_cast<int32_t>(op[0].phase >> 10), static_cast<int32_t>(op[1].phase >> 10),
        static_cast<int32_t>(op[2].phase >> 10), static_cast<int32_t>(op[3].phase >> 10)};
    const auto position = [&positions](int slot) { return positions[slot]; };

    // Operator 1 modulates itself with the sum of its last two outputs (see feedbackShift).
    const int32_t fb = ((channel.op1Last + channel.op1Prev + FeedbackBias) >> feedbackShift) -
                       (FeedbackBias >> feedbackShift);
    channel.op1Prev = channel.op1Last;
    const int32_t o1 = operatorOutputFast(position(0) + fb, attenuation[0]);
    channel.op1Last = o1;

    // A modulated operator receives the sum of its modulators, halved once.
    int32_t o2 = 0;
    int32_t o3 = 0;
    int32_t o4 = 0;
    int32_t sum = 0;
    switch (channel.algorithm & 7u)
    {
    case 0:
        o2 = operatorOutputFast(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutputFast(position(2) + (o2 >> 1), attenuation[2]);
        o4 = operatorOutputFast(position(3) + (o3 >> 1), attenuation[3]);
        sum = o4;
        break;
    case 1:
        o2 = operatorOutputFast(position(1), attenuation[1]);
        o3 = operatorOutputFast(position(2) + ((o1 + o2) >> 1), attenuation[2]);
        o4 = operatorOutputFast(position(3) + (o3 >> 1), attenuation[3]);
        sum = o4;
        break;
    case 2:
        o2 = operatorOutputFast(position(1), attenuation[1]);
        o3 = operatorOutputFast(position(2) + (o2 >> 1), attenuation[2]);
        o4 = operatorOutputFast(position(3) + ((o1 + o3) >> 1), attenuation[3]);
        sum = o4;
        break;
    case 3:
        o2 = operatorOutputFast(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutputFast(position(2), attenuation[2]);
        o4 = operatorOutputFast(position(3) + ((o2 + o3) >> 1), attenuation[3]);
        sum = o4;
        break;
    case 4:
        o2 = operatorOutputFast(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutputFast(position(2), attenuation[2]);
        o4 = operatorOutputFast(position(3) + (o3 >> 1), attenuation[3]);
        sum = o2 + o4;
        break;
    case 5:
        o2 = operatorOutputFast(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutputFast(position(2) + (o1 >> 1), attenuation[2]);
        o4 = operatorOutputFast(position(3) + (o1 >> 1), attenuation[3]);
        sum = o2 + o3 + o4;
        break;
    case 6:
        o2 = operatorOutputFast(position(1) + (o1 >> 1), attenuation[1]);
        o3 = operatorOutputFast(position(2), attenuation[2]);
        o4 = operatorOutputFast(position(3), attenuation[3]);
        sum = o2 + o3 + o4;
        break;
    case 7:
        o2 = operatorOutputFast(position(1), attenuation[1]);
        o3 = operatorOutputFast(position(2), attenuation[2]);
        o4 = operatorOutputFast(position(3), attenuation[3]);
        sum = o1 + o2 + o3 + o4;
        break;
    }

    // Every phase advances, whether or not its operator is heard.
    op[0].phase = (op[0].phase + increment[0]) & 0xFFFFFu;
    op[1].phase = (op[1].phase + increment[1]) & 0xFFFFFu;
    op[2].phase = (op[2].phase + increment[2]) & 0xFFFFFu;
    op[3].phase = (op[3].phase + increment[3]) & 0xFFFFFu;

    return sum;
}

// The channel sum limited to 14 bits, as the output stage receives it.
FMCHIP_ALWAYS_INLINE int32_t evaluateChannel(FMChannel& channel, const uint32_t (&increment)[4],
                                             const uint32_t (&attenuation)[4])
{
    const int32_t sum = channelSum(channel, feedbackShift(channel.feedback), increment, attenuation);
    return std::clamp(sum, -8192, 8191);
}

} // namespace fmchip
