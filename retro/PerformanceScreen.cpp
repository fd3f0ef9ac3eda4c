/*
 * Shows the performance settings as rows of lamps, steppers and bars, and writes each change
 * straight out. Painting reads only the cached copies, shown and parts, which refresh() fills. A
 * click arrives as an item number built by hitTestContent; contentClicked takes it apart and calls
 * an action that refreshes first, changes a copy, limits it, caches it and then hands it to the
 * owner. In multi mode some rows edit the selected part instead of the global settings, and a part
 * list stands beside them. Every rectangle comes from the current size, so drawing and hit testing
 * always agree.
 */
#include "PerformanceScreen.h"

#include "BrakkaLedButton.h"
#include "PixelFont.h"
#include "RetroPalette.h"

#include <algorithm>
#include <cmath>

namespace retro
{

namespace
{

constexpr int rowTop = 66;
constexpr int bottomMargin = 26;  // the footer strip, where the editor's messages appear
constexpr int maxRowPitch = 76;
// The pitch follows the window's height between these two limits.
constexpr int minRowPitch = 50;
// Taken out of the pitch, so a row is 62 high at the widest pitch and 36 at the narrowest.
constexpr int rowGap = 14;
constexpr int maxRowWidth = 1000;
constexpr int controlHeight = 40;
constexpr int stepperWidth = 40;
constexpr int barGap = 16;
constexpr int barHeight = 20;
constexpr int lampSize = 18;

// The part list beside the rows in multi mode: the rows keep what their widest (stereo, four
// lamps) needs at the smallest window and the list takes the rest, up to a limit.
constexpr int compactRowsWidth = 632;
constexpr int fullRowsWidth = 960;   // what the widest row needs at full size
constexpr int columnGap = 28;
// The list's width is held between these two limits, whatever the rows leave over.
constexpr int minPartListWidth = 380;
constexpr int maxPartListWidth = 560;
constexpr int partHeadingHeight = 40;
// Leaves 8 pixels between one part's line and the next.
constexpr int partPitch = 56;
constexpr int partHeight = 48;
constexpr int partToggleSize = 36;

using performance::CcMap;
using performance::Mode;
using performance::PartSettings;
using performance::Settings;
using performance::Stereo;
using performance::VoiceMode;

// The stereo lamps read left to right as a player thinks of them, not in the register's order.
constexpr std::array<Stereo, 4> stereoOrder { Stereo::off, Stereo::left, Stereo::right, Stereo::both };

// Every row but glide gets the velocity maximum, so the answer means something only for the number
// rows.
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

    // At exactly 100 a step up is 50 but a step down is 10, because 99 is what gets looked up;
    // likewise 1000 goes up by 250 and down by 50.
    const auto v = down ? value - 1 : value;
    return v < 100 ? 10 : v < 1000 ? 50 : 250;
}

} // namespace

//==============================================================================
PerformanceScreen::PerformanceScreen (Getter getSettings, Setter setSettings)
    : OverlayFrame ("PERFORMANCE", refreshIntervalMs),
      readSettings (std::move (getSettings)),
      writeSettings (std::move (setSettings))
{
    // Gives the screen real values before it is first shown; the timer does not run until then.
    if (readSettings)
        shown = readSettings();

    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    // The order of these calls is the order of the buttons from the close box leftwards. Each
    // lambda looks at its callback when clicked, so the owner may set it after construction.
    addHeaderButton ("DRUMS" + ellipsis, 156, [this] { if (onOpenDrums) onOpenDrums(); });
    addHeaderButton ("PSG" + ellipsis, 120, [this] { if (onOpenPsg) onOpenPsg(); });
    addHeaderButton ("GM" + ellipsis, 102, [this] { if (onOpenGm) onOpenGm(); });
}

PerformanceScreen::~PerformanceScreen() = default;

void PerformanceScreen::setPartAccess (PartAccess access)
{
    partAccess = std::move (access);
    // Shows the parts at once instead of at the next tick.
    refresh();
}

juce::String PerformanceScreen::rowName (int row)
{
    // Looked up by row number, so the order here must follow the row constants.
    static const std::array<const char*, (size_t) numRows> names {
        "MODE", "CHANNEL 6", "CHANNEL 3", "PSG", "SUSTAIN PEDAL", "CC MAP", "VELOCITY", "VOICE MODE", "GLIDE", "STEREO"
    };
    return juce::isPositiveAndBelow (row, (int) numRows) ? juce::String (names[(size_t) row]) : juce::String();
}

