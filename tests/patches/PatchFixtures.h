#pragma once

#include "PatchTestSupport.h"

// Small files built by hand from each format's documented layout. Operators are given distinct
// levels (op1 10, op2 30, op3 20, op4 40) so a wrong operator order shows; detune, SSG-EG and
// AM are set where each format keeps them in its own way.
namespace patchtest
{
inline Bytes tfiFixture (bool vgi)
{
    Bytes b { 4, 5 };
    if (vgi)
        b.push_back (0x25); // AMS 2, PMS 5
    // Register order: op1, op3, op2, op4. MUL DT TL RS AR DR SR RR SL SSG.
    append (b, { 1, 3, 10, 0, 31, 5, 0, 7, 2, 5 });                 // SSG 5 lacks the enable bit: off
    append (b, { 2, 1, 20, 1, 30, vgi ? 0x86 : 6, 1, 8, 3, 0 });    // detune 1 = -2; VGI: AM on
    append (b, { 3, 5, 30, 2, 29, 7, 2, 9, 4, 0 });                 // detune 5 = +2
    append (b, { 4, 6, 40, 3, 28, 8, 3, 10, 5, 9 });                // detune 6 = +3, SSG 9
    return b;
}

// Every version holds the same sound. Version 0 has no mode byte and keeps detune as the
// chip's code; version 9 has a byte of its own before the FM data.
inline Bytes dmpFixture (int version)
{
    Bytes b { static_cast<uint8_t> (version) };
    if (version == 11)
        b.push_back (0x02); // the chip's own system
    if (version != 0)
        b.push_back (1); // FM
    if (version == 9)
        b.push_back (0);
    append (b, { 3, 5, 4, 2 }); // PMS FB ALG AMS
    const bool centred = version != 0;
    // MULT TL AR DR SL RR AM RS DT D2R SSG, register order.
    append (b, { 1, 10, 31, 5, 2, 7, 0, 0, centred ? 3 : 0, 0, 0 });
    append (b, { 2, 20, 30, 6, 3, 8, 1, 1, centred ? 0 : 7, 1, 0 });   // op3: AM, detune -3
    append (b, { 3, 30, 29, 7, 4, 9, 0, 2, centred ? 6 : 3, 2, 0 });   // op2: detune +3
    append (b, { 4, 40, 28, 8, 5, 10, 0, 3, centred ? 3 : 0, 3, 13 }); // op4: SSG 13
    return b;
}

inline Bytes y12Fixture()
{
    Bytes b (128, 0);
    // Register bytes: DT/MUL, TL, KS/AR, AM/D1R, D2R, SL/RR, SSG-EG; register order.
    const uint8_t ops[4][7] {
        { 0x01, 10, 0x1f, 0x05, 0, 0x27, 0x00 },
        { 0x53, 20, 0x5e, 0x8a, 1, 0x38, 0x0b }, // op3: detune code 5 (-1), AM, SSG 11
        { 0x22, 30, 0x9d, 0x07, 2, 0x49, 0x00 }, // op2: detune code 2 (+2)
        { 0x71, 40, 0xdc, 0x08, 3, 0x5a, 0x05 }, // op4: detune code 7 (-3); SSG 5 without enable
    };
    for (size_t k = 0; k < 4; ++k)
        for (size_t i = 0; i < 7; ++i)
            b[k * 16 + i] = ops[k][i];
    b[0x40] = 4;
    b[0x41] = 5;
    const std::string name = "Slap bass";
    std::copy (name.begin(), name.end(), b.begin() + 0x50);
    return b;
}

inline std::string opmFixture()
{
    return "// two voices\n"
           "@:0 Bright\n"
           "LFO: 0 0 0 0 0\n"
           "CH: 64 5 4 2 3 120 0\n"
           "M1: 31 5 0 7 2 10 0 1 0 0 0\n"
           "C1: 30 6 1 8 3 30 1 2 6 0 128\n"
           "M2: 29 7 2 9 4 20 2 3 1 0 0\n"
           "C2: 28 8 3 10 5 40 3 4 5 0 0\n"
           "\n"
           "@:1 Noisy\n"
           "LFO: 200 10 0 2 0\n"
           "CH: 64 0 7 0 0 120 1\n"
           "M1: 31 0 0 15 0 0 0 1 0 1 0\n"
           "C1: 31 0 0 15 0 0 0 1 0 0 0\n"
           "M2: 31 0 0 15 0 0 0 1 0 0 0\n"
           "C2: 31 0 0 15 0 0 0 1 0 0 0\n";
}

// The eight bytes per operator of the FM feature, register order.
inline void appendFuiOperators (Bytes& b)
{
    append (b, { 0x31, 10, 0x1f, 0x05, 0, 0x27, 0x00, 0x00 });
    append (b, { 0x12, 20, 0x5e, 0x86, 1, 0x38, 0x0b, 0x08 }); // op3: detune 1 = -2, AM, SSG 11, DT2 1
    append (b, { 0x53, 30, 0x9d, 0x07, 2, 0x49, 0x00, 0x00 }); // op2: detune 5 = +2
    append (b, { 0x64, 40, 0xdc, 0x08, 3, 0x5a, 0x0d, 0x00 }); // op4: detune 6 = +3, SSG 13
}

inline Bytes fuiFixture (int version = 219, int type = 1, const std::string& name = "Brass")
{
    Bytes b;
    appendText (b, "FINS", false);
    appendU16 (b, version);
    appendU16 (b, type);
    appendText (b, "NA", false);
    appendU16 (b, static_cast<int> (name.size() + 1));
    appendText (b, name, true);
    appendText (b, "FM", false);
    appendU16 (b, 1 + 4 + 32);
    append (b, { 0xf4, 0x45, 0x13, 0x20, 0x00 }); // 4 operators all on; ALG 4 FB 5; AMS 2 PMS 3
    appendFuiOperators (b);
    appendText (b, "EN", false);
    return b;
}

// The operator count is 4, or 2 as the old OPN library files have it over four operators.
inline Bytes oldFuiFixture (size_t operatorsKept = 4, int operatorCount = 4)
{
    Bytes b;
    appendText (b, "-Furnace instr.-", false);
    appendU16 (b, 100);
    appendU16 (b, 0);
    appendU32 (b, 32);
    appendU16 (b, 0);
    appendU16 (b, 0);
    appendU32 (b, 0);
    appendText (b, "INST", false);
    appendU32 (b, 0);
    appendU16 (b, 100);
    append (b, { 1, 0 });
    appendText (b, "Lead", true);
    append (b, { 4, 5, 3, 2, operatorCount, 0, 0, 0 }); // ALG FB FMS AMS, operator count
    // am ar dr mult rr sl tl dt2 rs dt d2r ssg, then 20 bytes of other chips' fields.
    const uint8_t ops[4][12] {
        { 0, 31, 5, 1, 7, 2, 10, 0, 0, 3, 0, 0 },
        { 1, 30, 6, 2, 8, 3, 20, 1, 1, 1, 1, 11 }, // op3: AM, DT2 1, detune 1 = -2, SSG 11
        { 0, 29, 7, 3, 9, 4, 30, 0, 2, 5, 2, 0 },  // op2: detune 5 = +2
        { 0, 28, 8, 4, 10, 5, 40, 0, 3, 6, 3, 13 },
    };
    for (size_t k = 0; k < operatorsKept; ++k)
    {
        b.insert (b.end(), std::begin (ops[k]), std::end (ops[k]));
        b.insert (b.end(), 20, 0);
    }
    return b;
}
} // namespace patchtest
