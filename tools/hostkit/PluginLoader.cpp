#include "PluginLoader.h"

#include <cstdlib>

namespace hostkit
{
juce::File defaultBundle()
{
    // BRAKKA_VST3_BUNDLE lets a test aim the same programs at another copy, e.g. one unpacked from
    // the package. An installed program takes the bundle installed beside it (<prefix>/bin and
    // <prefix>/lib/vst3) before the build's own, then the user's and the system's VST3 folders.
    if (const auto* chosen = std::getenv ("BRAKKA_VST3_BUNDLE"); chosen != nullptr && *chosen != 0)
        return juce::File (juce::String::fromUTF8 (chosen));
    const juce::File built (juce::String::fromUTF8 (BRAKKA_VST3_BUNDLE_PATH));
    const auto name = built.getFileName();
    const auto programDir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    for (const auto& candidate : { programDir.getSiblingFile ("lib").getChildFile ("vst3").getChildFile (name), built,
                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/" + name),
                                   juce::File ("/usr/local/lib/vst3").getChildFile (name),
                                   juce::File ("/usr/lib/vst3").getChildFile (name) })
        if (candidate.isDirectory())
            return candidate;
    return built;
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