// A name's place in its list is the value that rowValue or partRowValue gives for it and that a
// click hands to setRowValue, so the order cannot change on its own. A part has no POLY, so in
// multi mode index 0 of the voice mode means MONO.
juce::StringArray PerformanceScreen::optionNames (int row, bool multi)
{
    switch (row)
    {
        case modeRow:      return { "POLY", "MULTI", "GM" };
        case drumsRow:     return { "FM", "DRUMS" };
        case ch3Row:       return { "NORMAL", "SPECIAL" };
        case psgRow:       return { "OFF", "ON" };
        case voiceModeRow: return multi ? juce::StringArray { "MONO", "LEGATO" } : juce::StringArray { "POLY", "MONO", "LEGATO" };
        case sustainRow:   return { "OFF", "ON" };
        case ccMapRow:     return { "OFF", "COMMUNITY" };
        case stereoRow:    return { "OFF", "LEFT", "RIGHT", "BOTH" };
        // The number rows have no options, and neither has an unknown row.
        default:           return {};
    }
}

juce::String PerformanceScreen::numberText (int row, int value)
{
    return juce::String (value) + (row == glideRow ? " MS" : " %");
}

// Moves to the next grid line strictly above or below the value, so a value between lines, left
// there by a drag, snaps to the grid with its first step. A direction of zero only limits the
// value.
int PerformanceScreen::steppedValue (int row, int value, int direction) noexcept
{
    const auto top = rowMaximum (row);
    value = juce::jlimit (0, top, value);

    if (direction > 0)
    {
        const auto step = gridStep (row, value, false);
        // Velocity 73 goes to (73 / 5 + 1) * 5 = 75, and 75 goes on to 80. The minimum matters
        // when the next line lies beyond the row's maximum.
        return juce::jmin (top, (value / step + 1) * step);
    }

    if (direction < 0)
    {
        const auto step = gridStep (row, value, true);
        // Rounds up to a line, then goes one line back: 73 gives (77 / 5 - 1) * 5 = 70, and so
        // does 75, as 79 / 5 is 15 too. From 0 the sum is negative and is held at 0.
        return juce::jmax (0, ((value + step - 1) / step - 1) * step);
    }

    return value;
}

// Glide runs along a square curve, which gives short times more of the bar: halfway along is a
// quarter of the maximum. Fractions outside 0 to 1 are held at the ends, and drags past the bar
// rely on that.
int PerformanceScreen::valueAtFraction (int row, double fraction) noexcept
{
    const auto f = juce::jlimit (0.0, 1.0, fraction);
    const auto top = rowMaximum (row);
    return juce::roundToInt (row == glideRow ? f * f * top : f * top);
}

// The inverse of valueAtFraction, up to rounding: a quarter of the glide maximum gives the square
// root of 0.25, so 0.5. The two curves must change together, or a bar would not light up to where
// it was clicked.
double PerformanceScreen::fractionOfValue (int row, int value) noexcept
{
    const auto top = rowMaximum (row);
    const auto f = (double) juce::jlimit (0, top, value) / top;
    return row == glideRow ? std::sqrt (f) : f;
}

// Gives a number row its number and a choice row the index of its option; withRowValue is the way
// back. The plain casts hold only while the enums count in the order of optionNames. Stereo does
// not, so it is looked up in stereoOrder.
int PerformanceScreen::rowValue (const Settings& s, int row) noexcept
{
    switch (row)
    {
        case modeRow:      return (int) s.mode;
        case drumsRow:     return s.drums ? 1 : 0;
        case ch3Row:       return s.ch3Special ? 1 : 0;
        case psgRow:       return s.psg ? 1 : 0;
        case velocityRow:  return s.velocityPercent;
        case voiceModeRow: return (int) s.voiceMode;
        case glideRow:     return s.glideMs;
        case sustainRow:   return s.sustainPedal ? 1 : 0;
        case ccMapRow:     return (int) s.ccMap;
        case stereoRow:
            for (size_t i = 0; i < stereoOrder.size(); ++i)
                if (stereoOrder[i] == s.stereo)
                    return (int) i;
            // A value missing from the table reads as the first option, off.
            return 0;
        default:           return 0;
    }
}

Settings PerformanceScreen::withRowValue (Settings s, int row, int value) noexcept
{
    // Brings any integer into 0 to count - 1, negative ones included: with three options -1 gives
    // (-1 + 3) % 3 = 2, and 3 gives 0. A step past either end of a choice row therefore comes
    // round to the other end, while the number rows stop at their limits.
    const auto wrapped = [value] (int count) { return ((value % count) + count) % count; };

    switch (row)
    {
        case modeRow:      s.mode = (Mode) wrapped (3); break;
        case drumsRow:     s.drums = wrapped (2) == 1; break;
        case ch3Row:       s.ch3Special = wrapped (2) == 1; break;
        case psgRow:       s.psg = wrapped (2) == 1; break;
        case velocityRow:  s.velocityPercent = juce::jlimit (0, Settings::maxVelocityPercent, value); break;
        case voiceModeRow: s.voiceMode = (VoiceMode) wrapped (3); break;
        case glideRow:     s.glideMs = juce::jlimit (0, Settings::maxGlideMs, value); break;
        case sustainRow:   s.sustainPedal = wrapped (2) == 1; break;
        case ccMapRow:     s.ccMap = (CcMap) wrapped (2); break;
        // The index counts along the lamps, so it goes through the same table that rowValue
        // searches.
        case stereoRow:    s.stereo = stereoOrder[(size_t) wrapped ((int) stereoOrder.size())]; break;
        default:           break;
    }

    return s;
}

