/*
 * Checks a drum screen that asks a callback for a pad's file name and reports the user's choices
 * through other callbacks. The fixture owns the names and the screen keeps a shown copy, so a test
 * drives the screen and then reads back either the copy or what the callbacks recorded. Pad,
 * button and limit line rectangles come from the screen's own getters, which lets the layout
 * checks run at several window sizes. Drawing is checked by painting into an image and looking for
 * pixels of the right colour in those rectangles.
 */
#include "DrumScreen.h"
#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using retro::DrumScreen;
using namespace screentest;

namespace
{

// A screen over a stand-in for the processor's pads: pad 1 (the snare) plays a file.
struct DrumFixture : public ::testing::Test
{
    DrumFixture()
    {
        // The other eight names stay empty, which stands for a pad on its built-in sound.
        names[1] = "snare.wav";
        screen.onClose = [this] { ++closeCalls; };
        // Clearing the name imitates the processor dropping the file, so the screen finds an empty
        // name when it next asks for this pad.
        screen.onUseBuiltIn = [this] (int pad) { builtIns.push_back (pad); names[(size_t) pad].clear(); };
        screen.setSize (1200, 780);
        screen.refresh();
    }

    std::array<juce::String, 9> names;
    std::vector<int> builtIns;
    int closeCalls = 0;
    // Declared last because its callback reads names: members are built in order and destroyed in
    // reverse, so names outlives the screen.
    DrumScreen screen { [this] (int pad) { return names[(size_t) pad]; } };
};

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id)
{
    // The iterator stays on the top level and does not enter submenus. The returned pointer refers
    // to an item inside the menu, so the caller must keep the menu alive while using it.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();
    return nullptr;
}

} // namespace

TEST_F (DrumFixture, NinePadsInAGridThatFitsEverySizeAndEveryPointFindsItsPad)
{
    for (const auto size : { juce::Point<int> (1100, 740), juce::Point<int> (1200, 780), juce::Point<int> (1800, 1150) })
    {
        SCOPED_TRACE (size.toString());
        screen.setSize (size.x, size.y);

        for (int pad = 0; pad < DrumScreen::numPads; ++pad)
        {
            const auto r = screen.getPadBounds (pad);
            EXPECT_TRUE (screen.getLocalBounds().reduced (20).contains (r));
            EXPECT_GT (r.getWidth(), 300);
            EXPECT_GT (r.getHeight(), 150);
            // getBottomRight() lies one past the last pixel in both directions, so one is taken
            // off to stay inside the pad.
            for (const auto p : { r.getCentre(), r.getTopLeft(), r.getBottomRight() - juce::Point<int> (1, 1) })
            {
                EXPECT_EQ (screen.padAt (p), pad);
                EXPECT_EQ (screen.hitTestItem (p), pad);
            }
            // Starting at pad + 1 compares each pair of pads once and skips a pad against itself.
            for (int other = pad + 1; other < DrumScreen::numPads; ++other)
                EXPECT_FALSE (r.intersects (screen.getPadBounds (other)));
        }

        // Kick, snare, clap along the top; crash last.
        EXPECT_LT (screen.getPadBounds (0).getX(), screen.getPadBounds (1).getX());
        EXPECT_EQ (screen.getPadBounds (0).getY(), screen.getPadBounds (2).getY());
        EXPECT_GT (screen.getPadBounds (3).getY(), screen.getPadBounds (0).getY());
        EXPECT_FALSE (screen.getLimitBounds().intersects (screen.getPadBounds (0)));
    }

    // Between the pads, above them and on the close button nothing is a drop target.
    const auto gapX = screen.getPadBounds (0).getRight() + 4;
    // Four pixels right of pad 0 at its middle height falls in the gap before pad 1.
    EXPECT_EQ (screen.padAt ({ gapX, screen.getPadBounds (0).getCentreY() }), -1);
    EXPECT_EQ (screen.padAt ({ 100, 20 }), -1);
    EXPECT_EQ (screen.hitTestItem (screen.getCloseButtonBounds().getCentre()), DrumScreen::hoverCloseButton);
}

