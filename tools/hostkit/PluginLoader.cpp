#include "PluginLoader.h"

namespace hostkit
{
juce::File defaultBundle()
{
    return juce::File (juce::String::fromUTF8 (BRAKKA_VST3_BUNDLE_PATH));
}

juce::PluginDescription describe (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return {};
    }
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return {};
    }
    return *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                 int outputChannels, juce::String& error)
{
    const auto description = describe (bundle, error);
    if (error.isNotEmpty())
        return nullptr;

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    auto layout = instance->getBusesLayout();
    if (layout.outputBuses.isEmpty())
    {
        error = "the plug-in has no output bus";
        return nullptr;
    }
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (outputChannels);
    if (! instance->setBusesLayout (layout))
    {
        error = "the plug-in refused " + juce::String (outputChannels) + " output channel(s)";
        return nullptr;
    }
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}
} // namespace hostkit
