#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The instrument's 53 automatable parameters: nine global ones, then eleven per operator.
namespace params
{
inline constexpr int numParameters = 53;
inline constexpr int numGlobalParameters = 9;
inline constexpr int numOperatorParameters = 11;
inline constexpr int numOperators = 4;

// Operator parameter suffixes in creation order.
inline constexpr std::array<const char*, numOperatorParameters> operatorSuffixes {
    "ar", "d1r", "sl", "d2r", "rr", "tl", "ks", "mul", "dt", "am", "ssg"
};

// Global parameter ids in creation order.
inline constexpr std::array<const char*, numGlobalParameters> globalIds {
    "alg", "fb", "lfoOn", "lfoFreq", "ams", "pms", "ladder", "gain", "bendRange"
};

// Host-order indices, so hot code can reach a parameter without a name lookup.
enum GlobalIndex : int { alg, fb, lfoOn, lfoFreq, ams, pms, ladder, gain, bendRange };
enum OperatorField : int { ar, d1r, sl, d2r, rr, tl, ks, mul, dt, am, ssg };

constexpr int operatorIndex (int op, OperatorField field) noexcept
{
    return numGlobalParameters + op * numOperatorParameters + field;
}
} // namespace params

// "op" + (operatorIndex + 1) + "_" + suffix, e.g. operatorParameterId (2, "d1r") == "op3_d1r".
juce::String operatorParameterId (int operatorIndex, const char* suffix);

// Every parameter id in host order (the order createParameterLayout creates them in).
const std::array<juce::String, params::numParameters>& allParameterIds();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
