/*
 * Checks a performance screen that reads its settings through one callback and writes a whole
 * changed Settings through another. A click, drag or wheel step fetches the present settings,
 * changes one field and sends the result back, while refresh updates the copy that is drawn. In
 * multi mode a second set of callbacks handles the parts: velocity, voice mode, glide and stereo
 * then go to the selected part and the other rows stay with the instrument. The fixtures hold the
 * settings and log the writes, so the tests can tell a missing or doubled write from a wrong
 * value. Static helpers for stepping, bar positions and row values are also tested without a
 * screen.
 */
#include "PerformanceScreen.h"
#include "PixelFont.h"
#include "RetroPalette.h"
#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using performance::CcMap;
using performance::Settings;
using performance::Stereo;
using performance::VoiceMode;
using retro::PerformanceScreen;
using namespace screentest;

namespace
{

// A screen at the editor's default size over a stand-in for the processor: what the setter
// writes is what the getter reads next, as with the processor's atomics.
struct PerformanceFixture : public ::testing::Test
{
    // There is no refresh here. A test that changes current calls it where the shown copy has to
    // match.
    PerformanceFixture()
    {
        screen.onClose = [this] { ++closeCalls; };
        screen.setSize (1200, 780);
    }

    // Press and release at the same point. The release matters for the bars, where it ends the
    // drag that the press began.
    void clickAt (juce::Point<int> p)
    {
        screen.mouseDown (mouseAt (screen, p.x, p.y));
        screen.mouseUp (mouseAt (screen, p.x, p.y));
    }

    Settings current;
    // Every write is kept in order, so tests can count them and notice a click that writes twice
    // or not at all.
    std::vector<Settings> writes;
    int closeCalls = 0;
    // The setter logs the settings and then stores them, so the next read already returns the new
    // values. The screen comes after the members its callbacks use, so it is built after them and
    // destroyed first.
    PerformanceScreen screen { [this] { return current; },
                               [this] (const Settings& s) { writes.push_back (s); current = s; } };
};

// Somewhere away from every setting's default, so any field a control wrongly touches shows.
Settings busySettings()
{
    Settings s;
    // 40 lies on the velocity grid of 5 and, like the glide of 300, away from both ends, so a step
    // either way gives a new value.
    s.velocityPercent = 40;
    s.voiceMode = VoiceMode::mono;
    s.glideMs = 300;
    s.sustainPedal = true;
    s.ccMap = CcMap::community;
    s.stereo = Stereo::right;
    return s;
}

const juce::KeyPress escape (juce::KeyPress::escapeKey);

} // namespace

