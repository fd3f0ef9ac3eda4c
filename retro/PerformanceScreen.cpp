#include "PerformanceScreen.h"

#include "BrakkaLedButton.h"
#include "PixelFont.h"
#include "RetroPalette.h"

#include <cmath>

namespace retro
{

namespace
{

constexpr int contentLeft = 30;
constexpr int rowTop = 84;
constexpr int rowPitch = 76;
constexpr int rowHeight = 60;
constexpr int maxRowWidth = 1000;
constexpr int nameColumn = 320;   // from the row's left edge to its controls
constexpr int controlHeight = 40;
constexpr int stepperWidth = 40;
constexpr int valueWidth = 180;
constexpr int barGap = 16;
constexpr int barHeight = 20;
constexpr int optionPitch = 160;
constexpr int optionWidth = 150;
constexpr int lampSize = 18;

using performance::CcMap;
using performance::Settings;
using performance::Stereo;
using performance::VoiceMode;

// The stereo lamps read left to right as a player thinks of them, not in the register's order.
constexpr std::array<Stereo, 4> stereoOrder { Stereo::off, Stereo::left, Stereo::right, Stereo::both };

const juce::Colour& highlightYellow()
{
    static const auto colour = retroColour (255, 206, 52);
    return colour;
}

const juce::Colour& mutedLavender()
{
    static const auto colour = retroColour (172, 172, 206);
    return colour;
}

const juce::Colour& frameGrey()
{
    static const auto colour = retroColour (87, 87, 116);
    return colour;
}

const juce::Colour& barAmber()
{
    static const auto colour = retroColour (255, 172, 87);
    return colour;
}

int rowMaximum (int row) noexcept
{
    return row == PerformanceScreen::glideRow ? Settings::maxGlideMs : Settings::maxVelocityPercent;
}

// The grid a number steps along, as the step that applies just above value (up) or up to and
// including it (down), so that a step down from a boundary takes the finer step below it.
int gridStep (int row, int value, bool down) noexcept
{
    if (row != PerformanceScreen::glideRow)
        return 5;

    const auto v = down ? value - 1 : value;
    return v < 100 ? 10 : v < 1000 ? 50 : 250;
}

} // namespace

//==============================================================================
PerformanceScreen::PerformanceScreen (Getter getSettings, Setter setSettings)
    : readSettings (std::move (getSettings)),
      writeSettings (std::move (setSettings))
{
    if (readSettings)
        shown = readSettings();

    setWantsKeyboardFocus (true);
}

PerformanceScreen::~PerformanceScreen()
{
    stopTimer();
}

juce::String PerformanceScreen::rowName (int row)
{
    static const std::array<const char*, (size_t) numRows> names {
        "VELOCITY", "VOICE MODE", "GLIDE", "SUSTAIN PEDAL", "CC MAP", "STEREO"
    };
    return juce::isPositiveAndBelow (row, (int) numRows) ? juce::String (names[(size_t) row]) : juce::String();
}

juce::StringArray PerformanceScreen::optionNames (int row)
{
    switch (row)
    {
        case voiceModeRow: return { "POLY", "MONO", "LEGATO" };
        case sustainRow:   return { "OFF", "ON" };
        case ccMapRow:     return { "OFF", "COMMUNITY" };
        case stereoRow:    return { "OFF", "LEFT", "RIGHT", "BOTH" };
        default:           return {};
    }
}

juce::String PerformanceScreen::numberText (int row, int value)
{
    return juce::String (value) + (row == glideRow ? " MS" : " %");
}

int PerformanceScreen::steppedValue (int row, int value, int direction) noexcept
{
    const auto top = rowMaximum (row);
    value = juce::jlimit (0, top, value);

    if (direction > 0)
    {
        const auto step = gridStep (row, value, false);
        return juce::jmin (top, (value / step + 1) * step);
    }

    if (direction < 0)
    {
        const auto step = gridStep (row, value, true);
        return juce::jmax (0, ((value + step - 1) / step - 1) * step);
    }

    return value;
}

int PerformanceScreen::valueAtFraction (int row, double fraction) noexcept
{
    const auto f = juce::jlimit (0.0, 1.0, fraction);
    const auto top = rowMaximum (row);
    return juce::roundToInt (row == glideRow ? f * f * top : f * top);
}

double PerformanceScreen::fractionOfValue (int row, int value) noexcept
{
    const auto top = rowMaximum (row);
    const auto f = (double) juce::jlimit (0, top, value) / top;
    return row == glideRow ? std::sqrt (f) : f;
}

int PerformanceScreen::rowValue (const Settings& s, int row) noexcept
{
    switch (row)
    {
        case velocityRow:  return s.velocityPercent;
        case voiceModeRow: return (int) s.voiceMode;
        case glideRow:     return s.glideMs;
        case sustainRow:   return s.sustainPedal ? 1 : 0;
        case ccMapRow:     return (int) s.ccMap;
        case stereoRow:
            for (size_t i = 0; i < stereoOrder.size(); ++i)
                if (stereoOrder[i] == s.stereo)
                    return (int) i;
            return 0;
        default:           return 0;
    }
}

Settings PerformanceScreen::withRowValue (Settings s, int row, int value) noexcept
{
    const auto wrapped = [value] (int count) { return ((value % count) + count) % count; };

    switch (row)
    {
        case velocityRow:  s.velocityPercent = juce::jlimit (0, Settings::maxVelocityPercent, value); break;
        case voiceModeRow: s.voiceMode = (VoiceMode) wrapped (3); break;
        case glideRow:     s.glideMs = juce::jlimit (0, Settings::maxGlideMs, value); break;
        case sustainRow:   s.sustainPedal = wrapped (2) == 1; break;
        case ccMapRow:     s.ccMap = (CcMap) wrapped (2); break;
        case stereoRow:    s.stereo = stereoOrder[(size_t) wrapped ((int) stereoOrder.size())]; break;
        default:           break;
    }

    return s;
}

//==============================================================================
void PerformanceScreen::refresh()
{
    if (! readSettings)
        return;

    if (const auto latest = readSettings(); latest != shown)
    {
        shown = latest;
        repaint();
    }
}

void PerformanceScreen::write (const Settings& s)
{
    const auto limited = performance::limited (s);

    if (limited == shown)
        return;

    shown = limited;

    if (writeSettings)
        writeSettings (limited);

    repaint();
}

void PerformanceScreen::setRowValue (int row, int value)
{
    // From the latest settings, not the ones shown: a controller may have moved another setting
    // since the last tick, and a click here must not put it back.
    refresh();
    write (withRowValue (shown, row, value));
}

void PerformanceScreen::stepRow (int row, int direction)
{
    refresh();

    if (isNumberRow (row))
        setRowValue (row, steppedValue (row, rowValue (shown, row), direction));
    else
        setRowValue (row, rowValue (shown, row) + (direction < 0 ? -1 : 1));
}

void PerformanceScreen::setBarFromPosition (int row, int x)
{
    const auto bar = getBarBounds (row);

    if (bar.getWidth() > 1)
        setRowValue (row, valueAtFraction (row, (double) (x - bar.getX()) / (bar.getWidth() - 1)));
}

//==============================================================================
int PerformanceScreen::contentWidth() const noexcept { return juce::jmax (0, getWidth() - 60); }

juce::Rectangle<int> PerformanceScreen::getRowBounds (int row) const
{
    return { contentLeft, rowTop + rowPitch * row, juce::jmin (contentWidth(), maxRowWidth), rowHeight };
}

juce::Rectangle<int> PerformanceScreen::getStepperBounds (int row, int direction) const
{
    if (! isNumberRow (row))
        return {};

    const auto r = getRowBounds (row);
    const auto x = r.getX() + nameColumn + (direction > 0 ? stepperWidth + valueWidth + 16 : 0);
    return { x, r.getCentreY() - controlHeight / 2, stepperWidth, controlHeight };
}

juce::Rectangle<int> PerformanceScreen::getValueBounds (int row) const
{
    if (! isNumberRow (row))
        return {};

    const auto r = getRowBounds (row);
    return { r.getX() + nameColumn + stepperWidth + 8, r.getCentreY() - controlHeight / 2, valueWidth, controlHeight };
}

juce::Rectangle<int> PerformanceScreen::getBarBounds (int row) const
{
    if (! isNumberRow (row))
        return {};

    const auto r = getRowBounds (row);
    const auto left = getStepperBounds (row, 1).getRight() + barGap;
    return { left, r.getCentreY() - barHeight / 2, juce::jmax (0, r.getRight() - left), barHeight };
}

juce::Rectangle<int> PerformanceScreen::getOptionBounds (int row, int option) const
{
    if (isNumberRow (row) || ! juce::isPositiveAndBelow (option, optionNames (row).size()))
        return {};

    const auto r = getRowBounds (row);
    return { r.getX() + nameColumn + optionPitch * option, r.getCentreY() - controlHeight / 2, optionWidth, controlHeight };
}

juce::Rectangle<int> PerformanceScreen::getCloseButtonBounds() const
{
    return { getWidth() - 64, 14, 44, 32 };
}

int PerformanceScreen::hitTestItem (juce::Point<int> position) const
{
    if (getCloseButtonBounds().contains (position))
        return hoverCloseButton;

    for (int row = 0; row < numRows; ++row)
    {
        if (! getRowBounds (row).contains (position))
            continue;

        const auto base = row * rowItemStride;

        if (isNumberRow (row))
        {
            if (getStepperBounds (row, -1).contains (position))
                return base + stepDownItem;
            if (getStepperBounds (row, 1).contains (position))
                return base + stepUpItem;
            if (getValueBounds (row).contains (position))
                return base + valueItem;
            if (getBarBounds (row).expanded (0, 10).contains (position))
                return base + barItem;
        }
        else
        {
            for (int option = 0; option < optionNames (row).size(); ++option)
                if (getOptionBounds (row, option).contains (position))
                    return base + firstOptionItem + option;
        }

        return hoverNothing;
    }

    return hoverNothing;
}

//==============================================================================
juce::String PerformanceScreen::getTooltipAt (juce::Point<int> position) const
{
    for (int row = 0; row < numRows; ++row)
        if (getRowBounds (row).contains (position))
            return tips[(size_t) row].text;

    return {};
}

void PerformanceScreen::mouseMove (const juce::MouseEvent& e)
{
    const auto item = hitTestItem (e.getPosition());

    if (item != hoverItem)
    {
        hoverItem = item;
        repaint();
    }

    const auto onBar = item >= 0 && (item % rowItemStride == barItem || item % rowItemStride == valueItem);
    setMouseCursor (onBar ? juce::MouseCursor::LeftRightResizeCursor
                          : item != hoverNothing ? juce::MouseCursor::PointingHandCursor
                                                 : juce::MouseCursor::NormalCursor);
}

void PerformanceScreen::mouseExit (const juce::MouseEvent&)
{
    if (draggingRow >= 0)
        return;

    hoverItem = hoverNothing;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void PerformanceScreen::mouseDown (const juce::MouseEvent& e)
{
    mouseMove (e);
    draggingRow = -1;
    draggingValue = false;

    if (hoverItem == hoverCloseButton)
    {
        if (onClose)
            onClose();

        return;
    }

    if (hoverItem < 0)
        return;

    const auto row = hoverItem / rowItemStride;
    const auto control = hoverItem % rowItemStride;

    if (control == stepDownItem || control == stepUpItem)
        stepRow (row, control == stepUpItem ? 1 : -1);
    else if (control == barItem)
    {
        draggingRow = row;
        setBarFromPosition (row, e.x);
    }
    else if (control == valueItem)
    {
        refresh();
        draggingRow = row;
        draggingValue = true;
        dragStartFraction = fractionOfValue (row, rowValue (shown, row));
    }
    else if (control >= firstOptionItem)
        setRowValue (row, control - firstOptionItem);
}

void PerformanceScreen::mouseDrag (const juce::MouseEvent& e)
{
    // A drag that starts on a bar follows the mouse anywhere, past the bar's ends included; one
    // that starts on the number moves it as far along the bar as the mouse has moved, either way.
    if (draggingRow < 0)
        return;

    if (! draggingValue)
    {
        setBarFromPosition (draggingRow, e.x);
        return;
    }

    const auto barWidth = juce::jmax (1, getBarBounds (draggingRow).getWidth() - 1);
    const auto offset = e.getDistanceFromDragStartX() - e.getDistanceFromDragStartY();
    setRowValue (draggingRow, valueAtFraction (draggingRow, dragStartFraction + (double) offset / barWidth));
}

void PerformanceScreen::mouseUp (const juce::MouseEvent& e)
{
    draggingRow = -1;
    draggingValue = false;
    mouseMove (e);
}

void PerformanceScreen::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    const auto item = hitTestItem (e.getPosition());

    // Numbers only: on a row of lamps a wheel would flip a setting the player never aimed at.
    if (item >= 0 && isNumberRow (item / rowItemStride) && delta != 0.0f)
        stepRow (item / rowItemStride, (delta > 0.0f) != wheel.isReversed ? 1 : -1);
}

bool PerformanceScreen::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (onClose)
        onClose();

