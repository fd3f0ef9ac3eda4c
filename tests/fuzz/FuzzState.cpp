// Arbitrary bytes as a saved state: never a crash or a hang, and nothing changes unless the
// block is a state this instrument wrote (or could have).
#include "VezivurEZProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
struct Instance
{
    juce::ScopedJuceInitialiser_GUI juce;
    VezivurEZProcessor proc;
    Instance() { proc.prepareToPlay (48000.0, 256); }
};

// A block counts as a state when it has the header, valid UTF-8 text and a "PARAMS" root.
// Asked only after the processor took the block, whose own stricter checks make the text safe to
// parse here (JUCE's parser reads past malformed UTF-8).
bool isValidState (const uint8_t* data, size_t size)
{
    if (size <= 8 || std::memcmp (data, "VC2!", 4) != 0)
        return false;
    const auto length = (int) juce::ByteOrder::littleEndianInt (data + 4);
    if (length <= 0)
        return false;
    const int textBytes = std::min ((int) size - 8, length);
    const auto* text = reinterpret_cast<const char*> (data + 8);
    if (! juce::CharPointer_UTF8::isValidString (text, textBytes))
        return false;
    auto xml = juce::parseXML (juce::String::fromUTF8 (text, textBytes));
    return xml != nullptr && xml->hasTagName ("PARAMS");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Instance instance;
    auto& proc = instance.proc;
    if (size > (1 << 20))
        return 0;

    juce::MemoryBlock before;
    proc.getStateInformation (before);
    const int programBefore = proc.getCurrentProgram();

    proc.setStateInformation (data, (int) size);

    juce::MemoryBlock after;
    proc.getStateInformation (after);
    if ((after != before || proc.getCurrentProgram() != programBefore) && ! isValidState (data, size))
        std::abort();

    // Whatever was restored must play.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    proc.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > 16.0f)
                std::abort();

    // Put back a known state so runs stay independent of each other.
    proc.setStateInformation (before.getData(), (int) before.getSize());
    return 0;
}