//==============================================================================
TEST_F (PerformanceFixture, EachControlChangesOnlyItsOwnSetting)
{
    // The part of a row that a case clicks: a stepper arrow, one end of the bar or an option lamp.
    // The ends of the bar must give exactly the smallest and the largest value.
    enum Where { down, up, barStart, barEnd, option };

    struct Case
    {
        int row;
        Where where;
        // Counts for the option cases. The others leave it at 0.
        int option;
        // Applies the expected change to a fresh busySettings(), so the case names one field and
        // the comparison covers them all.
        std::function<void (Settings&)> expect;
    };

    // The values start from busySettings(). Velocity 40 steps to 45 or 35, and glide 300 steps by
    // 50 to 350 or 250. Voice mode option 1 and stereo option 2 are left out because they are
    // already chosen there, and a click on a chosen option writes nothing.
    const Case cases[] = {
        { PerformanceScreen::velocityRow, up, 0, [] (Settings& s) { s.velocityPercent = 45; } },
        { PerformanceScreen::velocityRow, down, 0, [] (Settings& s) { s.velocityPercent = 35; } },
        { PerformanceScreen::velocityRow, barStart, 0, [] (Settings& s) { s.velocityPercent = 0; } },
        { PerformanceScreen::velocityRow, barEnd, 0, [] (Settings& s) { s.velocityPercent = 100; } },
        { PerformanceScreen::glideRow, up, 0, [] (Settings& s) { s.glideMs = 350; } },
        { PerformanceScreen::glideRow, down, 0, [] (Settings& s) { s.glideMs = 250; } },
        { PerformanceScreen::glideRow, barStart, 0, [] (Settings& s) { s.glideMs = 0; } },
        { PerformanceScreen::glideRow, barEnd, 0, [] (Settings& s) { s.glideMs = 5000; } },
        { PerformanceScreen::voiceModeRow, option, 0, [] (Settings& s) { s.voiceMode = VoiceMode::poly; } },
        { PerformanceScreen::voiceModeRow, option, 2, [] (Settings& s) { s.voiceMode = VoiceMode::legato; } },
        { PerformanceScreen::sustainRow, option, 0, [] (Settings& s) { s.sustainPedal = false; } },
        { PerformanceScreen::ccMapRow, option, 0, [] (Settings& s) { s.ccMap = CcMap::off; } },
        { PerformanceScreen::stereoRow, option, 0, [] (Settings& s) { s.stereo = Stereo::off; } },
        { PerformanceScreen::stereoRow, option, 1, [] (Settings& s) { s.stereo = Stereo::left; } },
        { PerformanceScreen::stereoRow, option, 3, [] (Settings& s) { s.stereo = Stereo::both; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (PerformanceScreen::rowName (c.row) + " " + juce::String ((int) c.where) + " " + juce::String (c.option));
        // Each case starts from the same state. Without the reset a case would inherit the field
        // changed by the one before.
        current = busySettings();
        screen.refresh();
        writes.clear();

        const auto bar = screen.getBarBounds (c.row);
        // The bar's right edge is one past its last pixel, hence the - 1 for barEnd. The option
        // rows do not use bar, though its bounds are asked for in every case.
        const auto target = c.where == down     ? screen.getStepperBounds (c.row, -1).getCentre()
                          : c.where == up       ? screen.getStepperBounds (c.row, 1).getCentre()
                          : c.where == barStart ? juce::Point<int> (bar.getX(), bar.getCentreY())
                          : c.where == barEnd   ? juce::Point<int> (bar.getRight() - 1, bar.getCentreY())
                                                : screen.getOptionBounds (c.row, c.option).getCentre();
        // Item numbers are grouped by row, so dividing by the stride gives the row. The assert
        // separates a wrong layout from a wrong reaction to the click.
        ASSERT_EQ (screen.hitTestItem (target) / PerformanceScreen::rowItemStride, c.row);
        clickAt (target);

        auto expected = busySettings();
        c.expect (expected);
        // One click is one write: the release must not send the settings a second time.
        ASSERT_EQ (writes.size(), 1u);
        EXPECT_TRUE (writes.back() == expected);
        // The shown copy must follow the click at once, as the test does not call refresh here.
        EXPECT_TRUE (screen.getShownSettings() == expected);
    }
}

TEST_F (PerformanceFixture, ClickingTheSettingAlreadyChosenWritesNothing)
{
    current = busySettings();
    screen.refresh();
    // Option 1 is mono and option 2 of the stereo row is right, both already set by
    // busySettings().
    clickAt (screen.getOptionBounds (PerformanceScreen::voiceModeRow, 1).getCentre());
    clickAt (screen.getOptionBounds (PerformanceScreen::stereoRow, 2).getCentre());
    EXPECT_TRUE (writes.empty());
}

TEST (PerformanceSteps, NumbersStepAlongTheirGridAndHoldAtTheEnds)
{
    // One step of a number: the row, the value it starts from, the direction (-1 or 1) and the
    // value it must reach.
    struct Case
    {
        int row, from, direction, to;
    };

    // A step goes to the next grid line, not by a fixed amount: velocity 43 goes up to 45 and down
    // to 40. Values out of range are brought in first, so 250 down gives 95 and -7 up gives 5. The
    // glide grid is 10 up to 100, 50 up to 1000 and 250 above. On a border the direction picks the
    // grid, so 1000 goes down to 950 but up to 1250.
    const Case cases[] = {
        { PerformanceScreen::velocityRow, 0, -1, 0 },     { PerformanceScreen::velocityRow, 0, 1, 5 },
        { PerformanceScreen::velocityRow, 43, 1, 45 },    { PerformanceScreen::velocityRow, 43, -1, 40 },
        { PerformanceScreen::velocityRow, 100, 1, 100 },  { PerformanceScreen::velocityRow, 100, -1, 95 },
        { PerformanceScreen::velocityRow, 250, -1, 95 },  { PerformanceScreen::velocityRow, -7, 1, 5 },
        { PerformanceScreen::glideRow, 0, -1, 0 },        { PerformanceScreen::glideRow, 0, 1, 10 },
        { PerformanceScreen::glideRow, 95, 1, 100 },      { PerformanceScreen::glideRow, 100, 1, 150 },
        { PerformanceScreen::glideRow, 100, -1, 90 },     { PerformanceScreen::glideRow, 105, -1, 100 },
        { PerformanceScreen::glideRow, 1000, -1, 950 },   { PerformanceScreen::glideRow, 1000, 1, 1250 },
        { PerformanceScreen::glideRow, 1001, -1, 1000 },  { PerformanceScreen::glideRow, 4900, 1, 5000 },
        { PerformanceScreen::glideRow, 5000, 1, 5000 },   { PerformanceScreen::glideRow, 5000, -1, 4750 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PerformanceScreen::steppedValue (c.row, c.from, c.direction), c.to)
            << PerformanceScreen::rowName (c.row) << " from " << c.from << " direction " << c.direction;
}

TEST (PerformanceSteps, BarPositionsAndValuesAgreeAndStayInRange)
{
    for (const auto row : { (int) PerformanceScreen::velocityRow, (int) PerformanceScreen::glideRow })
    {
        // Fractions outside 0 to 1 must stop at the ends, which is what a drag past the bar relies
        // on.
        const auto top = row == PerformanceScreen::glideRow ? Settings::maxGlideMs : Settings::maxVelocityPercent;
        EXPECT_EQ (PerformanceScreen::valueAtFraction (row, -0.5), 0);
        EXPECT_EQ (PerformanceScreen::valueAtFraction (row, 1.5), top);

        // Turning a value into a fraction and back must return the same value, or a bar would show
        // one number and set another. top / 3 adds an uneven value, 33 for velocity and 1666 for
        // glide.
        for (const auto value : { 0, 1, 10, 50, 100, top / 3, top })
            EXPECT_EQ (PerformanceScreen::valueAtFraction (row, PerformanceScreen::fractionOfValue (row, value)), value)
                << PerformanceScreen::rowName (row) << " " << value;
    }

    // Half the glide bar is a quarter of the time: short glides get the room.
    EXPECT_EQ (PerformanceScreen::valueAtFraction (PerformanceScreen::glideRow, 0.5), 1250);
}

TEST_F (PerformanceFixture, ADragFollowsTheMousePastTheBarEnds)
{
    // The press alone already sets the value. The centre is a whole pixel and may miss the exact
    // half, so 1 percent either way is allowed.
    const auto bar = screen.getBarBounds (PerformanceScreen::velocityRow);
    const auto y = bar.getCentreY();
    screen.mouseDown (mouseAt (screen, bar.getCentreX(), y));
    EXPECT_NEAR (current.velocityPercent, 50, 1);

    // The pointer is far outside the row in both directions. The drag must stay with the bar it
    // began on, ignore the height and stop at 0.
    screen.mouseDrag (mouseAt (screen, bar.getX() - 300, y + 200));
    EXPECT_EQ (current.velocityPercent, 0);
    screen.mouseDrag (mouseAt (screen, bar.getRight() + 300, y - 200));
    EXPECT_EQ (current.velocityPercent, 100);
    // The release ends the drag. Without it the next mouseDrag would set the value to 0, as it
    // points at the bar's left end.
    screen.mouseUp (mouseAt (screen, bar.getRight() + 300, y - 200));

    // Once let go, moving changes nothing.
    screen.mouseDrag (mouseAt (screen, bar.getX(), y));
    EXPECT_EQ (current.velocityPercent, 100);
    // The two fields compared here are still at their defaults, so the drag did not spill into
    // another row.
    EXPECT_TRUE (current.glideMs == 0 && current.stereo == Stereo::both);
}

TEST_F (PerformanceFixture, ADragOnTheNumberMovesItByTheDistanceRightOrUp)
{
    current = busySettings(); // velocity 40
    const auto start = screen.getValueBounds (PerformanceScreen::velocityRow).getCentre();
    // A drag on the number uses the bar's scale, its width less one pixel for the full 0 to 100,
    // so this distance is worth 25.
    const auto quarter = (screen.getBarBounds (PerformanceScreen::velocityRow).getWidth() - 1) / 4;

    // A drag whose mouse went down at start and is now at (dx, dy) from it.
    const auto dragBy = [&] (int dx, int dy)
    {
        const auto now = juce::Time::getCurrentTime();
        // Built by hand because the event needs two positions, where the mouse is now and where it
        // went down. mouseAt is given just one point.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), (start + juce::Point<int> (dx, dy)).toFloat(),
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &screen, &screen,
                                  now, start.toFloat(), now, 1, false);
        screen.mouseDrag (e);
        // The screen has already written through the setter, so current holds the result of this
        // drag event.
        return current.velocityPercent;
    };

    screen.mouseDown (mouseAt (screen, start.x, start.y));
    EXPECT_TRUE (writes.empty()); // pressing on the number changes nothing yet
    // Distances count from the press and not from the last event, so a quarter right and then a
    // quarter up each give 40 + 25 = 65, and not 90 for the second. Right and down together cancel
    // out and return to 40.
    EXPECT_NEAR (dragBy (quarter, 0), 65, 1);
    EXPECT_NEAR (dragBy (0, -quarter), 65, 1);
    EXPECT_NEAR (dragBy (quarter, quarter), 40, 1);
    // A full width left would be about 40 - 100 and stops at 0. The same distance up stops at 100.
    EXPECT_EQ (dragBy (-4 * quarter, 0), 0);
    EXPECT_EQ (dragBy (0, -4 * quarter), 100);
    screen.mouseUp (mouseAt (screen, start.x, start.y));

    // Takes over the final velocity, so the comparison fails if the drag touched any other field.
    auto others = busySettings();
    others.velocityPercent = current.velocityPercent;
    EXPECT_TRUE (current == others);
}

TEST_F (PerformanceFixture, TheWheelStepsNumbersOnly)
{
    // The braces set every field to zero, leaving a small upward turn as the sole movement. That
    // turn counts as one step, so glide goes from 0 to 10.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.25f;
    const auto glide = screen.getBarBounds (PerformanceScreen::glideRow).getCentre();
    screen.mouseWheelMove (mouseAt (screen, glide.x, glide.y), wheel);
    EXPECT_EQ (current.glideMs, 10);

    // The same turn over an option lamp must do nothing. The single write counted below is the one
    // from the glide row.
    const auto lamp = screen.getOptionBounds (PerformanceScreen::stereoRow, 1).getCentre();
    screen.mouseWheelMove (mouseAt (screen, lamp.x, lamp.y), wheel);
    EXPECT_EQ (current.stereo, Stereo::both);
    EXPECT_EQ (writes.size(), 1u);
}

TEST_F (PerformanceFixture, AChangeMadeElsewhereIsShownAndKeptByTheNextClick)
{
    screen.setVisible (true); // reads at once
    current.stereo = Stereo::left; // a MIDI controller, behind the screen's back
    // Shown settings are a copy, so the change stays unseen until refresh.
    EXPECT_EQ (screen.getShownSettings().stereo, Stereo::both);
    screen.refresh();
    EXPECT_EQ (screen.getShownSettings().stereo, Stereo::left);

    // A click on another row starts from the latest settings, not from those last shown.
    current.sustainPedal = true;
    // No refresh follows the sustain change, so a screen that built its write from the shown copy
    // would switch the pedal off again. Velocity goes from 0 to 5 while sustain and stereo keep
    // the values set behind the screen.
    clickAt (screen.getStepperBounds (PerformanceScreen::velocityRow, 1).getCentre());
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes.back().velocityPercent, 5);
    EXPECT_TRUE (writes.back().sustainPedal);
    EXPECT_EQ (writes.back().stereo, Stereo::left);
}

TEST_F (PerformanceFixture, EscapeAndTheCloseButtonClose)
{
    EXPECT_TRUE (screen.keyPressed (escape));
    EXPECT_EQ (closeCalls, 1);

    // With a modifier held, Escape is not the screen's key. Returning false leaves the key press
    // for others to handle, and closeCalls must not grow.
    for (const auto modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
        EXPECT_FALSE (screen.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, modifier, 0)));
    EXPECT_FALSE (screen.keyPressed (juce::KeyPress ('p')));

    clickAt (screen.getCloseButtonBounds().getCentre());
    EXPECT_EQ (closeCalls, 2);
    EXPECT_TRUE (writes.empty());
}