TEST_F (DrumFixture, PadsSayTheirNoteAndTheLimitLineSaysWhatAPadTakes)
{
    EXPECT_EQ (DrumScreen::noteText (0), "NOTE 36");
    EXPECT_EQ (DrumScreen::noteText (1), "NOTE 38");
    // Pads count from 0 to 8, so 9 is the first number out of range and gives an empty text
    // instead of a note.
    EXPECT_TRUE (DrumScreen::noteText (9).isEmpty());
    EXPECT_EQ (DrumScreen::limitText(), "WAV, any rate and bit depth, up to 2 s; played as 8-bit at 13,317 Hz");
    EXPECT_EQ (screen.getShownFileNames()[1], "snare.wav");
    EXPECT_TRUE (screen.getShownFileNames()[0].isEmpty());

    // Everything is drawn: title, limit line, every pad's name.
    const auto image = paintComponent (screen);
    EXPECT_FALSE (boundsWhere (image, { 30, 14, 300, 32 }, isBright).isEmpty());
    EXPECT_FALSE (boundsWhere (image, screen.getLimitBounds(), [] (juce::Colour c) { return c.getRed() > 150; }).isEmpty());
    for (int pad = 0; pad < DrumScreen::numPads; ++pad)
        EXPECT_FALSE (boundsWhere (image, screen.getPadBounds (pad).reduced (12).withHeight (50), isBright).isEmpty()) << pad;
}

TEST_F (DrumFixture, APadMenuLoadsOrPutsTheBuiltInSoundBack)
{
    const auto kick = screen.padMenu (0);
    const auto* load = findItem (kick, DrumScreen::loadItemId);
    ASSERT_NE (load, nullptr);
    // The escaped bytes are UTF-8, which a juce::String has to be told, as its plain char
    // constructor expects ASCII.
    EXPECT_EQ (load->text, juce::String::fromUTF8 ("Load WAV\xe2\x80\xa6"));
    EXPECT_TRUE (load->action != nullptr);
    const auto* kickBuiltIn = findItem (kick, DrumScreen::builtInItemId);
    ASSERT_NE (kickBuiltIn, nullptr);
    EXPECT_EQ (kickBuiltIn->text, "Use built-in sound");
    EXPECT_FALSE (kickBuiltIn->isEnabled); // the kick plays its own sound already

    const auto snare = screen.padMenu (1);
    const auto* builtIn = findItem (snare, DrumScreen::builtInItemId);
    ASSERT_NE (builtIn, nullptr);
    EXPECT_TRUE (builtIn->isEnabled);
    // Calls the item's action directly, as choosing it would. The shown name must then be empty
    // without a refresh from the test.
    builtIn->action();
    EXPECT_EQ (builtIns, std::vector<int> { 1 });
    EXPECT_TRUE (screen.getShownFileNames()[1].isEmpty());

    EXPECT_EQ (screen.padMenu (9).getNumItems(), 0);
}

TEST_F (DrumFixture, DropHighlightTipsAndClosing)
{
    screen.setDropPad (4);
    EXPECT_EQ (screen.getDropPad(), 4);
    // A pad number out of range clears the highlight and is stored as -1.
    screen.setDropPad (-3);
    EXPECT_EQ (screen.getDropPad(), -1);

    screen.getPadTip().setTooltip ("pad");
    screen.getLimitTip().setTooltip ("limit");
    EXPECT_EQ (screen.getTooltipAt (screen.getPadBounds (7).getCentre()), "pad");
    EXPECT_EQ (screen.getTooltipAt (screen.getLimitBounds().getCentre()), "limit");
    EXPECT_TRUE (screen.getTooltipAt (screen.getCloseButtonBounds().getCentre()).isEmpty());

    EXPECT_TRUE (screen.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The close button acts on the press, with no release sent. Together with Escape that makes
    // two closes.
    screen.mouseDown (mouseAt (screen, screen.getCloseButtonBounds().getCentreX(), screen.getCloseButtonBounds().getCentreY()));
    EXPECT_EQ (closeCalls, 2);
    EXPECT_TRUE (builtIns.empty());
}
