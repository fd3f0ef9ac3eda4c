#pragma once

#include "FMChip.h"

#include <cstdint>

// Small helpers shared by the chip tests.
namespace chiptest
{

inline const FMOperator& op(const FMChip& chip, int channel, int slot)
{
    return chip.state().channels[channel].operators[slot];
}

inline const FMChannel& channel(const FMChip& chip, int index)
{
    return chip.state().channels[index];
}

// Register offset (+0, +4, +8, +12) of an operator slot, the inverse of the chip's slot order.
inline int registerOffset(int slot)
{
    constexpr int offsets[4] = {0, 8, 4, 12};
    return offsets[slot];
}

// Writes one operator register of channel index 0..5 (slot 0..3 = operator 1..4).
inline void writeOp(FMChip& chip, int channelIndex, int slot, int base, int value)
{
    chip.write(channelIndex / 3, base + registerOffset(slot) + channelIndex % 3, value);
}

inline void writeChannelReg(FMChip& chip, int channelIndex, int base, int value)
{
    chip.write(channelIndex / 3, base + channelIndex % 3, value);
}

inline void setFrequency(FMChip& chip, int channelIndex, int block, int fnum)
{
    writeChannelReg(chip, channelIndex, 0xA4, block * 8 + fnum / 256);
    writeChannelReg(chip, channelIndex, 0xA0, fnum % 256);
}

// $28 channel code of channel index 0..5.
inline int channelCode(int channelIndex)
{
    return channelIndex < 3 ? channelIndex : channelIndex + 1;
}

inline void keyOn(FMChip& chip, int channelIndex, int mask = 0xF)
{
    chip.write(0, 0x28, (mask << 4) | channelCode(channelIndex));
}

inline void keyOff(FMChip& chip, int channelIndex)
{
    chip.write(0, 0x28, channelCode(channelIndex));
}

inline void clockN(FMChip& chip, int n)
{
    for (int i = 0; i < n; ++i)
        chip.clock();
}

} // namespace chiptest