TEST_F (PerformanceFixture, EveryRowShowsItsOwnTip)
{
    // All tips are set before one is read, with the row number in the text, so a row that answers
    // with another row's tip is noticed.
    for (int row = 0; row < PerformanceScreen::numRows; ++row)
        screen.getRowTip (row).setTooltip ("tip " + juce::String (row));

    for (int row = 0; row < PerformanceScreen::numRows; ++row)
    {
        const auto r = screen.getRowBounds (row);
        // Tries a point near the left edge and one in the bottom right corner, as the tip must
        // cover the whole row and not just its controls.
        EXPECT_EQ (screen.getTooltipAt ({ r.getX() + 4, r.getCentreY() }), "tip " + juce::String (row));
        EXPECT_EQ (screen.getTooltipAt ({ r.getRight() - 2, r.getBottom() - 1 }), "tip " + juce::String (row));
    }

    EXPECT_TRUE (screen.getTooltipAt (screen.getCloseButtonBounds().getCentre()).isEmpty());
    // This point is 5 pixels above the bottom of the 780 pixel window, where there is no row.
    EXPECT_TRUE (screen.getTooltipAt ({ 600, 775 }).isEmpty());
}

//==============================================================================
TEST_F (PerformanceFixture, DrawsTheTitleEveryRowAndFitsTheSmallestWindow)
{
    // The layout is taken at the smaller size, and the image has to be painted after the resize to
    // match it.
    screen.setSize (1100, 740);
    const auto image = paintComponent (screen);

    EXPECT_FALSE (boundsWhere (image, { 30, 14, 400, 32 }, isBright).isEmpty()) << "title";

    for (int row = 0; row < PerformanceScreen::numRows; ++row)
    {
        const auto r = screen.getRowBounds (row);
        EXPECT_TRUE (screen.getLocalBounds().contains (r));
        // Looks for bright pixels in the left 300 pixels of the row.
        EXPECT_FALSE (boundsWhere (image, r.withWidth (300), isBright).isEmpty()) << PerformanceScreen::rowName (row);

        // Every control lies inside its row.
        const auto controls = PerformanceScreen::isNumberRow (row)
                                  ? juce::Array<Rect> { screen.getStepperBounds (row, -1), screen.getValueBounds (row),
                                                        screen.getStepperBounds (row, 1), screen.getBarBounds (row) }
                                  : juce::Array<Rect> {};
        for (const auto control : controls)
            EXPECT_TRUE (r.contains (control) && ! control.isEmpty()) << control.toString();
        // Here a row is checked by its list of option names. One with no names simply skips the
        // loop.
        for (int option = 0; option < PerformanceScreen::optionNames (row).size(); ++option)
            EXPECT_TRUE (r.contains (screen.getOptionBounds (row, option)));
    }
}

