// The built bundle's editor opened and closed on the message thread while another thread plays
// the instrument, as in a DAW where the user opens the plug-in window during playback. The audio
// thread plays notes, bends, program changes and automation of every parameter; the message
// thread opens, resizes, switches programs, saves state and closes. Run under Xvfb, and in the
// ThreadSanitizer stage for data races.

#include "AllocationCounter.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{

void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

struct AudioThreadResult
{
    std::atomic<bool> finite { true };
    std::atomic<float> peak { 0.0f };
    std::atomic<size_t> allocations { 0 };
    std::atomic<int> blocks { 0 };
};

juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& p)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* param : p.getParameters())
        if (param->isAutomatable() && param != p.getBypassParameter() && param->getName (100) != "Program")
            result.add (param);
    return result;
}

// A host's audio thread: blocks of varying size with MIDI and automation, counted for allocations.
void playUntilStopped (juce::AudioPluginInstance& p, const std::atomic<bool>& stop, AudioThreadResult& result)
{
    const auto params = ownParameters (p);
    juce::Random random (20261215);
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    // JUCE's VST3 wrappers set up once per thread on the first block and the first parameter
    // change; a host's audio thread pays that once, so counting starts after it.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    params[0]->setValueNotifyingHost (params[0]->getValue() < 0.5f ? 1.0f : 0.0f);
    p.processBlock (buffer, midi);

    float peak = 0.0f;
    size_t allocations = 0;
    bool finite = true;
    int blocks = 0;
    while (! stop.load())
    {
        const int n = 1 + random.nextInt (1024);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (int e = random.nextInt (4); --e >= 0;)
        {
            const int pos = random.nextInt (n);
            switch (random.nextInt (5))
            {
                case 0: midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (60), (juce::uint8) (1 + random.nextInt (126))), pos); break;
                case 1: midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (60)), pos); break;
                case 2: midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), pos); break;
                case 3: midi.addEvent (juce::MidiMessage::programChange (1, random.nextInt (46)), pos); break;
                default: midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), pos); break;
            }
        }
        {
            alloccount::ScopedAllocationCount counter;
            params[(blocks * 2) % params.size()]->setValueNotifyingHost (random.nextFloat());
            params[(blocks * 2 + 1) % params.size()]->setValueNotifyingHost (random.nextFloat());
            p.processBlock (buffer, midi);
            allocations += counter.count();
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float v = buffer.getSample (ch, i);
                finite = finite && std::isfinite (v);
                peak = std::max (peak, std::abs (v));
            }
        ++blocks;
        // Roughly real time for small blocks; a host's thread waits for its device between blocks.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    result.finite = finite;
    result.peak = peak;
    result.allocations = allocations;
    result.blocks = blocks;
}

} // namespace

TEST (HostedEditorStress, OpenAndCloseWhileAnotherThreadPlays)
{
    juce::String error;
    auto instance = hostkit::load (hostkit::defaultBundle(), 48000.0, 1024, 2, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_EQ (ownParameters (*instance).size(), 53);

    std::atomic<bool> stop { false };
    AudioThreadResult result;
    std::thread audio ([&] { playUntilStopped (*instance, stop, result); });

    for (int i = 0; i < 12; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << i;
        editor->addToDesktop (juce::ComponentPeer::windowIsResizable);
        editor->setVisible (true);
        runMessageLoop (i % 4 == 0 ? 150 : 40);

        // What a user and a host do with the window up: resize, pick programs, save the project.
        if (i % 3 == 1)
            editor->setSize (1150 + 50 * i, 760 + 30 * i);
        instance->setCurrentProgram ((i * 7) % 46);
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        if (i % 4 == 2)
            instance->setStateInformation (state.getData(), (int) state.getSize());
        runMessageLoop (60);

        editor->setVisible (false);
        runMessageLoop (30);
        editor.reset();
        runMessageLoop (10);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    stop = true;
    audio.join();
    EXPECT_GT (result.blocks.load(), 0);
    EXPECT_TRUE (result.finite.load());
    EXPECT_LT (result.peak.load(), 16.0f);
    EXPECT_EQ (result.allocations.load(), 0u);
}
