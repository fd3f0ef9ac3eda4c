#include "DrumPadState.h"

namespace drumpadstate
{
namespace
{
const juce::Identifier padType { "PAD" }, indexId { "index" }, nameId { "name" }, dataId { "data" };
} // namespace

bool hasUserPads (const performance::PadSet& pads) noexcept
{
    for (const auto& bytes : pads.bytes)
        if (! bytes.empty())
            return true;
    return false;
}

juce::ValueTree toTree (const performance::PadSet& pads)
{
    juce::ValueTree element (elementType);
    for (size_t pad = 0; pad < pads.bytes.size(); ++pad)
    {
        const auto& bytes = pads.bytes[pad];
        if (bytes.empty())
            continue;
        juce::ValueTree child (padType);
        child.setProperty (indexId, static_cast<int> (pad), nullptr);
        child.setProperty (nameId, juce::String::fromUTF8 (pads.names[pad].c_str()), nullptr);
        child.setProperty (dataId, juce::Base64::toBase64 (bytes.data(), bytes.size()), nullptr);
        element.appendChild (child, nullptr);
    }
    return element;
}

performance::PadSet fromTree (const juce::ValueTree& element)
{
    performance::PadSet pads;
    if (! element.isValid())
        return pads;
    // Base64 takes four characters for three bytes; anything longer than the longest pad is
    // refused before it is decoded.
    constexpr int maxText = (performance::maxPadBytes + 2) / 3 * 4;
    for (const auto& child : element)
    {
        if (! child.hasType (padType))
            continue;
        const auto indexText = child.getProperty (indexId).toString();
        if (indexText.isEmpty() || indexText.length() > 2 || ! indexText.containsOnly ("0123456789"))
            continue;
        const int pad = indexText.getIntValue();
        if (pad >= performance::numPads)
            continue;
        const auto text = child.getProperty (dataId).toString();
        if (text.isEmpty() || text.length() > maxText)
            continue;
        juce::MemoryOutputStream decoded;
        if (! juce::Base64::convertFromBase64 (decoded, text) || decoded.getDataSize() == 0
            || decoded.getDataSize() > static_cast<size_t> (performance::maxPadBytes))
            continue;
        const auto* data = static_cast<const uint8_t*> (decoded.getData());
        pads.bytes[(size_t) pad].assign (data, data + decoded.getDataSize());
        pads.names[(size_t) pad] = child.getProperty (nameId).toString().substring (0, 256).toStdString();
    }
    return pads;
}
} // namespace drumpadstate
