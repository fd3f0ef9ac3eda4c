/*
 * Stores the packed sound and pad words sparsely, as one child for each word that differs from the
 * fresh instrument. defaults() is the reference for both directions: toTree leaves out what equals
 * it, and fromTree starts from it and overwrites what it can read. Changing a default therefore
 * also changes how states that left that word out will sound.
 */
#include "PsgState.h"

namespace psgstate
{
namespace
{
const juce::Identifier soundType { "SOUND" }, padType { "PAD" }, partId { "part" }, indexId { "index" },
    wordId { "word" }, mixId { "mix" };

// A small index written as plain digits, below `count`; -1 for anything else.
int readIndex (const juce::ValueTree& child, const juce::Identifier& id, int count)
{
    const auto text = child.getProperty (id).toString();
    if (text.isEmpty() || text.length() > 2 || ! text.containsOnly ("0123456789"))
        return -1;
    const int index = text.getIntValue();
    return index < count ? index : -1;
}

// A 32-bit word written as plain decimal digits; false for anything else.
bool readWord (const juce::ValueTree& child, uint32_t& word)
{
    const auto text = child.getProperty (wordId).toString();
    // Ten digits are enough for 4294967295, the largest word. Something like 9999999999 also
    // passes, but fits in 64 bits and is refused by the range test below. On failure the caller's
    // word is left untouched.
    if (text.isEmpty() || text.length() > 10 || ! text.containsOnly ("0123456789"))
        return false;
    const auto value = text.getLargeIntValue();
    if (value < 0 || value > 0xffffffffLL)
        return false;
    word = static_cast<uint32_t> (value);
    return true;
}

juce::ValueTree wordChild (const juce::Identifier& type, const juce::Identifier& indexName, size_t index, uint32_t word)
{
    juce::ValueTree child (type);
    child.setProperty (indexName, static_cast<int> (index), nullptr);
    // Written as text from a 64-bit number, since a word with its top bit set would turn negative
    // as an int and readWord accepts no minus sign.
    child.setProperty (wordId, juce::String (static_cast<juce::int64> (word)), nullptr);
    return child;
}
} // namespace

Words defaults() noexcept
{
    Words words;
    for (size_t part = 0; part < words.sounds.size(); ++part)
        words.sounds[part] = performance::packPsg (performance::defaultPsgSound (static_cast<int> (part)));
    for (size_t pad = 0; pad < words.pads.size(); ++pad)
        words.pads[pad] = performance::packPadNoise (performance::defaultPadNoise (static_cast<int> (pad)));
    return words;
}

juce::ValueTree toTree (const Words& words)
{
    const auto fresh = defaults();
    juce::ValueTree element (elementType);
    // Zero means nothing is muted or soloed, which is also what a missing attribute reads as.
    if (words.mix != 0)
        element.setProperty (mixId, static_cast<int> (words.mix), nullptr);
    for (size_t part = 0; part < words.sounds.size(); ++part)
        if (words.sounds[part] != fresh.sounds[part])
            element.appendChild (wordChild (soundType, partId, part, words.sounds[part]), nullptr);
    for (size_t pad = 0; pad < words.pads.size(); ++pad)
        if (words.pads[pad] != fresh.pads[pad])
            element.appendChild (wordChild (padType, indexId, pad, words.pads[pad]), nullptr);
    return element;
}

Words fromTree (const juce::ValueTree& element)
{
    auto words = defaults();
    if (! element.isValid())
        return words;
    // Muting part 0 and soloing part 1 is 1 + 2 * 16, saved as "33". A value above 255, such as
    // "300", leaves the mix at 0.
    if (const auto mix = element.getProperty (mixId).toString();
        mix.isNotEmpty() && mix.length() <= 3 && mix.containsOnly ("0123456789") && mix.getIntValue() <= 0xff)
        words.mix = static_cast<uint8_t> (mix.getIntValue());
    for (const auto& child : element)
    {
        uint32_t word = 0;
        if (child.hasType (soundType))
        {
            // The index is checked before the word is read. Unpacking and repacking puts the word
            // in the form packPsg produces, the same form defaults() holds and later comparisons
            // expect. If two children name the same part, the later readable one wins.
            if (const int part = readIndex (child, partId, performance::numPsgParts); part >= 0 && readWord (child, word))
                words.sounds[(size_t) part] = performance::packPsg (performance::unpackPsg (word));
        }
        else if (child.hasType (padType))
        {
            if (const int pad = readIndex (child, indexId, performance::numPads); pad >= 0 && readWord (child, word))
                words.pads[(size_t) pad] = performance::packPadNoise (performance::unpackPadNoise (word));
        }
    }
    return words;
}
} // namespace psgstate