// The part's counterpart of rowValue, for the rows a part has of its own; other rows read as 0.
int PerformanceScreen::partRowValue (const PartSettings& s, int row) noexcept
{
    switch (row)
    {
        case velocityRow:  return s.velocityPercent;
        // Numbered by the two-option list of multi mode, not by the enum: legato is 1 and anything
        // else is 0.
        case voiceModeRow: return s.voiceMode == VoiceMode::legato ? 1 : 0;
        case glideRow:     return s.glideMs;
        case stereoRow:
        {
            // Borrows the global lookup through a scratch Settings, so that the lamp order is kept
            // in one place.
            Settings asGlobal;
            asGlobal.stereo = s.stereo;
            return rowValue (asGlobal, stereoRow);
        }
        default:           return 0;
    }
}

PartSettings PerformanceScreen::withPartRowValue (PartSettings s, int row, int value) noexcept
{
    switch (row)
    {
        case velocityRow:  s.velocityPercent = juce::jlimit (0, Settings::maxVelocityPercent, value); break;
        // The same wrap as in withRowValue, for two options: -1 gives 1, legato, and 2 gives 0,
        // mono.
        case voiceModeRow: s.voiceMode = ((value % 2) + 2) % 2 == 1 ? VoiceMode::legato : VoiceMode::mono; break;
        case glideRow:     s.glideMs = juce::jlimit (0, Settings::maxGlideMs, value); break;
        // Runs the index through default settings and takes back only the stereo field.
        case stereoRow:    s.stereo = withRowValue ({}, stereoRow, value).stereo; break;
        default:           break;
    }

    return s;
}

// The one place that decides whose value a row shows. Drawing, stepping and dragging all ask here,
// so they agree on the source when the mode or the selected part changes.
int PerformanceScreen::shownRowValue (int row) const noexcept
{
    if (isMulti() && isPartRow (row))
        return partRowValue (parts.settings[(size_t) parts.selected], row);

    return rowValue (shown, row);
}

//==============================================================================
void PerformanceScreen::refresh()
{
    // Both sources are read before anything is repainted, so a tick costs one repaint at most, and
    // none when nothing moved.
    auto changed = false;

    if (readSettings)
    {
        if (const auto latest = readSettings(); latest != shown)
        {
            shown = latest;
            changed = true;
        }
    }

    // Starts from defaults, so whatever has no callback keeps its default value.
    PartsShown latestParts;
    // Held in range here because other methods index parts.settings with it unchecked.
    if (partAccess.selected)
        latestParts.selected = juce::jlimit (0, numParts - 1, partAccess.selected());
    if (partAccess.sounding)
        latestParts.sounding = partAccess.sounding();
    for (int part = 0; part < numParts; ++part)
    {
        if (partAccess.settings)
            latestParts.settings[(size_t) part] = partAccess.settings (part);
        if (partAccess.name)
            latestParts.names[(size_t) part] = partAccess.name (part);
    }

    if (latestParts != parts)
    {
        parts = latestParts;
        changed = true;
    }

    if (changed)
        repaint();
}

void PerformanceScreen::write (const Settings& s)
{
    // Limited before the comparison, so a request that limits down to the current value counts as
    // no change.
    const auto limited = performance::limited (s);

    // A drag beyond the end of a bar asks for the same value at every move and stops here instead
    // of writing it again.
    if (limited == shown)
        return;

    // Cached before the owner is called: should the writer lead back into refresh(), the screen
    // already holds the new settings.
    shown = limited;

    if (writeSettings)
        writeSettings (limited);

    repaint();
}

// Does for one part what write does for the global settings, in the same order: limit, compare,
// cache, hand over.
void PerformanceScreen::writePart (int part, const PartSettings& s)
{
    if (! juce::isPositiveAndBelow (part, numParts))
        return;

    const auto limited = performance::limited (s);
    // A reference into the cache, so assigning to it below updates what the list and the rows
    // draw.
    auto& slot = parts.settings[(size_t) part];

    if (limited == slot)
        return;

    slot = limited;

    if (partAccess.setSettings)
        partAccess.setSettings (part, limited);

    repaint();
}