    return true;
}

void PerformanceScreen::visibilityChanged()
{
    // Read at once on opening, then follow the controllers only while somebody can see it.
    if (isVisible())
    {
        refresh();
        startTimer (refreshIntervalMs);
    }
    else
    {
        stopTimer();
        draggingRow = -1;
    }
}

void PerformanceScreen::timerCallback()
{
    refresh();
}

//==============================================================================
void PerformanceScreen::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    drawGridBackground (g, bounds.toFloat(), 22.0f, 0.0f);

    drawPixelText (g, "PERFORMANCE", { contentLeft, 14, contentWidth(), juce::jmin (juce::jmax (0, getHeight() - 28), 32) },
                   4, retroWhite, juce::Justification::centredLeft, true);

    drawPixelText (g, "X", getCloseButtonBounds(), 3,
                   hoverItem == hoverCloseButton ? highlightYellow() : mutedLavender(),
                   juce::Justification::centred, true);

    for (int row = 0; row < numRows; ++row)
    {
        const auto r = getRowBounds (row);

        if (hoverItem >= 0 && hoverItem / rowItemStride == row)
        {
            g.setColour (retroWhite.withAlpha ((juce::uint8) 0x1A));
            g.fillRect (r);
        }

        drawPixelText (g, rowName (row), { r.getX() + 8, r.getY(), nameColumn - 16, r.getHeight() }, 3, retroWhite,
                       juce::Justification::centredLeft, true);

        if (isNumberRow (row))
            drawNumberRow (g, row);
        else
            drawChoiceRow (g, row);
    }

    drawCrtOverlay (g, bounds.toFloat(), 0.0f);
}

