#pragma once

#include "FMChipState.h"

#include <array>
#include <cstdint>

// Phase generator and LFO: key codes, the LFO triangle, and per-operator phase increments.
namespace fmchip
{

// Chip samples per LFO step, by lfoRate.
inline constexpr uint8_t LfoPeriods[8] = {108, 77, 71, 67, 62, 44, 8, 5};

// Vibrato depth by PMS; the F-number moves by PmDepth * offset / 2^21 of itself.
inline constexpr int32_t PmDepth[8] = {0, 128, 254, 379, 530, 758, 1516, 3031};

// Detune in increment units, by DT bits 1-0 and key code.
inline constexpr uint8_t DetuneTable[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// In channel 3's per-operator mode, slots 0..2 take their frequency from this ch3Fnum entry;
// slot 3 keeps the channel's own.
inline constexpr uint32_t Ch3FreqIndex[3] = {1, 2, 0};

// 5-bit key code: block and the top four F-number bits (bit 10, then bits 9-7 folded to one).
constexpr uint32_t keyCodeOf(uint32_t fnum, uint32_t block)
{
    const uint32_t f11 = (fnum >> 10) & 1u;
    const uint32_t low3 = (fnum >> 7) & 7u;
    const uint32_t n3 = f11 != 0 ? (low3 != 0 ? 1u : 0u) : (low3 == 7 ? 1u : 0u);
    return (block & 7u) * 4u + f11 * 2u + n3;
}

// Advances the LFO by one chip sample. At-least comparison: after a switch to a faster
// rate, a counter already past the new period steps at once.
inline void stepLfo(FMChipState& chip)
{
    if (chip.lfoEnabled == 0)
        return;
    if (++chip.lfoCounter >= LfoPeriods[chip.lfoRate])
    {
        chip.lfoCounter = 0;
        chip.lfoStep = (chip.lfoStep + 1) & 127u;
    }
}

// Tremolo depth 0..126 from the LFO position: falls over the first half cycle, then rises.
constexpr uint32_t tremoloValue(uint32_t lfoEnabled, uint32_t lfoStep)
{
    if (lfoEnabled == 0)
        return 0;
    return lfoStep < 64 ? (63u - lfoStep) * 2u : (lfoStep - 64u) * 2u;
}

// Vibrato offset -32..+32: a triangle from 0 up to +32, down to -32 and back towards 0.
constexpr int32_t vibratoOffset(uint32_t lfoStep)
{
    const auto step = static_cast<int32_t>(lfoStep);
    if (step < 32)
        return step;
    if (step < 96)
        return 64 - step;
    return step - 128;
}

// The written F-number and block that drive one operator.
struct OperatorFrequency
{
    uint32_t fnum;
    uint32_t block;
};

inline OperatorFrequency operatorFrequency(const FMChipState& chip, int channel, int slot)
{
    if (channel == 2 && chip.ch3Mode != 0 && slot < 3)
    {
        const uint32_t index = Ch3FreqIndex[slot];
        return {chip.ch3Fnum[index], chip.ch3Block[index]};
    }
    const FMChannel& ch = chip.channels[channel];
    return {ch.fnum, ch.block};
}

// Key code that scales the envelope rates: the channel's stored one, or in channel 3's
// per-operator mode the key code of the operator's own written frequency.
inline uint32_t rateKeyCode(const FMChipState& chip, int channel, int slot)
{
    if (channel == 2 && chip.ch3Mode != 0 && slot < 3)
    {
        const uint32_t index = Ch3FreqIndex[slot];
        return keyCodeOf(chip.ch3Fnum[index], chip.ch3Block[index]);
    }
    return chip.channels[channel].keyCode;
}

// The F-number after vibrato (offset already 0 when the LFO or PMS is off), reduced to 12 bits.
constexpr uint32_t modulatedFnum(uint32_t fnum, uint32_t pms, int32_t vibrato)
{
    int64_t f = fnum;
    if (pms != 0)
        f += (static_cast<int64_t>(PmDepth[pms]) * vibrato * f) >> 21;
    return static_cast<uint32_t>(f) & 0xFFFu;
}

// What the four operators of a channel share: the block-shifted base of the modulated
// F-number and the key code that selects the detune.
struct PhaseBase
{
    uint32_t base;
    uint32_t keyCode;
};

constexpr PhaseBase phaseBaseOf(uint32_t modulated, uint32_t block)
{
    // Detune uses the key code of the modulated F-number; its bit 11 does not reach it.
    return {(modulated << block) >> 1, keyCodeOf(modulated & 0x7FFu, block)};
}

// DetuneTable with the sign of DT bit 2 applied, by the whole 3-bit DT and key code.
inline constexpr auto SignedDetune = [] {
    std::array<std::array<int32_t, 32>, 8> table{};
    for (uint32_t dt = 0; dt < 8; ++dt)
        for (uint32_t kc = 0; kc < 32; ++kc)
        {
            const auto detune = static_cast<int32_t>(DetuneTable[dt & 3u][kc]);
            table[dt][kc] = (dt & 4u) != 0 ? -detune : detune;
        }
    return table;
}();

// Twice the frequency multiple, by MUL: the increment is (base x this) >> 1, so MUL 0 gives
// half the base and MUL n exactly n times it (at most 2^17 x 30, no overflow).
inline constexpr uint32_t DoubledMultiple[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};

// Detune, 17-bit wrap (a negative result wraps to a large value), then the multiple, reduced
// to 20 bits.
constexpr uint32_t operatorIncrementOf(const PhaseBase& phase, uint32_t dt, uint32_t mul)
{
    const uint32_t base =
        (phase.base + static_cast<uint32_t>(SignedDetune[dt & 7u][phase.keyCode])) & 0x1FFFFu;
    return ((base * DoubledMultiple[mul & 15u]) >> 1) & 0xFFFFFu;
}

// 20-bit phase increment from a frequency, the vibrato offset (already 0 when the LFO or
// PMS is off) and the operator's detune and multiple.
constexpr uint32_t phaseIncrementOf(uint32_t fnum, uint32_t block, uint32_t pms, int32_t vibrato,
                                    uint32_t dt, uint32_t mul)
{
    return operatorIncrementOf(phaseBaseOf(modulatedFnum(fnum, pms, vibrato), block), dt, mul);
}

// Vibrato offset of a channel for the current LFO position, 0 when it takes no vibrato.
inline int32_t channelVibrato(const FMChipState& chip, const FMChannel& channel)
{
    return chip.lfoEnabled != 0 && channel.pms != 0 ? vibratoOffset(chip.lfoStep) : 0;
}

// Phase increment of one operator for the current sample.
inline uint32_t phaseIncrement(const FMChipState& chip, int channel, int slot)
{
    const FMChannel& ch = chip.channels[channel];
    const FMOperator& op = ch.operators[slot];
    const OperatorFrequency freq = operatorFrequency(chip, channel, slot);
    return phaseIncrementOf(freq.fnum, freq.block, ch.pms, channelVibrato(chip, ch), op.dt, op.mul);
}

// The four increments of a channel whose operators share one frequency, from its
// modulated F-number: the frequency part is worked out once for all four.
inline void sharedFrequencyIncrements(const FMChannel& channel, uint32_t modulated,
                                      uint32_t (&increments)[4])
{
    const PhaseBase phase = phaseBaseOf(modulated, channel.block);
    for (int slot = 0; slot < 4; ++slot)
    {
        const FMOperator& op = channel.operators[slot];
        increments[slot] = operatorIncrementOf(phase, op.dt, op.mul);
    }
}

// Whether the channel's operators take their frequencies from different places.
inline bool hasOperatorFrequencies(const FMChipState& chip, int channel)
{
    return channel == 2 && chip.ch3Mode != 0;
}

// All four increments of a channel for the current sample.
inline void channelIncrements(const FMChipState& chip, int channel, uint32_t (&increments)[4])
{
    const FMChannel& ch = chip.channels[channel];
    if (hasOperatorFrequencies(chip, channel))
    {
        for (int slot = 0; slot < 4; ++slot)
            increments[slot] = phaseIncrement(chip, channel, slot);
        return;
    }
    sharedFrequencyIncrements(ch, modulatedFnum(ch.fnum, ch.pms, channelVibrato(chip, ch)), increments);
}

} // namespace fmchip
