#pragma once

#include <cstdint>

// Envelope phases of one operator. The numeric values are the chip's own state codes.
enum class EnvelopeState : uint32_t
{
    Attack = 0,
    Decay = 1,    // first decay, rate D1R
    Sustain = 2,  // second decay, rate D2R
    Release = 3,
};

// One operator's registers and running state. Every field is a 32-bit integer holding the
// bits noted beside it, so the whole chip stays one flat block of plain data.
struct FMOperator
{
    uint32_t phase = 0;                          // 20 bits; top 10 bits are the waveform position
    int32_t level = 1023;                        // 10-bit envelope attenuation, 0 = loudest
    EnvelopeState egState = EnvelopeState::Release;
    uint32_t keyOn = 0;                          // 1 bit, as last written through $28

    uint32_t dt = 0;                             // 3 bits, $30: 0..3 add, 4..7 subtract
    uint32_t mul = 0;                            // 4 bits, $30
    uint32_t tl = 0;                             // 7 bits, $40
    uint32_t ks = 0;                             // 2 bits, $50
    uint32_t ar = 0;                             // 5 bits, $50
    uint32_t d1r = 0;                            // 5 bits, $60
    uint32_t amOn = 0;                           // 1 bit, $60
    uint32_t d2r = 0;                            // 5 bits, $70
    uint32_t sl = 0;                             // 4 bits, $80
    uint32_t rr = 0;                             // 4 bits, $80
    uint32_t ssg = 0;                            // 4 bits, $90: enable, attack, alternate, hold
    uint32_t ssgHoldDone = 0;                    // 1 bit: the hold toggle has happened this note
    uint32_t ssgInverted = 0;                    // 1 bit: output inverted around 512

    bool operator==(const FMOperator&) const = default;
};
