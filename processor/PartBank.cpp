/*
 * Keeps six sounds as arrays of atomic floats and converts the whole bank to and from a value
 * tree. The constructor builds one fresh sound, which reset() copies into each part, isFresh()
 * compares against and fromTree() falls back on. The selected part's slots can lag behind the host
 * parameters, so toTree() takes that part's live values from its caller. Nothing here tells the
 * audio side of a change: the processor raises its sound generation or rewrites the patch
 * afterwards.
 */
#include "PartBank.h"

#include "FactoryPresets.h"

#include <cmath>

namespace
{
const juce::Identifier selectedId { "selected" }, partType { "PART" }, programId { "program" }, nameId { "name" },
    valuesId { "values" }, velocityId { "velocity" }, voiceModeId { "voiceMode" }, glideId { "glide" },
    stereoId { "stereo" }, muteId { "mute" }, soloId { "solo" };

// A position in these lists is the enum's value, used as an index by toTree and cast back by
// fromTree, so the order must follow the enums. The texts themselves are what saved states hold.
constexpr std::array<const char*, 3> voiceModeNames { "poly", "mono", "legato" };
constexpr std::array<const char*, 4> stereoNames { "off", "right", "left", "both" };

// A whole number written as plain digits within 0..maximum (or -1 where allowed); else -2.
int32_t readNumber (const juce::ValueTree& element, const juce::Identifier& id, int32_t maximum)
{
    auto text = element.getProperty (id).toString();
    const bool negative = text.startsWithChar ('-');
    if (negative)
        text = text.substring (1);
    // The sign is already gone, so six digits are at most 999999 and getIntValue cannot overflow.
    // A missing attribute reads as empty text and ends here too.
    if (text.isEmpty() || text.length() > 6 || ! text.containsOnly ("0123456789"))
        return -2;
    const int32_t value = text.getIntValue();
    // "-1" gives -1 whatever the maximum is, while "-5" and "-0" give -2. A caller with no use for
    // -1 must therefore test for >= 0, not for -2.
    if (negative)
        return value == 1 ? -1 : -2;
    return value <= maximum ? value : -2;
}

template <size_t N>
int32_t readName (const juce::ValueTree& element, const juce::Identifier& id, const std::array<const char*, N>& names,
                  int32_t fallback)
{
    const auto text = element.getProperty (id).toString();
    for (size_t i = 0; i < N; ++i)
        if (text == names[i])
            return static_cast<int32_t> (i);
    return fallback;
}
} // namespace

PartBank::PartBank (const std::array<float, params::numParameters>& fresh) : freshValues (fresh)
{
    // Shared parameters are overlaid as well. An index the program does not set keeps the value
    // passed in.
    forEachPresetValue (0, [this] (int index, int32_t value) { freshValues[(size_t) index] = static_cast<float> (value); });
    reset();
}

bool PartBank::isShared (int parameterIndex) noexcept
{
    // These four still have a slot in each part's values, so an index means the same parameter
    // everywhere, including in the saved list.
    return parameterIndex == params::lfoOn || parameterIndex == params::lfoFreq || parameterIndex == params::ladder
           || parameterIndex == params::gain;
}

void PartBank::reset()
{
    for (auto& part : parts)
    {
        for (size_t i = 0; i < freshValues.size(); ++i)
            part.values[i].store (freshValues[i], std::memory_order_relaxed);
        part.settings.store (performance::packPart ({}), std::memory_order_relaxed);
        part.program.store (0, std::memory_order_relaxed);
    }
    for (auto& name : fileNames)
        name = {};
    selected.store (0, std::memory_order_relaxed);
}

void PartBank::setProgram (int part, int program) noexcept
{
    // The unsigned comparison also turns away negative parts: -1 becomes a huge number.
    if (static_cast<unsigned> (part) >= static_cast<unsigned> (numParts))
        return;
    auto& p = parts[(size_t) part];
    forEachPresetValue (program, [&p] (int index, int32_t value)
    {
        if (! isShared (index))
            p.values[(size_t) index].store (static_cast<float> (value), std::memory_order_relaxed);
    });
    // A file name from an earlier sound stays in fileNames, which belongs to the message thread.
    // getPartName shows it only while the program is negative.
    p.program.store (program, std::memory_order_relaxed);
}

bool PartBank::isFresh() const
{
    // Past this test part 0 is the selected one, which the p == 0 case below relies on.
    if (selected.load (std::memory_order_relaxed) != 0)
        return false;
    for (size_t p = 0; p < parts.size(); ++p)
    {
        const auto& part = parts[p];
        if (part.settings.load (std::memory_order_relaxed) != performance::packPart ({}) || fileNames[p].isNotEmpty())
            return false;
        // The selected part's sound and program are the parameters' and the program's: they are
        // in the state already.
        if (p == 0)
            continue;
        if (part.program.load (std::memory_order_relaxed) != 0)
            return false;
        // Exact comparison works because reset() stores these very floats, so an untouched slot is
        // equal to its fresh value.
        for (size_t i = 0; i < freshValues.size(); ++i)
                if (! isShared (static_cast<int> (i)) && part.values[i].load (std::memory_order_relaxed) != freshValues[i])
                    return false;
    }
    return true;
}

