#pragma once

#include "PatchTestSupport.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

// WOPN banks built byte by byte, as the format lays them out.
namespace patchtest
{
inline void appendBigEndian16 (Bytes& out, int v) { append (out, { (v >> 8) & 0xff, v & 0xff }); }

inline void appendName (Bytes& out, const std::string& name)
{
    Bytes field (32, 0);
    std::copy (name.begin(), name.end(), field.begin());
    out.insert (out.end(), field.begin(), field.end());
}

using OperatorBytes = std::array<int, 7>; // DT/MUL, TL, RS/AR, AM/D1R, D2R, SL/RR, SSG-EG

struct InstrumentBytes
{
    std::string name;
    int noteOffset = 0, percussionNote = 0, fbAlg = 0, lfo = 0;
    std::array<OperatorBytes, 4> ops {}; // register slot order
    int keyOn = 0, keyOff = 0;           // version 2
};

inline void appendInstrument (Bytes& out, const InstrumentBytes& i, int version)
{
    appendName (out, i.name);
    appendBigEndian16 (out, i.noteOffset);
    append (out, { i.percussionNote, i.fbAlg, i.lfo });
    for (const auto& op : i.ops)
        for (const int v : op)
            out.push_back (static_cast<uint8_t> (v));
    if (version >= 2)
    {
        appendBigEndian16 (out, i.keyOn);
        appendBigEndian16 (out, i.keyOff);
    }
}

struct SetBytes
{
    std::string name;
    int lsb = 0, msb = 0;
    std::array<InstrumentBytes, 128> instruments {};
};

inline Bytes bankBytes (int version, int lfo, const std::vector<SetBytes>& melodic, const std::vector<SetBytes>& percussion)
{
    Bytes b;
    appendText (b, version >= 2 ? "WOPN2-B2NK" : "WOPN2-BANK", true);
    if (version >= 2)
        appendU16 (b, version);
    appendBigEndian16 (b, static_cast<int> (melodic.size()));
    appendBigEndian16 (b, static_cast<int> (percussion.size()));
    b.push_back (static_cast<uint8_t> (lfo));
    if (version >= 2)
        for (const auto* kind : { &melodic, &percussion })
            for (const auto& set : *kind)
            {
                appendName (b, set.name);
                append (b, { set.lsb, set.msb });
            }
    for (const auto* kind : { &melodic, &percussion })
        for (const auto& set : *kind)
            for (const auto& instrument : set.instruments)
                appendInstrument (b, instrument, version);
    return b;
}

// A slap bass whose four operators differ in every field.
inline InstrumentBytes slap()
{
    InstrumentBytes i;
    i.name = "Slap Bass";
    i.noteOffset = -12;
    i.fbAlg = (5 << 3) | 4;
    i.lfo = 0xc0 | (2 << 4) | 3; // the pan bits of $B4 are not the sound's
    i.ops = { { { 0x12, 10, 0x1f, 0x05, 0x02, 0x11, 0x00 },
                { 0x57, 30, 0x9e, 0x8c, 0x0a, 0x4b, 0x0d },
                { 0x71, 20, 0x5d, 0x03, 0x1f, 0xff, 0x05 },
                { 0x0f, 40, 0xc1, 0x9f, 0x00, 0x0f, 0x08 } } };
    i.keyOn = 400;
    i.keyOff = 40;
    return i;
}
} // namespace patchtest
