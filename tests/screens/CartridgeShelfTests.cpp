#include "CartridgeShelf.h"
#include "FactoryPresets.h"
#include "PixelFont.h"
#include "RetroPalette.h"
#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using retro::CartridgeShelf;
using namespace screentest;

namespace
{

// A shelf at the editor's default size, recording what it asks of its owner.
struct ShelfFixture : public ::testing::Test
{
    ShelfFixture()
    {
        shelf.onClose = [this] { ++closeCalls; };
        shelf.setSize (1200, 780);
    }

    void moveTo (int x, int y) { shelf.mouseMove (mouseAt (shelf, x, y)); }
    void clickAt (int x, int y) { shelf.mouseDown (mouseAt (shelf, x, y)); }
    void clickCentreOf (Rect r) { clickAt (r.getCentreX(), r.getCentreY()); }

    std::vector<int> selected;
    int closeCalls = 0;
    juce::uint32 now = 0;
    CartridgeShelf shelf { retro::makeShelfFamilies(), [this] (int program) { selected.push_back (program); },
                           [this] { return now; } };
};

const juce::KeyPress escape (juce::KeyPress::escapeKey);

} // namespace

//==============================================================================
TEST (ShelfFamilies, FactoryTableGivesEightFamiliesInProgramOrder)
{
    const auto families = retro::makeShelfFamilies();
    ASSERT_EQ (families.size(), 8);

    const int sizes[] = { 7, 6, 5, 6, 7, 5, 7, 3 };
    int next = 0;

    for (int f = 0; f < 8; ++f)
    {
        const auto& family = families.getReference (f);
        ASSERT_EQ (family.programs.size(), sizes[f]) << "family " << f;
        ASSERT_EQ (family.names.size(), sizes[f]);

        for (int k = 0; k < family.programs.size(); ++k)
        {
            EXPECT_EQ (family.programs[k], next);
            EXPECT_EQ (family.name, juce::String::fromUTF8 (factoryPresets[(size_t) next].familyName));
            EXPECT_EQ (family.names[k], juce::String::fromUTF8 (factoryPresets[(size_t) next].presetName));
            ++next;
        }
    }

    EXPECT_EQ (next, numFactoryPresets);
    EXPECT_EQ (families[0].name, "Bajos");
    EXPECT_EQ (families[2].name, "Bronces y vientos");
    EXPECT_EQ (families[3].name, "Cuerdas y colchones");
}

TEST (ShelfFamilies, SoundNamesComeFromTheGivenProgramNames)
{
    const auto families = retro::makeShelfFamilies ([] (int i) { return "P" + juce::String (i); });
    EXPECT_EQ (families[0].names[0], "P0");
    EXPECT_EQ (families[1].names[0], "P7");
    EXPECT_EQ (families[7].names[2], "P45");
}

TEST (ShelfFamilies, NameSplitPicksTheSpaceNearestTheMiddleAndTheEarlierOnATie)
{
    // 17 code points, half 8: the spaces at 7 and 9 are equally near, the earlier wins.
    EXPECT_EQ (retro::cartridgeNameSplitIndex (retro::toPixelCase ("Bronces y vientos")), 7);
    // 19 code points, half 9: the second space sits exactly in the middle.
    EXPECT_EQ (retro::cartridgeNameSplitIndex (retro::toPixelCase ("Cuerdas y colchones")), 9);
    EXPECT_EQ (retro::cartridgeNameSplitIndex ("TECLADOS"), -1);
    EXPECT_EQ (retro::cartridgeNameSplitIndex (""), -1);
    // Code points, not bytes: each accented capital counts once (by bytes the first space would
    // be the nearer one).
    const auto accented = juce::String::fromUTF8 ("\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89 A BBBBBBB");
    EXPECT_EQ (retro::cartridgeNameSplitIndex (accented), 8);
}