TEST_F (PerformanceFixture, TheBarLightsInProportionAndTheChosenLampGlows)
{
    // Sets a velocity, lets the screen read it, paints and measures how wide the lit part of the
    // bar is. The refresh is needed because painting uses the shown copy.
    const auto litWidth = [this] (int velocity)
    {
        current.velocityPercent = velocity;
        screen.refresh();
        const auto image = paintComponent (screen);
        const auto lit = boundsWhere (image, screen.getBarBounds (PerformanceScreen::velocityRow).reduced (2),
                                      [] (juce::Colour c) { return c.getRed() > 150 && c.getBlue() < 120; });
        return lit.getWidth();
    };

    // Trimmed by 2 pixels like the area searched in litWidth, so both widths are measured on the
    // same scale.
    const auto barWidth = screen.getBarBounds (PerformanceScreen::velocityRow).reduced (2).getWidth();
    EXPECT_EQ (litWidth (0), 0);
    // The 8 pixels of tolerance allow for the way the bar is drawn. At 0 nothing may be lit, so
    // that case is exact.
    EXPECT_NEAR (litWidth (50), barWidth / 2, 8);
    EXPECT_NEAR (litWidth (100), barWidth, 8);

    // The lamp of the chosen option glows; the others stay dim.
    current.stereo = Stereo::left;
    screen.refresh();
    const auto image = paintComponent (screen);
    // Averages the brightness of the left 30 pixels of an option, where its lamp is, so that the
    // option's text has less influence.
    const auto lampBrightness = [&] (int option)
    {
        const auto lamp = screen.getOptionBounds (PerformanceScreen::stereoRow, option).withWidth (30);
        float sum = 0.0f;
        for (int y = lamp.getY(); y < lamp.getBottom(); ++y)
            for (int x = lamp.getX(); x < lamp.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / (float) (lamp.getWidth() * lamp.getHeight());
    };
    // Option 1 is left, the one chosen above. It must be clearly brighter than each of the other
    // three.
    for (const auto option : { 0, 2, 3 })
        EXPECT_GT (lampBrightness (1), lampBrightness (option) + 0.1f) << "option " << option;
}

//==============================================================================
// Multi mode: the parts beside the rows, over a stand-in for the processor's parts.
namespace
{
using performance::Mode;
using performance::PartSettings;

// Adds six parts to the base fixture, whose screen already exists when this constructor runs. The
// parts therefore come in through setPartAccess and not through the screen's constructor.
struct MultiFixture : public PerformanceFixture
{
    MultiFixture()
    {
        // Set before setPartAccess, as the GM mode test expects the part list right after
        // construction without a refresh of its own.
        current.mode = Mode::multi;
        PerformanceScreen::PartAccess access;
        access.selected = [this] { return selected; };
        // Logs the request and then carries it out, so the screen finds the new part when it next
        // asks for the selected one.
        access.select = [this] (int part) { selects.push_back (part); selected = part; };
        access.settings = [this] (int part) { return partSettings[(size_t) part]; };
        // Logs just the part's number. The settings themselves are found in partSettings, which
        // holds the last ones written.
        access.setSettings = [this] (int part, const PartSettings& s) { partWrites.push_back (part); partSettings[(size_t) part] = s; };
        access.name = [] (int part) { return "SOUND " + juce::String (part + 1); };
        access.sounding = [this] { return sounding; };
        screen.setPartAccess (std::move (access));
    }

    int selected = 0;
    // One bit per part, bit 0 for the first.
    uint8_t sounding = 0;
    std::array<PartSettings, 6> partSettings {};
    std::vector<int> selects, partWrites;
};
} // namespace

TEST_F (PerformanceFixture, TheNewRowsSetModeDrumsChannelThreeAndThePsg)
{
    // Each case clicks an option other than 0 in a row that busySettings() leaves at its default,
    // so there is always something to change.
    const struct
    {
        int row, option;
        // Tests the one field the click should have set. The rest is covered by the comparison at
        // the end of the loop.
        std::function<bool (const Settings&)> holds;
    } cases[] = {
        { PerformanceScreen::modeRow, 1, [] (const Settings& s) { return s.mode == Mode::multi; } },
        { PerformanceScreen::modeRow, 2, [] (const Settings& s) { return s.mode == Mode::gm; } },
        { PerformanceScreen::drumsRow, 1, [] (const Settings& s) { return s.drums; } },
        { PerformanceScreen::ch3Row, 1, [] (const Settings& s) { return s.ch3Special; } },
        { PerformanceScreen::psgRow, 1, [] (const Settings& s) { return s.psg; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (PerformanceScreen::rowName (c.row));
        current = busySettings();
        screen.refresh();
        writes.clear();
        clickAt (screen.getOptionBounds (c.row, c.option).getCentre());
        ASSERT_EQ (writes.size(), 1u);
        EXPECT_TRUE (c.holds (current));

        // Only that field moved.
        auto back = PerformanceScreen::withRowValue (current, c.row, 0);
        EXPECT_TRUE (back == busySettings());
    }
}

TEST_F (PerformanceFixture, PolyModeShowsNoPartsAndTheHeaderButtonsOpenTheKitAndThePsg)
{
    int drumsOpened = 0, psgOpened = 0;
    screen.onOpenDrums = [&drumsOpened] { ++drumsOpened; };
    screen.onOpenPsg = [&psgOpened] { ++psgOpened; };
    // The base fixture is in poly mode and has no part callbacks, so the list takes no space and a
    // point on the right belongs to no part.
    EXPECT_TRUE (screen.getPartListBounds().isEmpty());
    EXPECT_EQ (screen.partAt ({ 1000, 200 }), -1);

    // Side by side left of the close box, clear of the title.
    const auto drums = screen.getDrumsButtonBounds(), psg = screen.getPsgButtonBounds();
    EXPECT_LT (psg.getRight(), drums.getX());
    EXPECT_LT (drums.getRight(), screen.getCloseButtonBounds().getX());
    // The title starts at x = 30, so its end is 30 plus the width of the text.
    EXPECT_GT (psg.getX(), 30 + retro::pixelTextWidth ("PERFORMANCE", 4));

    // One click on the drums and two on the PSG: the different counts would show if the buttons
    // were swapped or called each other's callback.
    clickAt (drums.getCentre());
    clickAt (psg.getCentre());
    clickAt (psg.getCentre());
    EXPECT_EQ (drumsOpened, 1);
    EXPECT_EQ (psgOpened, 2);
    EXPECT_TRUE (writes.empty());
}

TEST_F (MultiFixture, GmModeShowsNoPartsAndItsButtonOpensTheGmScreen)
{
    EXPECT_EQ (PerformanceScreen::optionNames (PerformanceScreen::modeRow), (juce::StringArray { "POLY", "MULTI", "GM" }));
    // There are three modes, so option 3 wraps to 0, which is poly, and -1 wraps to 2, which is
    // gm.
    EXPECT_EQ (PerformanceScreen::withRowValue ({}, PerformanceScreen::modeRow, 3).mode, Mode::poly) << "wraps round";
    EXPECT_EQ (PerformanceScreen::withRowValue ({}, PerformanceScreen::modeRow, -1).mode, Mode::gm);

    // From multi to GM by the mode row: the parts go, and the part rows are the whole instrument's.
    ASSERT_FALSE (screen.getPartListBounds().isEmpty());
    clickAt (screen.getOptionBounds (PerformanceScreen::modeRow, 2).getCentre());
    EXPECT_EQ (current.mode, Mode::gm);
    EXPECT_FALSE (screen.isMulti());
    EXPECT_TRUE (screen.getPartListBounds().isEmpty());
    // With no list beside it, the velocity row must be as wide as the mode row.
    EXPECT_EQ (screen.getRowBounds (PerformanceScreen::velocityRow).getWidth(), screen.getRowBounds (PerformanceScreen::modeRow).getWidth());
    // In GM mode this step belongs to the instrument: current goes from 0 to 5 and no part is
    // written.
    clickAt (screen.getStepperBounds (PerformanceScreen::velocityRow, 1).getCentre());
    EXPECT_EQ (current.velocityPercent, 5);
    EXPECT_TRUE (partWrites.empty());

    // The GM button sits left of the PSG one, clear of the title, and has its own tip.
    int gmOpened = 0;
    screen.onOpenGm = [&gmOpened] { ++gmOpened; };
    screen.getExtraTip (PerformanceScreen::gmButtonTip).setTooltip ("gm tip");
    // The buttons are checked at three widths, as their places are worked out again on each
    // resize.
    for (const auto width : { 1100, 1200, 1800 })
    {
        screen.setSize (width, 780);
        const auto gm = screen.getGmButtonBounds();
        EXPECT_LT (gm.getRight(), screen.getPsgButtonBounds().getX());
        EXPECT_GT (gm.getX(), 30 + retro::pixelTextWidth ("PERFORMANCE", 4));
        EXPECT_EQ (screen.hitTestItem (gm.getCentre()), PerformanceScreen::hoverGmButton);
        EXPECT_EQ (screen.getTooltipAt (gm.getCentre()), "gm tip");
    }
    clickAt (screen.getGmButtonBounds().getCentre());
    EXPECT_EQ (gmOpened, 1);
}

TEST_F (MultiFixture, AClickOnAPartSelectsItAndMuteAndSoloToggleOnlyThatPart)
{
    screen.refresh();
    ASSERT_TRUE (screen.isMulti());

    // Clicks 60 pixels in from the row's left end, clear of the mute and solo buttons, which would
    // toggle instead of select.
    clickAt (screen.getPartRowBounds (2).getCentre().withX (screen.getPartRowBounds (2).getX() + 60));
    EXPECT_EQ (selects, std::vector<int> { 2 });
    EXPECT_EQ (screen.getShownParts().selected, 2);
    EXPECT_TRUE (partWrites.empty());

    // Part 4 is muted once and stays muted. Part 1 is soloed twice, on and off again, which makes
    // three writes in all. The selected part remains 2, so the toggles must use the part they sit
    // on and not the selected one.
    clickAt (screen.getMuteBounds (4).getCentre());
    clickAt (screen.getSoloBounds (1).getCentre());
    clickAt (screen.getSoloBounds (1).getCentre());
    EXPECT_EQ (partWrites, (std::vector<int> { 4, 1, 1 }));
    EXPECT_TRUE (partSettings[4].muted);
    EXPECT_FALSE (partSettings[1].soloed);
    EXPECT_EQ (selects.size(), 1u); // the toggles do not select
    EXPECT_TRUE (writes.empty());   // nor touch the instrument's settings
}

TEST_F (MultiFixture, ThePartRowsSetTheSelectedPartAndTheOthersStayGlobal)
{
    // Changed behind the screen's back, so the refresh below is needed before the rows show part
    // 3.
    selected = 3;
    partSettings[3].velocityPercent = 20;
    partSettings[3].voiceMode = VoiceMode::mono;
    screen.refresh();

    // A part has one voice: MONO and LEGATO only.
    EXPECT_EQ (PerformanceScreen::optionNames (PerformanceScreen::voiceModeRow, true), (juce::StringArray { "MONO", "LEGATO" }));
    // A part's list has two names, so option 2 must have an empty rectangle and cannot be clicked.
    EXPECT_TRUE (screen.getOptionBounds (PerformanceScreen::voiceModeRow, 2).isEmpty());

    clickAt (screen.getStepperBounds (PerformanceScreen::velocityRow, 1).getCentre());
    // Without POLY in the list the options move up by one: option 1 is LEGATO for a part, while it
    // is mono for the whole instrument.
    clickAt (screen.getOptionBounds (PerformanceScreen::voiceModeRow, 1).getCentre());
    clickAt (screen.getStepperBounds (PerformanceScreen::glideRow, 1).getCentre());
    clickAt (screen.getOptionBounds (PerformanceScreen::stereoRow, 1).getCentre());

    // Starts from a part's defaults and names the four fields clicked. Velocity steps from 20 to
    // 25 and glide from 0 to 10.
    PartSettings expected;
    expected.velocityPercent = 25;
    expected.voiceMode = VoiceMode::legato;
    expected.glideMs = 10;
    expected.stereo = Stereo::left;
    EXPECT_TRUE (partSettings[3] == expected);
    // Four clicks make four writes, all to part 3.
    EXPECT_EQ (partWrites, (std::vector<int> { 3, 3, 3, 3 }));
    for (const auto other : { 0, 1, 2, 4, 5 })
        EXPECT_TRUE (partSettings[(size_t) other] == PartSettings {}) << other;
    EXPECT_TRUE (writes.empty());

    // The instrument's rows still write the instrument's settings.
    clickAt (screen.getOptionBounds (PerformanceScreen::sustainRow, 1).getCentre());
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_TRUE (writes.back().sustainPedal);
    // The instrument's own velocity is still 0, so the part's 25 has not leaked into the global
    // settings.
    EXPECT_EQ (writes.back().velocityPercent, 0);
}

TEST_F (MultiFixture, LightsNamesAndTipsFollowTheParts)
{
    // Each tip gets its own text, so the checks below can tell which one was used and how two are
    // joined.
    screen.getRowTip (PerformanceScreen::glideRow).setTooltip ("glide");
    screen.getExtraTip (PerformanceScreen::partRowsTip).setTooltip ("(part)");
    screen.getExtraTip (PerformanceScreen::partListTip).setTooltip ("part list");
    screen.getExtraTip (PerformanceScreen::muteTip).setTooltip ("mute");
    screen.getExtraTip (PerformanceScreen::soloTip).setTooltip ("solo");

    // Bits 0 and 5, the first and the last part.
    sounding = 0b100001;
    screen.refresh();
    EXPECT_EQ (screen.getShownParts().sounding, 0b100001);
    EXPECT_EQ (screen.getShownParts().names[5], "SOUND 6");

    // In multi mode the tip of a part row is its own text followed by a space and the partRowsTip
    // text.
    EXPECT_EQ (screen.getTooltipAt (screen.getRowBounds (PerformanceScreen::glideRow).getCentre()), "glide (part)");
    // 50 pixels in from the left is on the row but off its mute and solo buttons, which have tips
    // of their own.
    EXPECT_EQ (screen.getTooltipAt (screen.getPartRowBounds (0).getCentre().withX (screen.getPartRowBounds (0).getX() + 50)), "part list");
    EXPECT_EQ (screen.getTooltipAt (screen.getMuteBounds (0).getCentre()), "mute");
    EXPECT_EQ (screen.getTooltipAt (screen.getSoloBounds (0).getCentre()), "solo");

    // The lamps of the sounding parts glow.
    const auto image = paintComponent (screen);
    const auto lampBrightness = [&] (int part)
    {
        const auto r = screen.getPartRowBounds (part);
        // The lamp's place is written out here, 42 pixels in and 16 pixels square around the row's
        // middle. If the screen draws its lamps elsewhere, these numbers have to change with it.
        const Rect lamp { r.getX() + 42, r.getCentreY() - 8, 16, 16 };
        float sum = 0.0f;
        for (int y = lamp.getY(); y < lamp.getBottom(); ++y)
            for (int x = lamp.getX(); x < lamp.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / (float) (lamp.getWidth() * lamp.getHeight());
    };
    // Each sounding part is compared with the silent one next to it, part 0 with 1 and part 5 with
    // 4.
    EXPECT_GT (lampBrightness (0), lampBrightness (1) + 0.1f);
    EXPECT_GT (lampBrightness (5), lampBrightness (4) + 0.1f);
}

TEST_F (MultiFixture, PartsAreDropTargetsAndEverythingFitsAtTheSmallestAndLargestSizes)
{
    // The two sizes are the ends of the range, where rows are most likely to collide with the list
    // or leave the window.
    for (const auto size : { juce::Point<int> (1100, 740), juce::Point<int> (1800, 1150) })
    {
        SCOPED_TRACE (size.toString());
        screen.setSize (size.x, size.y);
        screen.refresh();
        const auto list = screen.getPartListBounds();
        EXPECT_TRUE (screen.getLocalBounds().reduced (20).contains (list));

        for (int part = 0; part < PerformanceScreen::numParts; ++part)
        {
            const auto r = screen.getPartRowBounds (part);
            EXPECT_TRUE (list.contains (r));
            // Centre and top left corner must both find the part, so a drop at the edge of a row
            // still counts.
            EXPECT_EQ (screen.partAt (r.getCentre()), part);
            EXPECT_EQ (screen.partAt (r.getTopLeft()), part);
            EXPECT_TRUE (r.contains (screen.getMuteBounds (part)) && r.contains (screen.getSoloBounds (part)));
            EXPECT_FALSE (screen.getMuteBounds (part).intersects (screen.getSoloBounds (part)));
        }
        EXPECT_EQ (screen.partAt (list.getTopLeft()), -1); // the heading is not a part

        for (int row = 0; row < PerformanceScreen::numRows; ++row)
        {
            const auto r = screen.getRowBounds (row);
            EXPECT_TRUE (screen.getLocalBounds().contains (r)) << PerformanceScreen::rowName (row);
            EXPECT_FALSE (r.intersects (list)) << PerformanceScreen::rowName (row);
            // The second argument asks for the names used for a part, which match the options laid
            // out in multi mode.
            for (int option = 0; option < PerformanceScreen::optionNames (row, true).size(); ++option)
                EXPECT_TRUE (r.contains (screen.getOptionBounds (row, option))) << PerformanceScreen::rowName (row);
            if (PerformanceScreen::isNumberRow (row))
            {
                // The list takes width from the rows, but more than 100 pixels of bar must remain
                // to drag on.
                EXPECT_GT (screen.getBarBounds (row).getWidth(), 100);
            }
        }
        EXPECT_FALSE (screen.getDrumsButtonBounds().intersects (screen.getCloseButtonBounds()));
    }

    // A valid part is kept as the drop target. Parts run from 0 to 5, so 9 clears the highlight
    // and reads back as -1.
    screen.setDropPart (2);
    EXPECT_EQ (screen.getDropPart(), 2);
    screen.setDropPart (9);
    EXPECT_EQ (screen.getDropPart(), -1);
}
