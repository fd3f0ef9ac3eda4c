#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "PadExchange.h"

// The user's drum pad samples inside the saved state, so a project travels with its drums: one
// DRUMS element beside the parameters, written only when a pad holds a user sample. A pad whose
// data is damaged, empty or too long plays the built-in sound.
namespace drumpadstate
{
inline const juce::Identifier elementType { "DRUMS" };

bool hasUserPads (const performance::PadSet& pads) noexcept;
juce::ValueTree toTree (const performance::PadSet& pads);
performance::PadSet fromTree (const juce::ValueTree& element);
} // namespace drumpadstate
