// Arbitrary bytes as the renderer's MIDI file input: a clear error or usable events, never a crash.
#include "MidiFileInput.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    juce::MidiMessageSequence events;
    juce::String error;
    if (readMidiEvents (stream, events, error))
    {
        for (const auto* e : events)
            if (! std::isfinite (e->message.getTimeStamp()) || e->message.getTimeStamp() < 0.0)
                std::abort();
    }
    else if (error.isEmpty())
        std::abort();
    return 0;
}