//==============================================================================
TEST_F (ShelfFixture, ShelfViewPlacesEightCartridgesAtTheDefaultSize)
{
    const int xs[] = { 85, 347, 609, 871 };

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (shelf.getCartridgeBounds (i), Rect (xs[i % 4], i < 4 ? 58 : 415, 244, 339)) << "cartridge " << i;

    EXPECT_EQ (shelf.getCloseButtonBounds(), Rect (1136, 14, 44, 32));
}

TEST_F (ShelfFixture, FamilyViewShowsOnlyTheOpenCartridgeAndTheList)
{
    clickCentreOf (shelf.getCartridgeBounds (2));
    ASSERT_EQ (shelf.getOpenFamily(), 2);

    EXPECT_EQ (shelf.getCartridgeBounds (2), Rect (30, 153, 363, 505));

    for (int i = 0; i < 8; ++i)
    {
        if (i != 2)
        {
            EXPECT_TRUE (shelf.getCartridgeBounds (i).isEmpty()) << "cartridge " << i;
        }
    }

    EXPECT_EQ (shelf.getListRowBounds (0), Rect (414, 66, 520, 30));
    EXPECT_EQ (shelf.getListRowBounds (1), Rect (414, 100, 520, 30));
    EXPECT_EQ (shelf.getListRowBounds (5), Rect (414, 236, 520, 30));
}

TEST_F (ShelfFixture, NarrowerThanTheMarginsNoCartridgeHasASizeAndPaintingCopes)
{
    for (const auto width : { 59, 30, 0 })
    {
        shelf.setSize (width, 780);

        for (int i = 0; i < 8; ++i)
        {
            const auto r = shelf.getCartridgeBounds (i);
            EXPECT_FALSE (r.getWidth() > 0 && r.getHeight() > 0) << "width " << width << ", cartridge " << i;
        }

        paintComponent (shelf);
    }

    // The family view at such sizes has nothing to show either, and still paints.
    shelf.setSize (1200, 780);
    clickCentreOf (shelf.getCartridgeBounds (0));
    shelf.setSize (50, 780);

    const auto r = shelf.getCartridgeBounds (0);
    EXPECT_FALSE (r.getWidth() > 0 && r.getHeight() > 0);
    paintComponent (shelf);
}

//==============================================================================
TEST_F (ShelfFixture, HoverCodesInTheShelfView)
{
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);

    moveTo (871 + 10, 415 + 10);
    EXPECT_EQ (shelf.getHoverItem(), 7);

    moveTo (85, 58);
    EXPECT_EQ (shelf.getHoverItem(), 0);

    moveTo (85 + 244, 58); // right edge is outside
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);

    // The close button: x from w - 64 up to w - 20, y from 14 to 45.
    moveTo (1136, 14);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverCloseButton);
    moveTo (1179, 45);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverCloseButton);
    moveTo (1180, 45);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);
    moveTo (1150, 46);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);

    moveTo (300, 100);
    EXPECT_EQ (shelf.getHoverItem(), 0);
    shelf.mouseExit (mouseAt (shelf, 300, 100));
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);
}