void PerformanceScreen::drawNumberRow (juce::Graphics& g, int row)
{
    const auto value = rowValue (shown, row);

    for (const auto direction : { -1, 1 })
    {
        const auto box = getStepperBounds (row, direction);
        const auto hovered = hoverItem == row * rowItemStride + (direction > 0 ? stepUpItem : stepDownItem);
        g.setColour (hovered ? highlightYellow() : frameGrey());
        g.drawRect (box, 2);
        drawPixelText (g, direction > 0 ? ">" : "<", box, 3, hovered ? highlightYellow() : mutedLavender(),
                       juce::Justification::centred, true);
    }

    drawPixelText (g, numberText (row, value), getValueBounds (row), 3, retroWhite, juce::Justification::centred, true);

    const auto bar = getBarBounds (row);

    if (bar.getWidth() <= 4)
        return;

    const auto hovered = hoverItem == row * rowItemStride + barItem || draggingRow == row;
    g.setColour (retroBlack);
    g.fillRect (bar);

    // Lit in blocks like a level meter; a value above zero always lights at least a sliver.
    const auto inner = bar.reduced (2);
    const auto lit = juce::roundToInt (fractionOfValue (row, value) * inner.getWidth());
    g.setColour (hovered ? highlightYellow() : barAmber());
    g.fillRect (inner.withWidth (value > 0 ? juce::jmax (2, lit) : 0));

    g.setColour (retroBlack);
    for (auto x = inner.getX() + 6; x < inner.getRight(); x += 8)
        g.fillRect (x, inner.getY(), 2, inner.getHeight());

    g.setColour (hovered ? highlightYellow() : frameGrey());
    g.drawRect (bar, 2);
}

void PerformanceScreen::drawChoiceRow (juce::Graphics& g, int row)
{
    const auto names = optionNames (row);
    const auto selected = rowValue (shown, row);

    for (int option = 0; option < names.size(); ++option)
    {
        const auto box = getOptionBounds (row, option);
        const auto hovered = hoverItem == row * rowItemStride + firstOptionItem + option;
        const auto on = option == selected;

        const juce::Rectangle<int> lamp (box.getX() + 6, box.getCentreY() - lampSize / 2, lampSize, lampSize);
        drawLed (g, lamp.toFloat(), BrakkaLedButton::lampColour (on, hovered));

        drawPixelText (g, names[option], { lamp.getRight() + 10, box.getY(), box.getRight() - lamp.getRight() - 10, box.getHeight() },
                       2, hovered ? highlightYellow() : on ? retroWhite : mutedLavender(), juce::Justification::centredLeft, true);
    }
}

} // namespace retro