void PerformanceScreen::setRowValue (int row, int value)
{
    // From the latest settings, not the ones shown: a controller may have moved another setting
    // since the last tick, and a click here must not put it back.
    refresh();

    // Decided after the refresh, so the mode and the selected part are the current ones. In multi
    // mode a part row changes the selected part only; every other row changes the global settings.
    if (isMulti() && isPartRow (row))
        writePart (parts.selected, withPartRowValue (parts.settings[(size_t) parts.selected], row, value));
    else
        write (withRowValue (shown, row, value));
}

void PerformanceScreen::stepRow (int row, int direction)
{
    // The step is worked out from the shown value, so that value has to be current before
    // steppedValue sees it.
    refresh();

    // Numbers move along their grid and stop at the ends. Choices move by one index, and the wrap
    // in withRowValue or withPartRowValue brings them round.
    if (isNumberRow (row))
        setRowValue (row, steppedValue (row, shownRowValue (row), direction));
    else
        setRowValue (row, shownRowValue (row) + (direction < 0 ? -1 : 1));
}

void PerformanceScreen::selectPart (int part)
{
    if (! juce::isPositiveAndBelow (part, numParts))
        return;

    // The selection belongs to the owner: it is not set here but read back by the refresh below.
    // Without a select callback it stays where it was.
    if (partAccess.select)
        partAccess.select (part);

    refresh();
}

void PerformanceScreen::toggleMute (int part)
{
    // The whole of the part's settings is written back, not the mute alone, so the copy must be
    // current or another field would return to an old value.
    refresh();
    if (! juce::isPositiveAndBelow (part, numParts))
        return;

    auto s = parts.settings[(size_t) part];
    s.muted = ! s.muted;
    writePart (part, s);
}

// Works like toggleMute. Other parts keep their solo, so several can be soloed at once.
void PerformanceScreen::toggleSolo (int part)
{
    refresh();
    if (! juce::isPositiveAndBelow (part, numParts))
        return;

    auto s = parts.settings[(size_t) part];
    s.soloed = ! s.soloed;
    writePart (part, s);
}

void PerformanceScreen::setBarFromPosition (int row, int x)
{
    const auto bar = getBarBounds (row);

    // Divides by the width less one, so that the last pixel reaches the maximum: on a bar 201
    // wide, x 100 pixels in gives 0.5 and 200 gives 1. The test also keeps the divisor above zero.
    if (bar.getWidth() > 1)
        setRowValue (row, valueAtFraction (row, (double) (x - bar.getX()) / (bar.getWidth() - 1)));
}

//==============================================================================
int PerformanceScreen::contentWidth() const noexcept { return juce::jmax (0, getWidth() - 60); }

int PerformanceScreen::partListWidth() const noexcept
{
    // The list gets what the compact rows and the gap leave over. A window 1200 wide has 1140 of
    // content, so 1140 - 632 - 28 = 480; one 1000 wide would leave 280 and gets the minimum of
    // 380.
    return juce::jlimit (minPartListWidth, maxPartListWidth, contentWidth() - compactRowsWidth - columnGap);
}

PerformanceScreen::Layout PerformanceScreen::layout() const noexcept
{
    Layout l;
    l.top = rowTop;
    // A window 700 high leaves 700 - 66 - 26 = 608, so ten rows get a pitch of 60 and a height of
    // 46.
    l.pitch = juce::jlimit (minRowPitch, maxRowPitch, (getHeight() - rowTop - bottomMargin) / numRows);
    l.height = l.pitch - rowGap;

    // Beside the part list the rows shrink only when the window leaves them too little room.
    const auto besideList = contentWidth() - partListWidth() - columnGap;

    // With the list at its widest, 560, the rows reach full size in a window 1608 wide: 1608 - 60
    // - 560 - 28 = 960. Anything narrower gets the compact columns.
    if (isMulti() && besideList < fullRowsWidth)
    {
        l.width = juce::jmax (0, besideList);
        l.nameColumn = 180;
        // Four stereo lamps end at 180 + 3 * 112 + 108 = 624, inside the 632 that partListWidth
        // reserves.
        l.optionPitch = 112;
        l.optionWidth = 108;
        l.valueWidth = 110;
        l.textScale = 2;
    }
    else
    {
        l.width = juce::jmin (isMulti() ? besideList : contentWidth(), maxRowWidth);
        l.nameColumn = 320;
        // At this size the four lamps end at 320 + 3 * 160 + 150 = 950, which fullRowsWidth
        // covers.
        l.optionPitch = 160;
        l.optionWidth = 150;
        l.valueWidth = 180;
        l.textScale = 3;
    }

    return l;
}

juce::Rectangle<int> PerformanceScreen::getRowBounds (int row) const
{
    const auto l = layout();
    return { contentLeft, l.top + l.pitch * row, l.width, l.height };
}

