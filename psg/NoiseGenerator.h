#pragma once

#include <bit>
#include <cstdint>

// The noise channel's shift register. The console's variant is 16 bits wide with white-noise
// feedback from bits 0 and 3 (a VGM header's "feedback 0x0009, width 16"); other members of the
// family differ, so both come from the caller. Bit 0 is the output; each shift moves the
// register right and feeds the new bit in at the top.
//
// The seed is a single 1 in the top bit (0x8000 for 16 bits): descriptions agree on it for the
// console's chip, and it makes periodic noise a pulse exactly one shift in `width` long.
namespace psg
{
struct NoiseShape
{
    uint32_t feedback = 0x0009;   // bits whose parity is fed back in white noise
    uint32_t width = 16;          // 1..16
};

inline uint32_t noiseSeed(const NoiseShape& shape)
{
    return 1u << (shape.width - 1);
}

// One shift. Periodic noise feeds bit 0 back, so the seed circulates.
inline uint32_t shiftNoise(uint32_t lfsr, const NoiseShape& shape, bool white)
{
    const uint32_t in = white ? static_cast<uint32_t>(std::popcount(lfsr & shape.feedback)) & 1u : lfsr & 1u;
    return (lfsr >> 1) | (in << (shape.width - 1));
}
} // namespace psg