juce::ValueTree PartBank::toTree (const std::array<float, params::numParameters>& selectedValues) const
{
    juce::ValueTree element (elementType);
    // Read once, so the saved selection and the part that receives selectedValues agree.
    const int chosen = selected.load (std::memory_order_relaxed);
    element.setProperty (selectedId, chosen, nullptr);
    // Children carry no part number: their order is the numbering, so all six are written, even
    // unchanged ones.
    for (int p = 0; p < numParts; ++p)
    {
        const auto& part = parts[(size_t) p];
        const auto s = performance::unpackPart (part.settings.load (std::memory_order_relaxed));
        juce::ValueTree child (partType);
        child.setProperty (programId, part.program.load (std::memory_order_relaxed), nullptr);
        child.setProperty (nameId, fileNames[(size_t) p], nullptr);
        child.setProperty (velocityId, s.velocityPercent, nullptr);
        child.setProperty (voiceModeId, voiceModeNames[static_cast<size_t> (s.voiceMode)], nullptr);
        child.setProperty (glideId, s.glideMs, nullptr);
        child.setProperty (stereoId, stereoNames[static_cast<size_t> (s.stereo)], nullptr);
        child.setProperty (muteId, s.muted ? 1 : 0, nullptr);
        child.setProperty (soloId, s.soloed ? 1 : 0, nullptr);
        juce::StringArray values;
        // With part 2 selected, child 2 gets selectedValues and the other five get their bank
        // slots. Shared values are written too, which keeps token i equal to parameter i.
        for (size_t i = 0; i < freshValues.size(); ++i)
            values.add (juce::String (p == chosen ? selectedValues[i] : part.values[i].load (std::memory_order_relaxed)));
        child.setProperty (valuesId, values.joinIntoString (" "), nullptr);
        element.appendChild (child, nullptr);
    }
    return element;
}

void PartBank::fromTree (const juce::ValueTree& element, const std::function<float (int, float)>& legal)
{
    // Resetting first means that whatever the element lacks or damages below is already at its
    // fresh value.
    reset();
    if (! element.isValid())
        return;
    // The highest part is 5, so "6" reads as -2 and selects part 0, as "-1" does.
    const int32_t chosen = readNumber (element, selectedId, numParts - 1);
    selected.store (chosen >= 0 ? chosen : 0, std::memory_order_relaxed);

    // Only PART children advance p, so a foreign child does not shift the parts after it. A PART
    // with damaged attributes still takes its place.
    int p = 0;
    for (const auto& child : element)
    {
        if (! child.hasType (partType))
            continue;
        if (p >= numParts)
            break;
        auto& part = parts[(size_t) p];
        const performance::PartSettings defaults;
        performance::PartSettings s;
        const auto number = [&] (const juce::Identifier& id, int32_t maximum, int32_t fallback)
        {
            const auto value = readNumber (child, id, maximum);
            return value >= 0 ? value : fallback;
        };
        s.velocityPercent = number (velocityId, performance::Settings::maxVelocityPercent, defaults.velocityPercent);
        s.voiceMode = static_cast<performance::VoiceMode> (
            readName (child, voiceModeId, voiceModeNames, static_cast<int32_t> (defaults.voiceMode)));
        s.glideMs = number (glideId, performance::Settings::maxGlideMs, defaults.glideMs);
        s.stereo = static_cast<performance::Stereo> (readName (child, stereoId, stereoNames, static_cast<int32_t> (defaults.stereo)));
        // With a maximum of 1, a text such as "2" falls back to 0 and leaves the part unmuted.
        s.muted = number (muteId, 1, 0) == 1;
        s.soloed = number (soloId, 1, 0) == 1;
        part.settings.store (performance::packPart (s), std::memory_order_relaxed);

        const auto program = readNumber (child, programId, numFactoryPresets - 1);
        // -1 is a real value here, a sound file's part, and is kept. Only -2, the unreadable case,
        // becomes program 0.
        part.program.store (program >= -1 ? program : 0, std::memory_order_relaxed);
        fileNames[(size_t) p] = child.getProperty (nameId).toString().substring (0, 256);

        // Plain numbers separated by spaces; a value that is not one keeps the fresh value.
        const auto tokens = juce::StringArray::fromTokens (child.getProperty (valuesId).toString().substring (0, 4096), " ", "");
        // A short list leaves the remaining parameters fresh and surplus tokens are ignored. Two
        // spaces in a row make an empty token, which is skipped but still uses up its index.
        for (int i = 0; i < params::numParameters && i < tokens.size(); ++i)
        {
            const auto& token = tokens[i];
            if (token.isEmpty() || token.length() > 16 || ! token.containsOnly ("0123456789.-"))
                continue;
            const double value = token.getDoubleValue();
            if (! std::isfinite (value) || std::abs (value) > 1.0e6)
                continue;
            // The selected part's slots are filled as well, but partValue reads the host
            // parameters for that part, and selectPart overwrites the slots when the selection
            // leaves it.
            part.values[(size_t) i].store (legal (i, static_cast<float> (value)), std::memory_order_relaxed);
        }
        ++p;
    }
}