juce::Rectangle<int> PerformanceScreen::getStepperBounds (int row, int direction) const
{
    if (! isNumberRow (row))
        return {};

    const auto l = layout();
    const auto r = getRowBounds (row);
    // The right stepper stands beyond the left one and the number; the 16 is the 8 pixels of space
    // on either side of the number.
    const auto x = r.getX() + l.nameColumn + (direction > 0 ? stepperWidth + l.valueWidth + 16 : 0);
    return { x, r.getCentreY() - controlHeight / 2, stepperWidth, controlHeight };
}

juce::Rectangle<int> PerformanceScreen::getValueBounds (int row) const
{
    if (! isNumberRow (row))
        return {};

    const auto l = layout();
    const auto r = getRowBounds (row);
    return { r.getX() + l.nameColumn + stepperWidth + 8, r.getCentreY() - controlHeight / 2, l.valueWidth, controlHeight };
}

juce::Rectangle<int> PerformanceScreen::getBarBounds (int row) const
{
    if (! isNumberRow (row))
        return {};

    const auto r = getRowBounds (row);
    // The bar takes what is left of the row, down to a width of zero in a narrow window; drawing
    // and clicking both leave out a bar that thin.
    const auto left = getStepperBounds (row, 1).getRight() + barGap;
    return { left, r.getCentreY() - barHeight / 2, juce::jmax (0, r.getRight() - left), barHeight };
}

juce::Rectangle<int> PerformanceScreen::getOptionBounds (int row, int option) const
{
    // Voice mode offers fewer options in multi mode, so the limit depends on the mode as well as
    // on the row.
    if (isNumberRow (row) || ! juce::isPositiveAndBelow (option, optionNames (row, isMulti()).size()))
        return {};

    const auto l = layout();
    const auto r = getRowBounds (row);
    return { r.getX() + l.nameColumn + l.optionPitch * option, r.getCentreY() - controlHeight / 2, l.optionWidth, controlHeight };
}

juce::Rectangle<int> PerformanceScreen::getPartListBounds() const
{
    if (! isMulti())
        return {};

    const auto width = partListWidth();
    // Set against the right edge of the content. The last part counts with its height and not its
    // pitch, so no gap trails below it.
    return { contentLeft + contentWidth() - width, rowTop, width, partHeadingHeight + partPitch * (numParts - 1) + partHeight };
}

juce::Rectangle<int> PerformanceScreen::getPartRowBounds (int part) const
{
    // Outside multi mode the list is empty, and so is every rectangle derived from it. That alone
    // keeps partAt, mute and solo from answering in the other modes.
    const auto list = getPartListBounds();
    if (list.isEmpty() || ! juce::isPositiveAndBelow (part, numParts))
        return {};

    return { list.getX(), list.getY() + partHeadingHeight + partPitch * part, list.getWidth(), partHeight };
}

juce::Rectangle<int> PerformanceScreen::getMuteBounds (int part) const
{
    const auto r = getPartRowBounds (part);
    if (r.isEmpty())
        return {};

    // Two toggles with their gaps are 2 * (36 + 8) = 88 pixels, so mute stands 8 pixels left of
    // solo, which starts 44 from the edge.
    return { r.getRight() - 2 * (partToggleSize + 8), r.getCentreY() - partToggleSize / 2, partToggleSize, partToggleSize };
}

juce::Rectangle<int> PerformanceScreen::getSoloBounds (int part) const
{
    const auto r = getPartRowBounds (part);
    if (r.isEmpty())
        return {};

    return { r.getRight() - (partToggleSize + 8), r.getCentreY() - partToggleSize / 2, partToggleSize, partToggleSize };
}

// The heading and the gaps between the lines belong to no part and give -1.
int PerformanceScreen::partAt (juce::Point<int> position) const
{
    for (int part = 0; part < numParts; ++part)
        if (getPartRowBounds (part).contains (position))
            return part;

    return -1;
}

void PerformanceScreen::setDropPart (int part)
{
    // Any number out of range means no part, so -1 clears the highlight.
    const auto next = juce::isPositiveAndBelow (part, numParts) ? part : -1;

    if (next != dropPart)
    {
        dropPart = next;
        repaint();
    }
}

