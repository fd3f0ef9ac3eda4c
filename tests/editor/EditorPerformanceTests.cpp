// The performance screen inside the editor: how it opens, and that it reads and writes the
// processor's settings.

#include "EditorTestSupport.h"

using editortest::Fixture;
using editortest::pumpMessages;
using performance::Settings;
using performance::Stereo;
using retro::PerformanceScreen;

namespace
{
void expectOpenAboveEverything (VezivurEZEditor& editor, PerformanceScreen& screen)
{
    EXPECT_TRUE (screen.isVisible());
    EXPECT_EQ (screen.getBounds(), editor.getLocalBounds());

    // Only the always-on-top corner grip may lie above it.
    const auto index = editor.getIndexOfChildComponent (&screen);
    for (auto* child : editor.getChildren())
    {
        if (child != &screen && ! child->isAlwaysOnTop())
        {
            EXPECT_LT (editor.getIndexOfChildComponent (child), index);
        }
    }
}
} // namespace

TEST (EditorPerformance, TheProgramMenuItemOpensTheScreen)
{
    Fixture f;
    auto a = f.access();
    auto* screen = a.performanceScreen();
    ASSERT_NE (screen, nullptr);
    EXPECT_FALSE (screen->isVisible());

    const auto items = a.programMenuItems();
    const juce::PopupMenu::Item* performanceItem = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
        if (it.getItem().text == juce::String::fromUTF8 ("Performance\xe2\x80\xa6"))
            performanceItem = &it.getItem();

    ASSERT_NE (performanceItem, nullptr);
    // A menu only runs the action of an item that has an id.
    EXPECT_NE (performanceItem->itemID, 0);
    ASSERT_TRUE (performanceItem->action != nullptr);

    // The shelf may be open already; the screen goes over it.
    a.shelfButton().triggerClick();
    pumpMessages();
    performanceItem->action();
    expectOpenAboveEverything (*f.editor, *screen);

    EXPECT_TRUE (screen->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (screen->isVisible());
    EXPECT_TRUE (a.shelf()->isVisible());
}

TEST (EditorPerformance, PAndCtrlPOpenTheScreenOtherKeysDoNot)
{
    struct Case
    {
        juce::KeyPress key;
        bool opens;
    };

    const Case cases[] = {
        { juce::KeyPress ('p'), true },
        { juce::KeyPress ('P'), true },
        { juce::KeyPress ('p', juce::ModifierKeys::ctrlModifier, 0), true },
        { juce::KeyPress ('P', juce::ModifierKeys::commandModifier, 0), true },
        { juce::KeyPress ('p', juce::ModifierKeys::shiftModifier, 'P'), false },
        { juce::KeyPress ('p', juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('o'), false },
        { juce::KeyPress (juce::KeyPress::escapeKey), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        Fixture f;
        auto* screen = f.access().performanceScreen();
        EXPECT_EQ (f.editor->keyPressed (c.key), c.opens);
        EXPECT_EQ (screen->isVisible(), c.opens);
        if (c.opens)
        {
            expectOpenAboveEverything (*f.editor, *screen);
        }
    }
}

TEST (EditorPerformance, ChangesReachTheProcessorAndTheProcessorsReachTheScreen)
{
    Fixture f;
    auto* screen = f.access().performanceScreen();

    Settings before;
    before.glideMs = 120;
    before.sustainPedal = true;
    f.processor->setPerformanceSettings (before);
    f.editor->keyPressed (juce::KeyPress ('p'));
    EXPECT_TRUE (screen->getShownSettings() == before); // read on opening

    const auto click = [screen] (juce::Point<int> p) { screen->mouseDown (editortest::clickAt (*screen, p.toFloat())); };
    click (screen->getStepperBounds (PerformanceScreen::glideRow, 1).getCentre());
    click (screen->getOptionBounds (PerformanceScreen::stereoRow, 1).getCentre());

    auto expected = before;
    expected.glideMs = 150;
    expected.stereo = Stereo::left;
    EXPECT_TRUE (f.processor->getPerformanceSettings() == expected);

    // A MIDI controller moves the stereo setting: the screen's own timer shows it.
    expected.stereo = Stereo::right;
    f.processor->setPerformanceSettings (expected);
    editortest::runMessageLoop (PerformanceScreen::refreshIntervalMs * 3);
    EXPECT_EQ (screen->getShownSettings().stereo, Stereo::right);
}

// The rate conversion has no control of its own: a ticked item of the program box's menu.
TEST (EditorPerformance, TheProgramMenuTicksAndSwitchesHqResampling)
{
    Fixture f;
    auto a = f.access();
    const auto hqItem = [&a]
    {
        const auto items = a.programMenuItems();
        for (juce::PopupMenu::MenuItemIterator it (items); it.next();)
            if (it.getItem().text == "HQ resampling")
                return it.getItem();
        return juce::PopupMenu::Item();
    };
    auto item = hqItem();
    ASSERT_EQ (item.text, "HQ resampling");
    EXPECT_NE (item.itemID, 0);
    EXPECT_FALSE (item.isTicked);
    ASSERT_TRUE (item.action != nullptr);

    item.action();
    EXPECT_TRUE (f.processor->isHqResampling());
    EXPECT_GT (f.processor->getLatencySamples(), 0);
    EXPECT_TRUE (hqItem().isTicked);

    hqItem().action();
    EXPECT_FALSE (f.processor->isHqResampling());
    EXPECT_EQ (f.processor->getLatencySamples(), 0);
    EXPECT_FALSE (hqItem().isTicked);
}
