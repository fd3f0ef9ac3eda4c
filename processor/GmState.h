#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

// General MIDI's own part of the saved state: one GM element beside the parameters, written only
// when something differs from the fresh instrument: the channels' mute and solo as one word, and
// a loaded bank as its file's bytes (base64) with its name. Missing or damaged, each is the fresh
// setting, so older states load unchanged.
namespace gmstate
{
inline const juce::Identifier elementType { "GM" };

// Banks larger than this are not kept in a project (real ones are a few hundred kB).
inline constexpr size_t maxBankBytes = 4u << 20;

struct Saved
{
    uint32_t mix = 0; // muted channels in the low 16 bits, soloed in the high 16
    juce::String bankName;
    std::vector<uint8_t> bankBytes;

    bool operator== (const Saved&) const = default;
};

juce::ValueTree toTree (const Saved& saved);
Saved fromTree (const juce::ValueTree& element);
} // namespace gmstate