// Packs the place and the control into one number: row * rowItemStride + control for the rows, and
// the same with partItemStride from partItemBase up for the list. contentClicked, cursorFor and
// the drawing code take it apart again, so all of them depend on this layout.
int PerformanceScreen::hitTestContent (juce::Point<int> position) const
{
    if (const auto part = partAt (position); part >= 0)
    {
        const auto base = partItemBase + part * partItemStride;
        if (getMuteBounds (part).contains (position))
            return base + partMuteItem;
        if (getSoloBounds (part).contains (position))
            return base + partSoloItem;
        // The rest of the line, name and lamp included, selects the part.
        return base + partSelectItem;
    }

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
            // The bar is 20 pixels high but answers over 40, as far as the row itself reaches.
            if (getBarBounds (row).expanded (0, 10).contains (position))
                return base + barItem;
        }
        else
        {
            for (int option = 0; option < optionNames (row, isMulti()).size(); ++option)
                if (getOptionBounds (row, option).contains (position))
                    return base + firstOptionItem + option;
        }

        // Rows do not overlap, so no later one could contain this point.
        return hoverNothing;
    }

    return hoverNothing;
}

//==============================================================================
juce::String PerformanceScreen::getTooltipAt (juce::Point<int> position) const
{
    // Header buttons are the frame's and not content, so their tips are found by their bounds,
    // enabled or not.
    if (getDrumsButtonBounds().contains (position))
        return extraTips[(size_t) drumsButtonTip].text;
    if (getPsgButtonBounds().contains (position))
        return extraTips[(size_t) psgButtonTip].text;
    if (getGmButtonBounds().contains (position))
        return extraTips[(size_t) gmButtonTip].text;

    if (const auto part = partAt (position); part >= 0)
    {
        if (getMuteBounds (part).contains (position))
            return extraTips[(size_t) muteTip].text;
        if (getSoloBounds (part).contains (position))
            return extraTips[(size_t) soloTip].text;
        return extraTips[(size_t) partListTip].text;
    }

    for (int row = 0; row < numRows; ++row)
        if (getRowBounds (row).contains (position))
        {
            // A row that edits the selected part gets a second tip after its own. When that one is
            // empty the row's tip stands alone, without a trailing space.
            if (isMulti() && isPartRow (row) && extraTips[(size_t) partRowsTip].text.isNotEmpty())
                return tips[(size_t) row].text + " " + extraTips[(size_t) partRowsTip].text;
            return tips[(size_t) row].text;
        }

    return {};
}

juce::MouseCursor PerformanceScreen::cursorFor (int item) const
{
    // The bar and the number can both be dragged sideways, and the cursor says so. Items of the
    // part list are left out first, since they are packed with another stride.
    const auto onBar = item < partItemBase && (item % rowItemStride == barItem || item % rowItemStride == valueItem);
    return onBar ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::PointingHandCursor;
}

void PerformanceScreen::mouseExit (const juce::MouseEvent& e)
{
    // A drag past the window's edge still belongs to its bar.
    if (draggingRow < 0)
        OverlayFrame::mouseExit (e);
}

void PerformanceScreen::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before the frame handles the press, because that call can reach contentClicked,
    // which starts a new drag by setting these again.
    draggingRow = -1;
    draggingValue = false;
    OverlayFrame::mouseDown (e);
}

void PerformanceScreen::contentClicked (int item, const juce::MouseEvent& e)
{
    if (item >= partItemBase)
    {
        // Undoes the packing of hitTestContent: the quotient is the part and the remainder the
        // control.
        const auto part = (item - partItemBase) / partItemStride;
        const auto control = (item - partItemBase) % partItemStride;

        if (control == partMuteItem)
            toggleMute (part);
        else if (control == partSoloItem)
            toggleSolo (part);
        else
            selectPart (part);

        return;
    }

    const auto row = item / rowItemStride;
    const auto control = item % rowItemStride;

    if (control == stepDownItem || control == stepUpItem)
        stepRow (row, control == stepUpItem ? 1 : -1);
    else if (control == barItem)
    {
        draggingRow = row;
        // The value jumps to the press at once; the drag then goes on from there.
        setBarFromPosition (row, e.x);
    }
    else if (control == valueItem)
    {
        // A press on the number writes nothing. It only notes where the value lies along the bar,
        // from fresh settings, and moves are measured from that point.
        refresh();
        draggingRow = row;
        draggingValue = true;
        dragStartFraction = fractionOfValue (row, shownRowValue (row));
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
    // Right and up both raise the value. Screen y grows downwards, so 10 pixels right and 20 up
    // give 10 - -20 = 30.
    const auto offset = e.getDistanceFromDragStartX() - e.getDistanceFromDragStartY();
    // Counted from the start of the drag and not from the last value, so rounding does not add up,
    // and moving back to the start restores the value.
    setRowValue (draggingRow, valueAtFraction (draggingRow, dragStartFraction + (double) offset / barWidth));
}

void PerformanceScreen::mouseUp (const juce::MouseEvent& e)
{
    draggingRow = -1;
    draggingValue = false;
    // While a button is held JUCE sends drags instead of moves, and mouseExit ignores a drag, so
    // the hover item may be out of date by now.
    mouseMove (e);
}

void PerformanceScreen::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Takes the stronger axis, so that a sideways scroll works as well.
    const auto delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    // The frame's items and hoverNothing are negative and fail the first test below. A positive
    // delta steps up, or down when the wheel reports itself reversed.
    const auto item = hitTestItem (e.getPosition());

    // Numbers only: on a row of lamps a wheel would flip a setting the player never aimed at.
    if (item >= 0 && item < partItemBase && isNumberRow (item / rowItemStride) && delta != 0.0f)
        stepRow (item / rowItemStride, (delta > 0.0f) != wheel.isReversed ? 1 : -1);
}

