#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "PerformanceSettings.h"

// The performance settings inside the saved state: one PERFORMANCE element beside the parameters,
// which a reader that knows nothing of it skips. A state without it plays with the defaults; a
// value that is missing, damaged or out of range falls back to its own default.
namespace performancestate
{
inline const juce::Identifier elementType { "PERFORMANCE" };

juce::ValueTree toTree (const performance::Settings& settings);
performance::Settings fromTree (const juce::ValueTree& element);
} // namespace performancestate
