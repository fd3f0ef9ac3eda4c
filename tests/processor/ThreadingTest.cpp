// The audio thread plays while the message thread does what hosts and the editor do: save and
// restore state, pick programs, move parameters and read the register snapshot.
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (Threading, MessageThreadTrafficWhileAudioRuns)
{
    VezivurEZProcessor proc;
    proc.setPlayConfigDetails (0, 2, 48000.0, 256);
    proc.prepareToPlay (48000.0, 256);
    juce::MemoryBlock saved;
    proc.getStateInformation (saved);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int block = 0; ! stop.load(); ++block)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 40, (juce::uint8) 100), block % 256);
            if (block % 7 == 0)
                midi.addEvent (juce::MidiMessage::programChange (1, block % 46), 100);
            if (block % 5 == 0)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 200);
            proc.processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    finite = false;
        }
    });

    int snapshotSum = 0;
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock state;
        proc.getStateInformation (state);
        if (i % 3 == 0)
            proc.setStateInformation (saved.getData(), (int) saved.getSize());
        proc.setCurrentProgram (i % 46);
        setPlain (proc, "op2_tl", (float) (i % 128));
        snapshotSum += proc.registerSnapshot[0x48].load();
        snapshotSum += proc.getCurrentProgram();
    }
    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
    EXPECT_GE (snapshotSum, 0);
}