void PerformanceScreen::screenHidden()
{
    // A screen hidden during a drag must not go on with it when shown again. draggingValue can
    // stay, as it is read only while a row is being dragged.
    draggingRow = -1;
    dropPart = -1;
}

//==============================================================================
void PerformanceScreen::paintContent (juce::Graphics& g)
{
    const auto l = layout();
    const auto multi = isMulti();
    const auto hoverItem = getHoverItem();
    const auto partTag = "PART " + juce::String (parts.selected + 1);

    for (int row = 0; row < numRows; ++row)
    {
        const auto r = getRowBounds (row);
        const auto forPart = multi && isPartRow (row);

        // The selected part's rows carry its tint, as its line in the list does.
        if (forPart)
        {
            g.setColour (highlightYellow().withAlpha ((juce::uint8) 0x12));
            g.fillRect (r);
        }

        // Dividing by the stride drops the control, so the whole row lights up whichever of its
        // controls the pointer is on.
        if (hoverItem >= 0 && hoverItem < partItemBase && hoverItem / rowItemStride == row)
        {
            g.setColour (retroWhite.withAlpha ((juce::uint8) 0x1A));
            g.fillRect (r);
        }

        const juce::Rectangle<int> nameArea { r.getX() + 8, r.getY(), l.nameColumn - 16, r.getHeight() };

        if (forPart)
        {
            // Two lines share the row: the part's tag in the upper half and the row's name in the
            // lower.
            const auto half = r.getHeight() / 2;
            drawPixelText (g, partTag, nameArea.withHeight (half).withTrimmedTop (4), 2, highlightYellow(),
                           juce::Justification::centredLeft, true);
            drawPixelText (g, rowName (row), nameArea.withTrimmedTop (half).withTrimmedBottom (4), l.textScale, retroWhite,
                           juce::Justification::centredLeft, true);
        }
        else
        {
            drawPixelText (g, rowName (row), nameArea, l.textScale, retroWhite, juce::Justification::centredLeft, true);
        }

        if (isNumberRow (row))
            drawNumberRow (g, row);
        else
            drawChoiceRow (g, row);
    }

    if (multi)
        drawPartList (g);
}

