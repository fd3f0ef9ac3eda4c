#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "DrumKit.h"
#include "PsgSound.h"

#include <array>
#include <cstdint>

// The PSG parts' sounds and the drum pads' noise inside the saved state: one PSG element beside
// the parameters, written only when something differs from the fresh instrument, holding only
// what differs. Each sound is its packed word in decimal; a word that is missing or damaged is
// the part's (or pad's) fresh setting, so older states load unchanged. Mute and solo are one
// attribute of the element, written while any is set.
namespace psgstate
{
inline const juce::Identifier elementType { "PSG" };

struct Words
{
    std::array<uint32_t, performance::numPsgParts> sounds {};
    std::array<uint32_t, performance::numPads> pads {};
    uint8_t mix = 0; // the parts' mute in the low four bits, their solo in the high four

    bool operator== (const Words&) const = default;
};

// The fresh instrument's words.
Words defaults() noexcept;

juce::ValueTree toTree (const Words& words);
Words fromTree (const juce::ValueTree& element);
} // namespace psgstate
