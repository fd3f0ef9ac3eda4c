// The editor in a real window on a display (run under Xvfb): it shows, its timers and the boot
// screen run from the message loop, the corner grip and the host resize it within its limits,
// the shelf and the performance screen take the keyboard, and windows can be opened and closed
// many times.

#include "EditorTestSupport.h"

using editortest::runMessageLoop;

namespace
{

// What a plug-in wrapper does with an editor: holds it in a window on the desktop and follows
// its size when the editor resizes itself (through its corner grip).
struct HostWindow final : public juce::Component,
                          private juce::ComponentListener
{
    explicit HostWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        editor.addComponentListener (this);
        addToDesktop (juce::ComponentPeer::windowIsResizable);
        setVisible (true);
    }

    ~HostWindow() override
    {
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // The host resizing its window: the editor takes the size within its own limits.
    void hostResize (int width, int height)
    {
        editor.setBoundsConstrained ({ 0, 0, width, height });
    }

    juce::AudioProcessorEditor& editor;

private:
    void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (c.getWidth(), c.getHeight());
    }
};

template <typename Condition>
bool waitFor (Condition condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        runMessageLoop (5);
    }
    return true;
}

} // namespace

TEST (EditorWindow, ShowsAndRefreshesFromItsOwnTimer)
{
    retro::bootShown = true;
    VezivurEZProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    VezivurEZEditor editor (processor);
    HostWindow window (editor);
    EditorTestAccess a (editor);

    runMessageLoop (200);
    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_TRUE (editor.isShowing());
    EXPECT_EQ (window.getWidth(), 1200);
    EXPECT_EQ (window.getHeight(), 780);

    // Changes from the host reach the list and the roles from the 50 ms timer alone.
    processor.setCurrentProgram (24);
    editortest::setFromHost (processor, "alg", 7.0f);
    EXPECT_TRUE (waitFor ([&] { return a.presetBox().getSelectedId() == 25; }, 2000));
    EXPECT_TRUE (waitFor ([&] { return a.op (0).roleLabel.getText() == "CARRIER"; }, 2000));
}

TEST (EditorWindow, BootScreenPlaysAndRemovesItself)
{
    retro::bootShown = false;
    VezivurEZProcessor processor;
    VezivurEZEditor editor (processor);
    HostWindow window (editor);
    EditorTestAccess a (editor);

    // On screen over everything as soon as the window shows, then gone by itself after its two
    // seconds (longer under a sanitizer, where each frame is slow to draw). On a heavily loaded
    // machine showing the window can itself take longer than the animation, which then has
    // finished already: the flag below still proves it ran to its end.
    if (a.bootScreen() != nullptr)
    {
        EXPECT_TRUE (a.bootScreen()->isShowing());
        EXPECT_EQ (editor.getChildren().getLast(), a.bootScreen());
    }

    EXPECT_TRUE (waitFor ([&] { return a.bootScreen() == nullptr; }, 15000));
    EXPECT_TRUE (retro::bootShown);
}

TEST (EditorWindow, CornerGripAndHostResizeWithinTheLimits)
{
    retro::bootShown = true;
    VezivurEZProcessor processor;
    VezivurEZEditor editor (processor);
    HostWindow window (editor);
    runMessageLoop (100);

    editortest::dragCorner (editor, 200, 100);
    runMessageLoop (50);
    EXPECT_EQ (editor.getWidth(), 1400);
    EXPECT_EQ (editor.getHeight(), 880);
    EXPECT_EQ (window.getWidth(), 1400);
    EXPECT_EQ (window.getHeight(), 880);

    editortest::dragCorner (editor, 4000, 4000);
    runMessageLoop (50);
    EXPECT_EQ (window.getWidth(), 1800);
    EXPECT_EQ (window.getHeight(), 1150);

    window.hostResize (900, 500);
    runMessageLoop (50);
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 740);
    EXPECT_EQ (window.getWidth(), 1100);

    window.hostResize (1234, 987);
    runMessageLoop (50);
    EXPECT_EQ (editor.getWidth(), 1234);
    EXPECT_EQ (editor.getHeight(), 987);
    // Four columns of (1190 - 24) / 4 = 291 px with 8 px gaps from x 22, under a top row of
    // 847 * 36 / 100 = 304 px.
    EXPECT_EQ (EditorTestAccess (editor).op (3).area, juce::Rectangle<int> (919, 424, 291, 535));
}

TEST (EditorWindow, ShelfTakesTheKeyboardAndEscapeClosesIt)
{
    retro::bootShown = true;
    VezivurEZProcessor processor;
    VezivurEZEditor editor (processor);
    HostWindow window (editor);
    EditorTestAccess a (editor);
    runMessageLoop (200);

    a.shelfButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return a.shelf()->isShowing(); }, 2000));

    // Keyboard focus follows the window's focus, which a bare display hands out on request.
    window.getPeer()->grabFocus();
    a.shelfButton().onClick();
    EXPECT_TRUE (waitFor ([&] { return a.shelf()->hasKeyboardFocus (false); }, 2000));

    // A key press as the window delivers it reaches the shelf.
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (a.shelf()->isVisible());
}

TEST (EditorWindow, PFromTheKeyboardOpensThePerformanceScreenAndEscapeClosesIt)
{
    retro::bootShown = true;
    VezivurEZProcessor processor;
    VezivurEZEditor editor (processor);
    HostWindow window (editor);
    EditorTestAccess a (editor);
    runMessageLoop (200);

    // As after a click on the window's background.
    window.getPeer()->grabFocus();
    editor.grabKeyboardFocus();
    ASSERT_TRUE (waitFor ([&] { return editor.hasKeyboardFocus (false); }, 2000));

    // Twice: closing hands the keyboard back, so P works again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        EXPECT_TRUE (window.getPeer()->handleKeyPress (juce::KeyPress ('p')));
        EXPECT_TRUE (a.performanceScreen()->isShowing());
        EXPECT_TRUE (waitFor ([&] { return a.performanceScreen()->hasKeyboardFocus (false); }, 2000));

        window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_FALSE (a.performanceScreen()->isVisible());
        runMessageLoop (20);
    }
}

TEST (EditorWindow, OpenAndCloseManyWindows)
{
    retro::bootShown = false;
    VezivurEZProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    for (int i = 0; i < 25; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        {
            HostWindow window (*editor);
            runMessageLoop (i % 5 == 0 ? 120 : 40);
            EXPECT_TRUE (editor->isShowing());

            if (i % 3 == 1)
                window.hostResize (1100 + 20 * i, 740 + 10 * i);
            if (i % 4 == 2)
                processor.setCurrentProgram ((i * 7) % 46);
            runMessageLoop (20);
        }
        // As a plug-in wrapper closes an editor: the processor is told first.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        runMessageLoop (10);
    }
}
