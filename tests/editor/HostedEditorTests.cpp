// The editor of the built VST3 bundle, opened the way a host opens it (JUCE's VST3 hosting, the
// plug-in view embedded in a host window on a display; run under Xvfb).

#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

// The message loop is JUCE-internal; the host's loop also serves the plug-in's timers and
// posted calls through the run loop it hands to the plug-in view.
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

std::unique_ptr<juce::AudioPluginInstance> loadInstrument()
{
    juce::String error;
    auto instance = hostkit::load (hostkit::defaultBundle(), 48000.0, 512, 2, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// The host's window for the plug-in view: a top-level window on the display.
void showOnDesktop (juce::AudioProcessorEditor& editor)
{
    editor.addToDesktop (juce::ComponentPeer::windowIsResizable);
    editor.setVisible (true);
}

// Closing as a host does: the window is taken off the screen and its last events are handled
// before it is destroyed. (Destroying a visible, resized embedding window outright leaves a
// posted call of JUCE's host-side embedding pointing at it; that is the test host's business,
// not the plug-in's.)
void closeWindow (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    editor->setVisible (false);
    runMessageLoop (50);
    editor.reset();
    runMessageLoop (10);
}

} // namespace

TEST (HostedEditor, OpensAtTheDefaultSizeAndIsResizable)
{
    auto instance = loadInstrument();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    showOnDesktop (*editor);
    runMessageLoop (300);

    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 780);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_NE (editor->getPeer(), nullptr);
    closeWindow (editor);
}

TEST (HostedEditor, HostResizesWithinTheLimits)
{
    auto instance = loadInstrument();
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    showOnDesktop (*editor);
    runMessageLoop (200);

    // The host asks the view what size it may take and then gives it that size.
    const struct { int w, h, expectedW, expectedH; } cases[] {
        { 1500, 900, 1500, 900 },
        { 3000, 2000, 1800, 1150 },
        { 500, 400, 1100, 740 },
        { 1100, 740, 1100, 740 },
        { 1800, 1150, 1800, 1150 },
        { 1200, 780, 1200, 780 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        editor->setSize (c.w, c.h);
        runMessageLoop (100);
        EXPECT_EQ (editor->getWidth(), c.expectedW);
        EXPECT_EQ (editor->getHeight(), c.expectedH);
    }
    closeWindow (editor);
}

TEST (HostedEditor, OpenAndCloseManyTimesWhilePlaying)
{
    auto instance = loadInstrument();
    ASSERT_NE (instance, nullptr);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << i;
        showOnDesktop (*editor);

        // The host keeps calling the audio block and changing programs while the window is up.
        for (int block = 0; block < 4; ++block)
        {
            midi.clear();
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i, (juce::uint8) 100), 0);
            if (block == 2)
                midi.addEvent (juce::MidiMessage::programChange (1, (i * 5) % 46), 0);
            buffer.clear();
            instance->processBlock (buffer, midi);
            runMessageLoop (i % 5 == 0 ? 60 : 15);
        }

        instance->setCurrentProgram ((i * 11) % 46);
        if (i % 4 == 3)
            editor->setSize (1300 + i, 800 + i);
        runMessageLoop (20);

        closeWindow (editor);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }
}
