/*
 * Turns pointer, keyboard and visibility events into one item number, a few virtual calls and a
 * timer. Moves and clicks both go through hitTestItem, which asks the frame's own boxes first and
 * then the screen; the answer is kept in currentHover, which painting and click dispatch read. A
 * header button's index in the vector fixes both its place and its item number, so its rectangle
 * is worked out on each call. Showing the component reads the values and starts the timer, and
 * hiding it stops the timer before the screen is told.
 */
#include "OverlayFrame.h"

#include "PixelFont.h"
#include "RetroPalette.h"

namespace retro
{

namespace
{
constexpr int headerTop = 14;
constexpr int headerHeight = 32;
constexpr int headerGap = 24;
} // namespace

OverlayFrame::OverlayFrame (juce::String screenTitle, int refreshPeriodMs)
    : title (std::move (screenTitle)),
      refreshMs (refreshPeriodMs)
{
    // Without this the component cannot take the keyboard focus, and Escape would not reach
    // keyPressed.
    setWantsKeyboardFocus (true);
}

OverlayFrame::~OverlayFrame()
{
    // No tick may call refresh() once the members start to go.
    stopTimer();
}

const juce::Colour& OverlayFrame::highlightYellow()
{
    // Built on the first call and kept for the life of the program, so a caller may hold on to the
    // reference. The four colours below work the same way.
    static const auto colour = retroColour (255, 206, 52);
    return colour;
}

const juce::Colour& OverlayFrame::mutedLavender()
{
    static const auto colour = retroColour (172, 172, 206);
    return colour;
}

const juce::Colour& OverlayFrame::frameGrey()
{
    static const auto colour = retroColour (87, 87, 116);
    return colour;
}

const juce::Colour& OverlayFrame::barAmber()
{
    static const auto colour = retroColour (255, 172, 87);
    return colour;
}

const juce::Colour& OverlayFrame::muteRed()
{
    static const auto colour = retroColour (255, 87, 52);
    return colour;
}

// Drops one character at a time from the end and measures again with the ellipsis included. When
// not even one character fits beside it, the result is the ellipsis alone, whatever its own width.
juce::String OverlayFrame::fitted (const juce::String& text, int scale, int width)
{
    if (pixelTextWidth (text, scale) <= width)
        return text;

    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    auto cut = text;
    while (cut.isNotEmpty() && pixelTextWidth (cut + ellipsis, scale) > width)
        cut = cut.dropLastCharacters (1);
    return cut + ellipsis;
}

//==============================================================================
juce::Rectangle<int> OverlayFrame::getCloseButtonBounds() const
{
    // The box ends 20 pixels short of the right edge: in a window 1000 wide it spans 936 to 980.
    return { getWidth() - 64, headerTop, 44, headerHeight };
}

int OverlayFrame::addHeaderButton (const juce::String& text, int width, std::function<void()> action)
{
    headerButtons.push_back ({ text, width, std::move (action) });
    // Buttons are only ever appended, so the index stays valid for the life of the screen.
    return (int) headerButtons.size() - 1;
}

juce::Rectangle<int> OverlayFrame::getHeaderButtonBounds (int index) const
{
    // An empty rectangle contains no point, so an index out of range can never be hit.
    if (! juce::isPositiveAndBelow (index, (int) headerButtons.size()))
        return {};

    auto right = getCloseButtonBounds().getX();
    // Walks left from the close box, past each button before this one. With widths 156 and 120 and
    // the close box at x 936, button 0 starts at 936 - 24 - 156 = 756 and button 1 at 756 - 24 -
    // 120 = 612.
    for (int k = 0; k <= index; ++k)
    {
        const auto width = headerButtons[(size_t) k].width;
        if (k == index)
            return { right - headerGap - width, headerTop, width, headerHeight };
        right -= headerGap + width;
    }
    return {};
}

void OverlayFrame::setHeaderButtonEnabled (int index, bool enabled)
{
    // An unchanged state returns without a repaint, so this may be called on every refresh.
    if (! juce::isPositiveAndBelow (index, (int) headerButtons.size()) || headerButtons[(size_t) index].enabled == enabled)
        return;

    headerButtons[(size_t) index].enabled = enabled;
    repaint();
}

bool OverlayFrame::isHeaderButtonEnabled (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) headerButtons.size()) && headerButtons[(size_t) index].enabled;
}

