#pragma once

#include <cstdint>

// One of the six voices; voice i always sounds on chip channel i + 1. In mono and legato only
// the player's home voice plays.
struct Voice
{
    int32_t note = -1;  // MIDI note while sounding, -1 while free
    uint32_t stamp = 0; // event count when last started or released: smaller is older
};
