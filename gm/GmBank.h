#pragma once

#include "WopnBank.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A loaded bank of GM sounds in place of the built-in map: the melodic sets pick a sound per
// program, the percussion sets one per MIDI 10 note, each set chosen by bank select (CC 0/32).
// Made on the message thread from a WOPN file; read-only afterwards.
namespace gm
{
struct BankSound
{
    std::array<int32_t, 50> values {}; // the factory programs' slot order (GmSounds.h)
    int16_t noteOffset = 0;            // semitones added to the key (melodic)
    uint8_t fixedNote = 0;             // the key a percussion sound always plays at
    bool blank = true;                 // no instrument in the slot
    std::string name;
};

struct BankSet
{
    uint8_t msb = 0, lsb = 0;
    std::array<BankSound, 128> sounds;
};

struct Bank
{
    // More sets than this are left out (real banks hold a handful).
    static constexpr size_t maxSetsPerKind = 64;

    std::string name;
    bool lfoOn = false;
    uint8_t lfoRate = 0;
    std::vector<BankSet> melodic, percussion;

    // The set a bank select picks: the one it names, else the first. -1 with none of that kind.
    int melodicSet (int msb, int lsb) const noexcept { return pick (melodic, msb, lsb); }
    int percussionSet (int msb, int lsb) const noexcept { return pick (percussion, msb, lsb); }

private:
    static int pick (const std::vector<BankSet>& sets, int msb, int lsb) noexcept;
};

// The bank's instruments as sounds of this instrument; `name` is what the screens show.
Bank bankFromWopn (const patches::WopnBank& wopn, std::string name);

// A sound's values in the factory programs' slot order.
std::array<int32_t, 50> patchValues (const patches::Patch& patch, bool lfoOn, uint8_t lfoRate);
} // namespace gm
