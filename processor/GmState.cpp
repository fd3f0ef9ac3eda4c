#include "GmState.h"

namespace gmstate
{
namespace
{
const juce::Identifier mixId { "mix" }, bankId { "bank" }, bankNameId { "bankName" };
} // namespace

juce::ValueTree toTree (const Saved& saved)
{
    juce::ValueTree element (elementType);
    if (saved.mix != 0)
        element.setProperty (mixId, juce::String (static_cast<juce::int64> (saved.mix)), nullptr);
    if (! saved.bankBytes.empty())
    {
        element.setProperty (bankNameId, saved.bankName, nullptr);
        element.setProperty (bankId, juce::Base64::toBase64 (saved.bankBytes.data(), saved.bankBytes.size()), nullptr);
    }
    return element;
}

Saved fromTree (const juce::ValueTree& element)
{
    Saved saved;
    if (! element.isValid())
        return saved;
    if (const auto text = element.getProperty (mixId).toString();
        text.isNotEmpty() && text.length() <= 10 && text.containsOnly ("0123456789"))
        if (const auto value = text.getLargeIntValue(); value >= 0 && value <= 0xffffffffLL)
            saved.mix = static_cast<uint32_t> (value);

    const auto text = element.getProperty (bankId).toString();
    // Base64 holds 3 bytes in 4 characters: an absurd length is refused before decoding.
    if (text.isNotEmpty() && static_cast<size_t> (text.length()) <= maxBankBytes / 3 * 4 + 4)
    {
        juce::MemoryOutputStream decoded;
        if (juce::Base64::convertFromBase64 (decoded, text) && decoded.getDataSize() > 0)
        {
            const auto* bytes = static_cast<const uint8_t*> (decoded.getData());
            saved.bankBytes.assign (bytes, bytes + decoded.getDataSize());
            saved.bankName = element.getProperty (bankNameId).toString().substring (0, 200);
        }
    }
    return saved;
}
} // namespace gmstate
