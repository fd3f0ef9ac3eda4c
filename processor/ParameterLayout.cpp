#include "ParameterLayout.h"

#include <memory>
#include <vector>

juce::String operatorParameterId (int operatorIndex, const char* suffix)
{
    return "op" + juce::String (operatorIndex + 1) + "_" + suffix;
}

const std::array<juce::String, params::numParameters>& allParameterIds()
{
    static const auto ids = []
    {
        std::array<juce::String, params::numParameters> result;
        size_t n = 0;
        for (auto* id : params::globalIds)
            result[n++] = id;
        for (int op = 0; op < params::numOperators; ++op)
            for (auto* suffix : params::operatorSuffixes)
                result[n++] = operatorParameterId (op, suffix);
        return result;
    }();
    return ids;
}

namespace
{
using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }

void addInt (Parameters& list, const juce::String& id, const juce::String& name, int maximum, int defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterInt> (pid (id), name, 0, maximum, defaultValue));
}

void addChoice (Parameters& list, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, defaultIndex));
}

void addBool (Parameters& list, const juce::String& id, const juce::String& name, bool defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (pid (id), name, defaultValue));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Parameters list;
    list.reserve (params::numParameters);

    addChoice (list, "alg", "Algorithm", { "1", "2", "3", "4", "5", "6", "7", "8" }, 4);
    addInt (list, "fb", "Feedback", 7, 4);
    addBool (list, "lfoOn", "LFO on", false);
    addChoice (list, "lfoFreq", "LFO rate",
               { "3.98 Hz", "5.56 Hz", "6.02 Hz", "6.37 Hz", "6.88 Hz", "9.63 Hz", "48.1 Hz", "72.2 Hz" }, 0);
    addInt (list, "ams", "Tremolo depth (AMS)", 3, 0);
    addInt (list, "pms", "Vibrato depth (PMS)", 7, 0);
    addBool (list, "ladder", "DAC distortion (MD1)", true);
    list.push_back (std::make_unique<juce::AudioParameterFloat> (
        pid ("gain"), "Output", juce::NormalisableRange<float> (-24.0f, 18.0f, 0.1f, 1.0f), 9.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB")));
    addInt (list, "bendRange", "Pitch bend range", 12, 2);

    const juce::StringArray detuneTexts { "0", "+1", "+2", "+3", "-0", "-1", "-2", "-3" };
    // The eight SSG-EG shapes drawn with four characters each; index k stands for SSG code 7 + k.
    const juce::StringArray ssgTexts { "off", "\\\\\\\\", "\\___", "\\/\\/", "\\---",
                                       "////", "/---", "/\\/\\", "/___" };

    for (int op = 0; op < params::numOperators; ++op)
    {
        const auto prefix = "Op" + juce::String (op + 1) + " ";
        const auto id = [op] (const char* suffix) { return operatorParameterId (op, suffix); };

        addInt (list, id ("ar"), prefix + "Attack", 31, 31);
        addInt (list, id ("d1r"), prefix + "Decay 1", 31, 0);
        addInt (list, id ("sl"), prefix + "Sustain level", 15, 0);
        addInt (list, id ("d2r"), prefix + "Decay 2", 31, 0);
        addInt (list, id ("rr"), prefix + "Release", 15, 8);
        // Only operator 4 defaults to audible: it is the carrier of every algorithm.
        addInt (list, id ("tl"), prefix + "Level (0 = loud)", 127, op == 3 ? 0 : 127);
        addInt (list, id ("ks"), prefix + "Key scale", 3, 0);
        addInt (list, id ("mul"), prefix + "Multiple", 15, 1);
        addChoice (list, id ("dt"), prefix + "Detune", detuneTexts, 0);
        addBool (list, id ("am"), prefix + "AM on", false);
        addChoice (list, id ("ssg"), prefix + "SSG-EG", ssgTexts, 0);
    }

    jassert (list.size() == params::numParameters);
    return { list.begin(), list.end() };
}
