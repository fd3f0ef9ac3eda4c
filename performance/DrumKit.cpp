#include "DrumKit.h"

#include <array>
#include <cstddef>

namespace performance
{
namespace
{
constexpr std::array<int, numPads> mainNotes { 36, 38, 39, 42, 46, 41, 45, 48, 49 };
constexpr std::array<const char*, numPads> names { "KICK", "SNARE", "CLAP", "CL HAT", "OP HAT", "LO TOM", "MID TOM", "HI TOM", "CRASH" };
} // namespace

int padOfNote (int note) noexcept
{
    switch (note)
    {
        case 35: case 36: return 0;
        // The electric snare shares the snare's pad, the pedal hat the closed hat's, the second
        // crash the first's: a kit this small plays them rather than dropping them.
        case 38: case 40: return 1;
        case 39: return 2;
        case 42: case 44: return 3;
        case 46: return 4;
        case 41: return 5;
        case 45: return 6;
        case 48: return 7;
        case 49: case 57: return 8;
        default: return -1;
    }
}

int padNote (int pad) noexcept
{
    return pad >= 0 && pad < numPads ? mainNotes[(size_t) pad] : -1;
}

const char* padName (int pad) noexcept
{
    return pad >= 0 && pad < numPads ? names[(size_t) pad] : "";
}
} // namespace performance
