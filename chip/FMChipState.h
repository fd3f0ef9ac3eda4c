#pragma once

#include "FMChannel.h"

#include <cstdint>

// The complete state of the chip model. Plain data with default values equal to the
// power-on state, so a reset is a single assignment of a default-constructed object.
struct FMChipState
{
    FMChannel channels[6] = {};    // channels 1-3 on port 0, 4-6 on port 1

    uint32_t fnumLatch[2] = {};    // per port, last byte written to $A4-$A6
    uint32_t ch3Fnum[3] = {};      // channel 3 extra frequencies: [0] $A8, [1] $A9, [2] $AA
    uint32_t ch3Block[3] = {};
    uint32_t ch3Latch = 0;         // last byte written to $AC-$AE
    uint32_t ch3Mode = 0;          // 2 bits from $27; non-zero = one frequency per operator

    uint32_t lfoEnabled = 0;       // 1 bit, $22
    uint32_t lfoRate = 0;          // 3 bits, $22
    uint32_t lfoStep = 0;          // 7 bits, triangle position
    uint32_t lfoCounter = 0;       // chip samples since the last LFO step

    uint32_t dacOn = 0;            // 1 bit, $2B
    uint32_t dacData = 128;        // 8 bits, $2A
    uint32_t ladder = 1;           // 1 bit, DAC ladder distortion

    uint32_t egCounter = 1;        // 12 bits, 1..4095 (never 0)
    uint32_t egDivider = 0;        // 0..2, the envelope runs at a third of the sample rate

    double hostRate = 48000.0;
    double renderPhase = 0.0;      // fraction of a chip sample the host has moved past 'previous'
    float previousLeft = 0.0f;
    float previousRight = 0.0f;
    float currentLeft = 0.0f;
    float currentRight = 0.0f;

    bool operator==(const FMChipState&) const = default;
};
