#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the instrument from a built VST3 bundle the way a host does, through JUCE's VST3 hosting.
namespace hostkit
{
// The bundle to load when none is named: see PluginLoader.cpp for the search order.
juce::File defaultBundle();

// Describes the bundle's plug-in; empty description and a message in `error` on failure.
juce::PluginDescription describe (const juce::File& bundle, juce::String& error);

// A ready-to-use instance with the given layout and rate, or null with a message in `error`.
std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                 int outputChannels, juce::String& error);
} // namespace hostkit
