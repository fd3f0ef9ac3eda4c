#pragma once

#include "Patch.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// WOPN banks: the General MIDI instrument sets of the chip family's MIDI players, whole banks of
// 128 instruments each, melodic ones (one instrument per program) and percussion ones (one per
// MIDI note, each played at a fixed note of its own).
//
// Layout (all counts big-endian, the version little-endian):
//   version 1: "WOPN2-BANK\0", melodic bank count u16, percussion bank count u16, LFO byte
//   version 2: "WOPN2-B2NK\0", version u16, the same counts and LFO byte, then per bank (melodic
//              ones first) a 32-byte name, bank select LSB, bank select MSB
//   then 128 instruments per melodic bank, then 128 per percussion bank.
// The LFO byte is register $22's (rate in bits 0-2, on in bit 3); version 2 files mark a bank
// for the OPNA in bit 4.
// An instrument is 65 bytes (69 in version 2): a 32-byte name, the note offset (s16), the
// percussion note, the $B0 byte (feedback and algorithm), the $B4 byte (AMS and PMS), then four
// operators of seven register bytes ($30 DT/MUL, $40 TL, $50 RS/AR, $60 AM/D1R, $70 D2R,
// $80 SL/RR, $90 SSG-EG) in register slot order; version 2 adds two s16 delays in milliseconds,
// of the sound while the key is down and after it goes up. An instrument of a version 2 bank
// with both delays 0 is a blank slot.
namespace patches
{
// One operator's register bytes, as the file holds them.
struct WopnOperator
{
    uint8_t dtMul = 0, tl = 0, ksAr = 0, amD1r = 0, d2r = 0, slRr = 0, ssg = 0;

    bool operator== (const WopnOperator&) const = default;
};

struct WopnInstrument
{
    std::string name;           // UTF-8; empty when the file's was not text
    int16_t noteOffset = 0;     // semitones added to the note played
    uint8_t percussionNote = 0; // the note a percussion bank's instrument sounds at
    uint8_t fbAlg = 0;          // register $B0
    uint8_t lfoSensitivity = 0; // register $B4's AMS and PMS
    // Register slot order ($30, $34, $38, $3C), which is the algorithms' operators 1, 3, 2, 4.
    std::array<WopnOperator, 4> ops {};
    int16_t keyOnDelayMs = 0, keyOffDelayMs = 0; // version 2 only
    bool blank = false;                          // a version 2 slot with no instrument in it

    bool operator== (const WopnInstrument&) const = default;
};

struct WopnBankSet
{
    std::string name; // version 2 only
    // The bank select controllers that choose the set. Version 1 stores none: its k-th set of
    // each kind is given LSB k % 128, MSB k / 128, so the first is bank 0 either way.
    uint8_t msb = 0, lsb = 0;
    std::array<WopnInstrument, 128> instruments {};
};

struct WopnBank
{
    int version = 1;
    bool lfoOn = false;
    uint8_t lfoRate = 0; // register $22's rate code, 0-7
    bool opna = false;   // made for the OPNA (version 2's chip flag)
    std::vector<WopnBankSet> melodic, percussion;
};

struct WopnReadResult
{
    WopnBank bank;
    std::vector<std::string> notes; // what was left out, once per kind
    std::string error;

    bool ok() const noexcept { return error.empty(); }
};

// Larger files are refused before they are read: the biggest real banks are a few hundred kB.
inline constexpr uintmax_t maxWopnFileBytes = 16u << 20;

// The whole bank, or a one-line error and an empty bank: every count is checked against the
// bytes there before anything is taken.
WopnReadResult readWopn (std::span<const uint8_t> bytes);
WopnReadResult readWopnFile (const std::filesystem::path& path);

// The instrument as a sound of this instrument's, operators in the algorithms' numbering. The
// note offset, percussion note and delays have no place in a sound and stay with the bank.
Patch wopnPatch (const WopnInstrument& instrument);
} // namespace patches
