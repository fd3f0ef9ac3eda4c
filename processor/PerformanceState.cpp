/*
 * Translates the performance settings into named attributes and back, for the processor's save and
 * restore. Enums and switches are stored as words from the lists below, percentages and times as
 * numbers. toTree first passes the settings through performance::limited, then writes six
 * attributes unconditionally and four only when they are set. fromTree reads each attribute by
 * itself, so one bad value does not affect the others.
 */
#include "PerformanceState.h"

#include <array>

namespace performancestate
{
namespace
{
const juce::Identifier velocityId { "velocity" }, voiceModeId { "voiceMode" }, glideId { "glide" },
    sustainId { "sustain" }, ccMapId { "ccMap" }, stereoId { "stereo" }, modeId { "mode" }, channel6Id { "channel6" },
    channel3Id { "channel3" }, psgId { "psg" };

// toTree indexes these lists by enum value and fromTree casts the position back, so the order must
// match the enums. Renaming an entry makes states saved with the old word read as the default.
constexpr std::array<const char*, 3> voiceModeNames { "poly", "mono", "legato" };
constexpr std::array<const char*, 2> ccMapNames { "off", "community" };
constexpr std::array<const char*, 2> switchNames { "off", "on" };
constexpr std::array<const char*, 4> stereoNames { "off", "right", "left", "both" };
constexpr std::array<const char*, 3> modeNames { "poly", "multi", "gm" };
// toTree writes only the second word of this list and the next one. The first is still accepted on
// reading and means off.
constexpr std::array<const char*, 2> channel6Names { "fm", "drums" };
constexpr std::array<const char*, 2> channel3Names { "normal", "special" };

// A whole number written as plain digits within 0..maximum; anything else is the default.
int32_t readNumber (const juce::ValueTree& element, const juce::Identifier& id, int32_t maximum, int32_t fallback)
{
    const auto text = element.getProperty (id).toString();
    // A minus sign fails the digit test, so negatives fall back too. Six digits stay below a
    // million, well inside an int32_t.
    if (text.isEmpty() || text.length() > 6 || ! text.containsOnly ("0123456789"))
        return fallback;
    const int32_t value = text.getIntValue();
    // A number that is too large is replaced, not clamped: with a maximum of 100, "101" gives the
    // fallback and not 100.
    return value <= maximum ? value : fallback;
}

// One of a list of names; anything else is the default.
template <size_t N>
int32_t readName (const juce::ValueTree& element, const juce::Identifier& id, const std::array<const char*, N>& names,
                  int32_t fallback)
{
    const auto text = element.getProperty (id).toString();
    // The comparison is exact, so "Mono" does not match "mono".
    for (size_t i = 0; i < N; ++i)
        if (text == names[i])
            return static_cast<int32_t> (i);
    return fallback;
}
} // namespace

juce::ValueTree toTree (const performance::Settings& in)
{
    // Limiting comes first because the enum values below are used as array indices without a
    // further check.
    const auto s = performance::limited (in);
    juce::ValueTree element (elementType);
    element.setProperty (velocityId, s.velocityPercent, nullptr);
    element.setProperty (voiceModeId, voiceModeNames[static_cast<size_t> (s.voiceMode)], nullptr);
    element.setProperty (glideId, s.glideMs, nullptr);
    element.setProperty (sustainId, switchNames[s.sustainPedal ? 1 : 0], nullptr);
    element.setProperty (ccMapId, ccMapNames[static_cast<size_t> (s.ccMap)], nullptr);
    element.setProperty (stereoId, stereoNames[static_cast<size_t> (s.stereo)], nullptr);
    // The console's settings came later: left out at their defaults, an element reads as it did.
    if (s.mode != performance::Mode::poly)
        element.setProperty (modeId, modeNames[static_cast<size_t> (s.mode)], nullptr);
    if (s.drums)
        element.setProperty (channel6Id, channel6Names[1], nullptr);
    if (s.ch3Special)
        element.setProperty (channel3Id, channel3Names[1], nullptr);
    if (s.psg)
        element.setProperty (psgId, switchNames[1], nullptr);
    return element;
}

performance::Settings fromTree (const juce::ValueTree& element)
{
    const performance::Settings defaults;
    performance::Settings s;
    // A state without the element arrives here as an invalid tree and gets the default settings.
    if (! element.isValid())
        return s;
    s.velocityPercent = readNumber (element, velocityId, performance::Settings::maxVelocityPercent, defaults.velocityPercent);
    s.voiceMode = static_cast<performance::VoiceMode> (
        readName (element, voiceModeId, voiceModeNames, static_cast<int32_t> (defaults.voiceMode)));
    s.glideMs = readNumber (element, glideId, performance::Settings::maxGlideMs, defaults.glideMs);
    // The default switch is cast to 0 or 1 to serve as a list position, and comparing with 1 turns
    // the result back into a bool.
    s.sustainPedal = readName (element, sustainId, switchNames, static_cast<int32_t> (defaults.sustainPedal)) == 1;
    s.ccMap = static_cast<performance::CcMap> (readName (element, ccMapId, ccMapNames, static_cast<int32_t> (defaults.ccMap)));
    s.stereo = static_cast<performance::Stereo> (
        readName (element, stereoId, stereoNames, static_cast<int32_t> (defaults.stereo)));
    s.mode = static_cast<performance::Mode> (readName (element, modeId, modeNames, static_cast<int32_t> (defaults.mode)));
    // These last three fall back to 0, off, to match toTree, which leaves them out when they are
    // off.
    s.drums = readName (element, channel6Id, channel6Names, 0) == 1;
    s.ch3Special = readName (element, channel3Id, channel3Names, 0) == 1;
    s.psg = readName (element, psgId, switchNames, 0) == 1;
    return s;
}
} // namespace performancestate