void PerformanceScreen::drawPartList (juce::Graphics& g)
{
    const auto list = getPartListBounds();
    const auto hoverItem = getHoverItem();

    drawPixelText (g, "PARTS", list.withHeight (partHeadingHeight - 10), 3, retroWhite, juce::Justification::centredLeft, true);
    drawPixelText (g, "MIDI CH = FM CH", list.withHeight (partHeadingHeight - 10), 2, mutedLavender(),
                   juce::Justification::centredRight, true);

    for (int part = 0; part < numParts; ++part)
    {
        const auto r = getPartRowBounds (part);
        const auto base = partItemBase + part * partItemStride;
        const auto selected = part == parts.selected;
        // Only the select item counts; over mute or solo the toggle lights up instead of the line.
        const auto hovered = hoverItem == base + partSelectItem;
        const auto& settings = parts.settings[(size_t) part];

        g.setColour (retroBlack.withAlpha ((juce::uint8) 0x80));
        g.fillRect (r);

        if (selected)
        {
            g.setColour (highlightYellow().withAlpha ((juce::uint8) 0x22));
            g.fillRect (r);
        }
        else if (hovered)
        {
            g.setColour (retroWhite.withAlpha ((juce::uint8) 0x1A));
            g.fillRect (r);
        }

        // The drop target outranks the selection in colour, and its thicker frame marks it on the
        // selected line as well.
        g.setColour (part == dropPart ? barAmber() : selected ? highlightYellow() : frameGrey());
        g.drawRect (r, part == dropPart ? 4 : 2);

        const juce::Rectangle<int> number { r.getX() + 6, r.getY(), 30, r.getHeight() };
        drawPixelText (g, juce::String (part + 1), number, 3, selected ? highlightYellow() : retroWhite,
                       juce::Justification::centred, true);

        // Bit n belongs to the part with index n, so a value of 4 lights the line numbered 3.
        const auto lit = (parts.sounding >> part) & 1u;
        const juce::Rectangle<int> lamp { number.getRight() + 6, r.getCentreY() - 8, 16, 16 };
        drawLed (g, lamp.toFloat(), BrakkaLedButton::lampColour (lit != 0, false));

        // Channel 6 plays the kit while the drums are on, whatever sound its part holds.
        const auto drumsHere = shown.drums && part == numParts - 1;
        const auto name = drumsHere ? juce::String ("DRUM KIT") : toPixelCase (parts.names[(size_t) part]);
        const auto nameLeft = lamp.getRight() + 12;
        // The name ends 10 pixels before the mute box, and fitted cuts it to that width.
        const auto nameWidth = getMuteBounds (part).getX() - 10 - nameLeft;
        // Grey when the part is muted, or when some part is soloed and this one is not. A part
        // that is both muted and soloed stays grey, so mute wins.
        const auto dimmed = settings.muted || (! settings.soloed && std::any_of (parts.settings.begin(), parts.settings.end(),
                                                                                   [] (const PartSettings& p) { return p.soloed; }));
        drawPixelText (g, fitted (name.isEmpty() ? juce::String ("-") : name, 2, nameWidth),
                       { nameLeft, r.getY(), nameWidth, r.getHeight() }, 2,
                       dimmed ? frameGrey() : selected ? retroWhite : mutedLavender(), juce::Justification::centredLeft, true);

        // A toggle that is on is filled and its letter drawn black; hovering then changes only the
        // outline, as a yellow letter would be lost on the solo fill.
        const auto drawToggle = [&] (juce::Rectangle<int> box, const char* letter, bool on, int item, const juce::Colour& colour)
        {
            const auto over = hoverItem == base + item;
            if (on)
            {
                g.setColour (colour);
                g.fillRect (box);
            }
            g.setColour (over ? highlightYellow() : on ? colour : frameGrey());
            g.drawRect (box, 2);
            drawPixelText (g, letter, box, 3, on ? retroBlack : over ? highlightYellow() : mutedLavender(),
                           juce::Justification::centred, ! on);
        };

        drawToggle (getMuteBounds (part), "M", settings.muted, partMuteItem, muteRed());
        drawToggle (getSoloBounds (part), "S", settings.soloed, partSoloItem, highlightYellow());
    }
}

void PerformanceScreen::drawNumberRow (juce::Graphics& g, int row)
{
    const auto value = shownRowValue (row);
    const auto hoverItem = getHoverItem();

    for (const auto direction : { -1, 1 })
    {
        const auto box = getStepperBounds (row, direction);
        const auto hovered = hoverItem == row * rowItemStride + (direction > 0 ? stepUpItem : stepDownItem);
        g.setColour (hovered ? highlightYellow() : frameGrey());
        g.drawRect (box, 2);
        drawPixelText (g, direction > 0 ? ">" : "<", box, 3, hovered ? highlightYellow() : mutedLavender(),
                       juce::Justification::centred, true);
    }

    drawPixelText (g, numberText (row, value), getValueBounds (row), layout().textScale, retroWhite, juce::Justification::centred, true);

    const auto bar = getBarBounds (row);

    // The frame takes 2 pixels on each side, so nothing would be left inside.
    if (bar.getWidth() <= 4)
        return;

    // A bar stays lit throughout its drag, even when the pointer has left it.
    const auto hovered = hoverItem == row * rowItemStride + barItem || draggingRow == row;
    g.setColour (retroBlack);
    g.fillRect (bar);

    // Lit in blocks like a level meter; a value above zero always lights at least a sliver.
    const auto inner = bar.reduced (2);
    const auto lit = juce::roundToInt (fractionOfValue (row, value) * inner.getWidth());
    g.setColour (hovered ? highlightYellow() : barAmber());
    // A share that rounds to 0 or 1 pixel is drawn as 2, so only a value of zero leaves the bar
    // dark.
    g.fillRect (inner.withWidth (value > 0 ? juce::jmax (2, lit) : 0));

    g.setColour (retroBlack);
    // Cuts 2 black pixels out of every 8, which leaves blocks 6 wide. The cuts run the whole
    // length, since they do not show on the unlit black part.
    for (auto x = inner.getX() + 6; x < inner.getRight(); x += 8)
        g.fillRect (x, inner.getY(), 2, inner.getHeight());

    g.setColour (hovered ? highlightYellow() : frameGrey());
    g.drawRect (bar, 2);
}

void PerformanceScreen::drawChoiceRow (juce::Graphics& g, int row)
{
    const auto names = optionNames (row, isMulti());
    // An index into names: both depend on the mode in the same way, so the right lamp lights for
    // the two voice modes of a part as well as for the three global ones.
    const auto selected = shownRowValue (row);
    const auto hoverItem = getHoverItem();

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