int OverlayFrame::hitTestItem (juce::Point<int> position) const
{
    if (getCloseButtonBounds().contains (position))
        return hoverCloseButton;

    // Disabled buttons are reported too, so a click on one stops at the frame and does not fall
    // through to the content.
    for (int k = 0; k < (int) headerButtons.size(); ++k)
        if (getHeaderButtonBounds (k).contains (position))
            return firstHeaderItem - k;

    return hitTestContent (position);
}

juce::String OverlayFrame::getTooltipAt (juce::Point<int>) const
{
    return {};
}

juce::MouseCursor OverlayFrame::cursorFor (int) const
{
    return juce::MouseCursor::PointingHandCursor;
}

void OverlayFrame::setTitle (const juce::String& newTitle)
{
    if (newTitle != title)
    {
        title = newTitle;
        repaint();
    }
}

void OverlayFrame::setHoverItem (int item)
{
    // The pointer sends many moves within one item; only a change of item costs a repaint.
    if (item != currentHover)
    {
        currentHover = item;
        repaint();
    }
}

//==============================================================================
void OverlayFrame::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    drawGridBackground (g, bounds.toFloat(), 22.0f, 0.0f);

    drawPixelText (g, title, { contentLeft, headerTop, juce::jmax (0, getWidth() - 2 * contentLeft),
                               juce::jmin (juce::jmax (0, getHeight() - 28), headerHeight) },
                   4, retroWhite, juce::Justification::centredLeft, true);

    drawPixelText (g, "X", getCloseButtonBounds(), 3, currentHover == hoverCloseButton ? highlightYellow() : mutedLavender(),
                   juce::Justification::centred, true);

    for (int k = 0; k < (int) headerButtons.size(); ++k)
    {
        const auto box = getHeaderButtonBounds (k);
        const auto enabled = headerButtons[(size_t) k].enabled;
        // A disabled button can still be the hover item, but it is not drawn as one.
        const auto hovered = enabled && currentHover == firstHeaderItem - k;
        g.setColour (hovered ? highlightYellow() : enabled ? frameGrey() : frameGrey().withAlpha ((juce::uint8) 0x80));
        g.drawRect (box, 2);
        drawPixelText (g, headerButtons[(size_t) k].text, box, 3,
                       hovered ? highlightYellow() : enabled ? retroWhite : frameGrey(), juce::Justification::centred, enabled);
    }

    paintContent (g);

    // Last, so that the glass lies over the screen's content as well as the header.
    drawCrtOverlay (g, bounds.toFloat(), 0.0f);
}

void OverlayFrame::mouseMove (const juce::MouseEvent& e)
{
    const auto item = hitTestItem (e.getPosition());
    setHoverItem (item);
    // Turns the item back into an index: -102 gives -101 - -102 = 1. The close box (-100) and
    // hoverNothing (-1) lie above firstHeaderItem, so neither is taken for a button.
    const auto disabledButton = item <= firstHeaderItem && ! isHeaderButtonEnabled (firstHeaderItem - item);
    setMouseCursor (isContentItem (item) ? cursorFor (item)
                    : item != hoverNothing && ! disabledButton ? juce::MouseCursor::PointingHandCursor
                                                               : juce::MouseCursor::NormalCursor);
}

void OverlayFrame::mouseExit (const juce::MouseEvent&)
{
    currentHover = hoverNothing;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void OverlayFrame::mouseDown (const juce::MouseEvent& e)
{
    // Finds the item under the press itself, since a press can come without a move before it, as
    // on a touch screen.
    mouseMove (e);

    if (currentHover == hoverCloseButton)
    {
        close();
        return;
    }

    // The difference below cannot be negative here, which the cast to an unsigned index relies on.
    if (currentHover <= firstHeaderItem)
    {
        // The action may open another screen over this one; nothing here runs after it.
        if (const auto k = (size_t) (firstHeaderItem - currentHover); k < headerButtons.size() && headerButtons[k].enabled
                                                                          && headerButtons[k].action)
            headerButtons[k].action();
        return;
    }

    if (isContentItem (currentHover))
        contentClicked (currentHover, e);
}

bool OverlayFrame::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Escape with a modifier is not ours; returning false lets JUCE offer the key to the parent.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    escapePressed();
    return true;
}

void OverlayFrame::close()
{
    // Calling an empty std::function would throw.
    if (onClose)
        onClose();
}

void OverlayFrame::visibilityChanged()
{
    // Read at once on opening, then follow the processor only while somebody can see it.
    if (isVisible())
    {
        refresh();
        startTimer (refreshMs);
    }
    else
    {
        stopTimer();
        screenHidden();
    }
}

} // namespace retro