TEST_F (ShelfFixture, HoverCodesInTheFamilyView)
{
    clickCentreOf (shelf.getCartridgeBounds (7)); // "Efectos", three sounds
    ASSERT_EQ (shelf.getOpenFamily(), 7);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);

    moveTo (414, 66);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverBackLink);
    moveTo (933, 95);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverBackLink);
    moveTo (934, 80);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);
    moveTo (500, 97); // the gap between two rows
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);

    moveTo (500, 100);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::soundRowBase);
    moveTo (500, 100 + 34 * 2 + 29);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::soundRowBase + 2);
    moveTo (500, 100 + 34 * 3); // the family has only three sounds
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);

    moveTo (200, 400); // the big cartridge is not a hover target, but it is clickable
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);
    EXPECT_EQ (shelf.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    moveTo (1000, 600);
    EXPECT_EQ (shelf.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    moveTo (500, 100);
    EXPECT_EQ (shelf.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    shelf.mouseExit (mouseAt (shelf, 0, 0));
    EXPECT_EQ (shelf.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (ShelfFixture, ClickingACartridgeOpensItsFamilyAndTheWaysBack)
{
    moveTo (400, 500);
    ASSERT_EQ (shelf.getHoverItem(), 5);
    clickAt (400, 500);
    EXPECT_EQ (shelf.getOpenFamily(), 5);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);

    clickAt (600, 80); // the back link
    EXPECT_EQ (shelf.getOpenFamily(), -1);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::hoverNothing);

    clickAt (400, 500);
    ASSERT_EQ (shelf.getOpenFamily(), 5);
    clickAt (60, 600); // inside the big cartridge
    EXPECT_EQ (shelf.getOpenFamily(), -1);

    clickAt (60, 30); // empty space in the shelf view
    EXPECT_EQ (shelf.getOpenFamily(), -1);
    EXPECT_TRUE (selected.empty());
    EXPECT_EQ (closeCalls, 0);
}

TEST_F (ShelfFixture, ClickingASoundSelectsItAndStaysEvenWhenItIsAlreadyCurrent)
{
    shelf.currentProgram = 0;
    clickCentreOf (shelf.getCartridgeBounds (1)); // "Teclados", programs 7 to 12
    ASSERT_EQ (shelf.getOpenFamily(), 1);

    clickCentreOf (shelf.getListRowBounds (3));
    ASSERT_EQ (selected, std::vector<int> ({ 9 }));
    EXPECT_EQ (shelf.currentProgram, 9);
    EXPECT_EQ (shelf.getOpenFamily(), 1);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::soundRowBase + 2);

    // The current sound again: loaded again, so tweaks since are undone.
    clickCentreOf (shelf.getListRowBounds (3));
    EXPECT_EQ (selected, std::vector<int> ({ 9, 9 }));
    EXPECT_EQ (shelf.currentProgram, 9);

    clickCentreOf (shelf.getListRowBounds (1));
    EXPECT_EQ (selected, std::vector<int> ({ 9, 9, 7 }));
    EXPECT_EQ (shelf.getOpenFamily(), 1);

    clickAt (1000, 400); // right of the list: nothing
    EXPECT_EQ (selected.size(), 3u);
    EXPECT_EQ (shelf.getOpenFamily(), 1);
}

TEST_F (ShelfFixture, CloseButtonCallsOnCloseInBothViewsAndNothingElse)
{
    clickAt (1150, 30);
    EXPECT_EQ (closeCalls, 1);
    EXPECT_EQ (shelf.getOpenFamily(), -1);

    clickCentreOf (shelf.getCartridgeBounds (4));
    clickAt (1150, 30);
    EXPECT_EQ (closeCalls, 2);
    EXPECT_EQ (shelf.getOpenFamily(), 4);
    EXPECT_TRUE (selected.empty());

    // Without an onClose the button and Escape do nothing harmful.
    shelf.onClose = nullptr;
    clickAt (1150, 30);
    EXPECT_EQ (shelf.getOpenFamily(), 4);
    EXPECT_TRUE (shelf.keyPressed (escape));
    EXPECT_EQ (shelf.getOpenFamily(), -1);
    EXPECT_TRUE (shelf.keyPressed (escape));
    EXPECT_EQ (closeCalls, 2);
}

TEST_F (ShelfFixture, EscapeLeavesTheFamilyViewThenTheShelf)
{
    clickCentreOf (shelf.getCartridgeBounds (3));
    ASSERT_EQ (shelf.getOpenFamily(), 3);
    moveTo (500, 110);
    ASSERT_EQ (shelf.getHoverItem(), CartridgeShelf::soundRowBase);

    EXPECT_TRUE (shelf.keyPressed (escape));
    EXPECT_EQ (shelf.getOpenFamily(), -1);
    EXPECT_EQ (closeCalls, 0);
    EXPECT_EQ (shelf.getHoverItem(), CartridgeShelf::soundRowBase); // left for the next mouse move

    EXPECT_TRUE (shelf.keyPressed (escape));
    EXPECT_EQ (closeCalls, 1);
}

TEST_F (ShelfFixture, EscapeWithAModifierAndOtherKeysAreNotConsumed)
{
    clickCentreOf (shelf.getCartridgeBounds (3));

    for (const auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                 juce::ModifierKeys::altModifier })
    {
        EXPECT_FALSE (shelf.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0)));
        EXPECT_EQ (shelf.getOpenFamily(), 3);
    }

    EXPECT_FALSE (shelf.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (shelf.keyPressed (juce::KeyPress ('x')));
    EXPECT_EQ (shelf.getOpenFamily(), 3);

    shelf.keyPressed (escape);
    EXPECT_FALSE (shelf.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (closeCalls, 0);
}

TEST_F (ShelfFixture, ReopeningShowsTheFamilyViewItWasClosedFrom)
{
    shelf.setVisible (true);
    clickCentreOf (shelf.getCartridgeBounds (6));
    clickAt (1150, 30);
    ASSERT_EQ (closeCalls, 1);

    shelf.setVisible (false);
    shelf.setVisible (true);
    EXPECT_EQ (shelf.getOpenFamily(), 6);
}

TEST_F (ShelfFixture, HoverTimerRunsOnlyWhileVisibleAndCoversOnlyTheHoveredCartridge)
{
    EXPECT_FALSE (shelf.isRefreshing());
    shelf.setVisible (true);
    EXPECT_TRUE (shelf.isRefreshing());
    EXPECT_EQ (shelf.getRefreshInterval(), 33);

    EXPECT_TRUE (shelf.getHoverRepaintArea().isEmpty());

    moveTo (100, 100);
    ASSERT_EQ (shelf.getHoverItem(), 0);
    EXPECT_EQ (shelf.getHoverRepaintArea(), Rect (73, 46, 268, 363));

    moveTo (900, 500);
    ASSERT_EQ (shelf.getHoverItem(), 7);
    EXPECT_EQ (shelf.getHoverRepaintArea(), Rect (859, 403, 268, 363));

    moveTo (1150, 30); // the close button does not animate
    EXPECT_TRUE (shelf.getHoverRepaintArea().isEmpty());

    clickCentreOf (shelf.getCartridgeBounds (2));
    moveTo (500, 110);
    EXPECT_TRUE (shelf.getHoverRepaintArea().isEmpty()); // nothing animates in the family view
    shelf.refresh();

    shelf.setVisible (false);
    EXPECT_FALSE (shelf.isRefreshing());
}

//==============================================================================
namespace
{

// The pure-white pixels (the name's face) of a horizontal band of a drawn cartridge.
Rect whiteIn (const juce::Image& image, int top, int bottom)
{
    return boundsWhere (image, { 0, top, image.getWidth(), bottom - top }, isPureWhite);
}

juce::Image drawnCartridge (CartridgeShelf& shelf, int family, int width, int height, bool hovered = false)
{
    auto image = blankImage (width + 20, height + 20);
    juce::Graphics g (image);
    shelf.drawCartridge (g, family, { 4, 8, width, height }, hovered);
    return image;
}

} // namespace

TEST_F (ShelfFixture, NarrowCartridgeSplitsBroncesYVientosAtTheFirstSpace)
{
    // 200 x 280 at (4, 8): strip 31, stripe 9, label 191 wide, name width 179 < 202, panel from
    // y 8 + 218 with 58 inner rows: two lines of 20 rows each.
    const auto image = drawnCartridge (shelf, 2, 200, 280);

    const auto line1 = whiteIn (image, 8 + 220, 8 + 240);
    const auto line2 = whiteIn (image, 8 + 240, 8 + 260);

    EXPECT_EQ (line1.getWidth(), retro::pixelTextWidth ("BRONCES", 2));
    EXPECT_EQ (line2.getWidth(), retro::pixelTextWidth ("Y VIENTOS", 2));
    EXPECT_EQ (line1.getHeight(), 14);
    EXPECT_EQ (line2.getHeight(), 14);
    EXPECT_EQ (line1.getCentreX(), line2.getCentreX());
}

TEST_F (ShelfFixture, DefaultCartridgeSplitsCuerdasYColchonesAtTheSecondSpace)
{
    // At the shelf's 244 x 339 the name is 226 px wide against 221 of room.
    const auto image = drawnCartridge (shelf, 3, 244, 339);
    const auto panelTop = 8 + 37 + 302 - 75;

    const auto line1 = whiteIn (image, panelTop + 2, panelTop + 2 + 24);
    const auto line2 = whiteIn (image, panelTop + 2 + 24, panelTop + 2 + 49);

    EXPECT_EQ (line1.getWidth(), retro::pixelTextWidth ("CUERDAS Y", 2));
    EXPECT_EQ (line2.getWidth(), retro::pixelTextWidth ("COLCHONES", 2));
    EXPECT_LT (line1.getBottom(), line2.getY());
}

TEST_F (ShelfFixture, NamesThatFitStayOnOneLine)
{
    // "Bronces y vientos" fits the shelf's default cartridge on one line.
    const auto image = drawnCartridge (shelf, 2, 244, 339);
    const auto panelTop = 8 + 37 + 302 - 75;
    const auto name = whiteIn (image, panelTop + 2, panelTop + 2 + 49);

    EXPECT_EQ (name.getWidth(), retro::pixelTextWidth ("BRONCES Y VIENTOS", 2));
    EXPECT_EQ (name.getHeight(), 14);
}

TEST_F (ShelfFixture, HoveredCartridgeLiftsAndBobsItsIconWithTheClock)
{
    const auto frameColour = retro::retroColour (255, 206, 52);
    const auto isFrame = [frameColour] (juce::Colour c) { return c == frameColour; };

    const auto resting = drawnCartridge (shelf, 0, 244, 339, false);
    EXPECT_TRUE (boundsWhere (resting, resting.getBounds(), isFrame).isEmpty());

    const auto lifted = drawnCartridge (shelf, 0, 244, 339, true);
    EXPECT_EQ (boundsWhere (lifted, lifted.getBounds(), isFrame), Rect (4, 4, 244, 339));

    // The bob follows sin(t * 5 / 1000) and moves only the icon: at t = 0 it is 2 icon pixels
    // up, a quarter period later 3, a whole period later 2 again. The icon pixel is 3 screen
    // pixels here, the icon 144 px square at x 59, y 82 - 3 * bob, its shadow 6 px further.
    now = 0;
    const auto a = drawnCartridge (shelf, 0, 244, 339, true);
    now = 314;
    const auto b = drawnCartridge (shelf, 0, 244, 339, true);
    now = 1257;
    const auto c = drawnCartridge (shelf, 0, 244, 339, true);

    const auto differences = [] (const juce::Image& x, const juce::Image& y)
    {
        Rect area;
        bool any = false;

        for (int py = 0; py < x.getHeight(); ++py)
            for (int px = 0; px < x.getWidth(); ++px)
                if (x.getPixelAt (px, py) != y.getPixelAt (px, py))
                {
                    area = any ? area.getUnion ({ px, py, 1, 1 }) : Rect (px, py, 1, 1);
                    any = true;
                }

        return area;
    };

    const auto moved = differences (a, b);
    EXPECT_FALSE (moved.isEmpty());
    EXPECT_TRUE (Rect (59, 82 - 9, 144 + 6, 144 + 6 + 9).contains (moved)) << moved.toString();
    EXPECT_TRUE (differences (a, c).isEmpty());
}
