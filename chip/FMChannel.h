#pragma once

#include "FMOperator.h"

#include <cstdint>

// One channel: four operators in slot order (slot 0 = operator 1, 1 = operator 2,
// 2 = operator 3, 3 = operator 4) plus the channel-wide registers.
struct FMChannel
{
    FMOperator operators[4] = {};
    uint32_t fnum = 0;       // 11 bits, $A0-$A2 with the port's latch
    uint32_t block = 0;      // 3 bits
    uint32_t keyCode = 0;    // 5 bits, recomputed at every $A0-$A2 write
    uint32_t algorithm = 0;  // 3 bits, $B0
    uint32_t feedback = 0;   // 3 bits, $B0
    uint32_t ams = 0;        // 2 bits, $B4
    uint32_t pms = 0;        // 3 bits, $B4
    uint32_t left = 1;       // 1 bit, $B4 bit 7
    uint32_t right = 1;      // 1 bit, $B4 bit 6
    int32_t op1Last = 0;     // 14-bit signed: operator 1's last output
    int32_t op1Prev = 0;     // and the one before it

    bool operator==(const FMChannel&) const = default;
};
