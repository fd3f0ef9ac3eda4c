#pragma once

#include <cstdint>

// The PSG's registers and the one-byte bus protocol that writes them.
//
// Register map (eight registers, addressed by channel 0-3 and type):
//   channel 0-2, type 0: tone period N, 10 bits. The square's frequency is clock / (32 N).
//                        On the console's variant N = 0 and N = 1 hold the output high: games
//                        play samples by writing the volume register of such a channel.
//   channel 0-2, type 1: attenuation, 4 bits, 2 dB a step, 15 = off.
//   channel 3,   type 0: noise control, 3 bits. Bit 2: 1 = white, 0 = periodic. Bits 0-1: the
//                        shift rate clock / 512, / 1024, / 2048, or (3) tone 2's rate.
//                        Any write here reloads the shift register with its seed.
//   channel 3,   type 1: noise attenuation, as for the tones.
//
// The bus takes single bytes:
//   latch  1 c c t d d d d   selects channel cc and type t, and writes dddd to the register's
//                            low four bits (the low three of the noise control).
//   data   0 x d d d d d d   writes the latched register: a tone period's upper six bits, or,
//                            for the 4-bit and 3-bit registers, their low bits again.
// A data byte before any latch has nowhere to go and is ignored.
namespace psg
{
struct PsgRegisters
{
    uint32_t period[3] = {};                  // 10 bits each
    uint32_t attenuation[4] = { 15, 15, 15, 15 };
    uint32_t noise = 0;                       // 3 bits
    uint32_t latchedChannel = 0;              // 2 bits
    uint32_t latchedVolume = 0;               // 1 bit: the latch is for an attenuation
    bool latched = false;                     // no latch byte yet: data bytes are ignored

    bool operator==(const PsgRegisters&) const = default;
};

// Applies one bus byte. True when it wrote the noise control, which reseeds the shift register.
inline bool writeRegister(PsgRegisters& r, uint8_t byte)
{
    const uint32_t b = byte;
    if ((b & 0x80u) != 0)
    {
        r.latched = true;
        r.latchedChannel = (b >> 5) & 3u;
        r.latchedVolume = (b >> 4) & 1u;
    }
    else if (! r.latched)
        return false;

    const bool latch = (b & 0x80u) != 0;
    const uint32_t channel = r.latchedChannel;
    if (r.latchedVolume != 0)
    {
        r.attenuation[channel] = b & 0x0fu;
        return false;
    }
    if (channel == 3)
    {
        r.noise = b & 0x07u;
        return true;
    }
    r.period[channel] = latch ? (r.period[channel] & 0x3f0u) | (b & 0x0fu)
                              : (r.period[channel] & 0x00fu) | ((b & 0x3fu) << 4);
    return false;
}
} // namespace psg
