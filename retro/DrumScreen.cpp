#include "DrumScreen.h"

#include "BrakkaLedButton.h"
#include "PixelFont.h"
#include "RetroPalette.h"

namespace retro
{

namespace
{

constexpr int contentLeft = 30;
constexpr int gridTop = 124;
constexpr int bottomMargin = 34; // the footer strip, where the editor says how a load went
constexpr int padGap = 16;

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

juce::String ellipsis() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")); }

// The text cut to fit a width at a scale, an ellipsis marking the cut.
juce::String fitted (const juce::String& text, int scale, int width)
{
    if (pixelTextWidth (text, scale) <= width)
        return text;

    auto cut = text;
    while (cut.isNotEmpty() && pixelTextWidth (cut + ellipsis(), scale) > width)
        cut = cut.dropLastCharacters (1);
    return cut + ellipsis();
}

} // namespace

//==============================================================================
DrumScreen::DrumScreen (PadFileName padFileName)
    : readFileName (std::move (padFileName))
{
    refresh();
    setWantsKeyboardFocus (true);
}

DrumScreen::~DrumScreen()
{
    stopTimer();
}

juce::String DrumScreen::limitText()
{
    return "WAV, any rate and bit depth, up to " + juce::String (performance::maxPadSeconds)
           + " s; played as 8-bit at 13,317 Hz";
}

juce::String DrumScreen::noteText (int pad)
{
    const auto note = performance::padNote (pad);
    return note < 0 ? juce::String() : "NOTE " + juce::String (note);
}

void DrumScreen::refresh()
{
    auto changed = false;

    for (int pad = 0; pad < numPads; ++pad)
    {
        const auto name = readFileName ? readFileName (pad) : juce::String();
        if (name != shownNames[(size_t) pad])
        {
            shownNames[(size_t) pad] = name;
            changed = true;
        }
    }

    if (const auto playing = ! isKitPlaying || isKitPlaying(); playing != shownKitPlaying)
    {
        shownKitPlaying = playing;
        changed = true;
    }

    if (changed)
        repaint();
}

//==============================================================================
juce::Rectangle<int> DrumScreen::gridBounds() const noexcept
{
    return { contentLeft, gridTop, juce::jmax (0, getWidth() - 2 * contentLeft), juce::jmax (0, getHeight() - gridTop - bottomMargin) };
}

juce::Rectangle<int> DrumScreen::getPadBounds (int pad) const
{
    if (! juce::isPositiveAndBelow (pad, numPads))
        return {};

    constexpr int rows = (numPads + columns - 1) / columns;
    const auto grid = gridBounds();
    const auto width = juce::jmax (0, (grid.getWidth() - padGap * (columns - 1)) / columns);
    const auto height = juce::jmax (0, (grid.getHeight() - padGap * (rows - 1)) / rows);
    const auto column = pad % columns;
    const auto row = pad / columns;
    return { grid.getX() + column * (width + padGap), grid.getY() + row * (height + padGap), width, height };
}

juce::Rectangle<int> DrumScreen::getCloseButtonBounds() const
{
    return { getWidth() - 64, 14, 44, 32 };
}

juce::Rectangle<int> DrumScreen::getLimitBounds() const
{
    return { contentLeft, 56, juce::jmax (0, getWidth() - 2 * contentLeft), 22 };
}

int DrumScreen::padAt (juce::Point<int> position) const
{
    for (int pad = 0; pad < numPads; ++pad)
        if (getPadBounds (pad).contains (position))
            return pad;

    return -1;
}

int DrumScreen::hitTestItem (juce::Point<int> position) const
{
    if (getCloseButtonBounds().contains (position))
        return hoverCloseButton;

    const auto pad = padAt (position);
    return pad >= 0 ? pad : hoverNothing;
}

void DrumScreen::setDropPad (int pad)
{
    const auto next = juce::isPositiveAndBelow (pad, numPads) ? pad : -1;

    if (next != dropPad)
    {
        dropPad = next;
        repaint();
    }
}

juce::String DrumScreen::getTooltipAt (juce::Point<int> position) const
{
    if (getLimitBounds().contains (position))
        return limitTip.text;

    return padAt (position) >= 0 ? padTip.text : juce::String();
}

//==============================================================================
juce::PopupMenu DrumScreen::padMenu (int pad)
{
    juce::PopupMenu menu;

    if (! juce::isPositiveAndBelow (pad, numPads))
        return menu;

    refresh();
    // The menu calls back after it has closed, by which time the screen may have gone.
    const juce::Component::SafePointer<DrumScreen> safeThis (this);

    juce::PopupMenu::Item load ("Load WAV" + ellipsis());
    load.itemID = loadItemId;
    load.action = [safeThis, pad]
    {
        if (auto* screen = safeThis.getComponent())
            screen->chooseFileFor (pad);
    };
    menu.addItem (std::move (load));

    juce::PopupMenu::Item builtIn ("Use built-in sound");
    builtIn.itemID = builtInItemId;
    builtIn.isEnabled = shownNames[(size_t) pad].isNotEmpty();
    builtIn.action = [safeThis, pad]
    {
        if (auto* screen = safeThis.getComponent())
        {
            if (screen->onUseBuiltIn)
                screen->onUseBuiltIn (pad);
            screen->refresh();
        }
    };
    menu.addItem (std::move (builtIn));

    return menu;
}

void DrumScreen::chooseFileFor (int pad)
{
    chooser = std::make_unique<juce::FileChooser> (juce::String ("Load a WAV on ") + performance::padName (pad), juce::File(),
                                                   "*.wav;*.WAV");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis = juce::Component::SafePointer<DrumScreen> (this), pad] (const juce::FileChooser& fc)
                          {
                              auto* screen = safeThis.getComponent();
                              if (screen == nullptr || fc.getResult() == juce::File())
                                  return;
                              if (screen->onLoadFile)
                                  screen->onLoadFile (pad, fc.getResult());
                              screen->refresh();
                          });
}

//==============================================================================
void DrumScreen::mouseMove (const juce::MouseEvent& e)
{
    const auto item = hitTestItem (e.getPosition());

    if (item != hoverItem)
    {
        hoverItem = item;
        repaint();
    }

    setMouseCursor (item != hoverNothing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void DrumScreen::mouseExit (const juce::MouseEvent&)
{
    hoverItem = hoverNothing;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void DrumScreen::mouseDown (const juce::MouseEvent& e)
{
    mouseMove (e);

    if (hoverItem == hoverCloseButton)
    {
        if (onClose)
            onClose();

        return;
    }

    // Either button opens the pad's menu: the pads have nothing else a click could mean.
    if (hoverItem >= 0)
        padMenu (hoverItem).showMenuAsync (juce::PopupMenu::Options()
                                               .withTargetScreenArea (localAreaToGlobal (getPadBounds (hoverItem)))
                                               .withParentComponent (getTopLevelComponent()));
}

bool DrumScreen::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (onClose)
        onClose();

    return true;
}

void DrumScreen::visibilityChanged()
{
    if (isVisible())
    {
        refresh();
        startTimer (refreshIntervalMs);
    }
    else
    {
        stopTimer();
        dropPad = -1;
    }
}

void DrumScreen::timerCallback()
{
    refresh();
}

//==============================================================================
void DrumScreen::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    drawGridBackground (g, bounds.toFloat(), 22.0f, 0.0f);

    drawPixelText (g, "DRUMS", { contentLeft, 14, juce::jmax (0, getWidth() - 2 * contentLeft), 32 }, 4, retroWhite,
                   juce::Justification::centredLeft, true);
    drawPixelText (g, "X", getCloseButtonBounds(), 3, hoverItem == hoverCloseButton ? highlightYellow() : mutedLavender(),
                   juce::Justification::centred, true);

    drawPixelText (g, limitText(), getLimitBounds(), 2, barAmber(), juce::Justification::centredLeft, true);

    const auto hint = shownKitPlaying ? "DROP A WAV ON A PAD, OR CLICK IT FOR ITS MENU"
                                      : "CHANNEL 6 PLAYS FM NOW: SET IT TO DRUMS ON THE PERFORMANCE SCREEN";
    drawPixelText (g, hint, getLimitBounds().translated (0, 28), 2, shownKitPlaying ? mutedLavender() : highlightYellow(),
                   juce::Justification::centredLeft, true);

    for (int pad = 0; pad < numPads; ++pad)
        drawPad (g, pad);

    drawCrtOverlay (g, bounds.toFloat(), 0.0f);
}

void DrumScreen::drawPad (juce::Graphics& g, int pad)
{
    const auto r = getPadBounds (pad);
    const auto hovered = hoverItem == pad;
    const auto dropping = dropPad == pad;
    const auto& file = shownNames[(size_t) pad];

    g.setColour (retroBlack.withAlpha ((juce::uint8) 0x99));
    g.fillRect (r);

    if (hovered || dropping)
    {
        g.setColour (retroWhite.withAlpha ((juce::uint8) 0x1A));
        g.fillRect (r);
    }

    g.setColour (dropping ? barAmber() : hovered ? highlightYellow() : frameGrey());
    g.drawRect (r, dropping ? 4 : 2);

    const auto inner = r.reduced (16, 12);
    const auto nameScale = inner.getWidth() >= 420 ? 5 : 4;
    const auto line = inner.getHeight() / 3;

    drawPixelText (g, performance::padName (pad), inner.withHeight (line), nameScale, hovered ? highlightYellow() : retroWhite,
                   juce::Justification::centredLeft, true);

    // A lamp that is lit while the pad plays a file of the player's own.
    const auto lampSize = 16;
    const juce::Rectangle<int> lamp { inner.getRight() - lampSize, inner.getY() + (line - lampSize) / 2, lampSize, lampSize };
    drawLed (g, lamp.toFloat(), BrakkaLedButton::lampColour (file.isNotEmpty(), hovered));

    drawPixelText (g, noteText (pad), inner.withTrimmedTop (line).withHeight (line), 2, mutedLavender(),
                   juce::Justification::centredLeft, true);

    const auto bottom = inner.withTrimmedTop (2 * line);
    if (dropping)
        drawPixelText (g, "DROP TO LOAD", bottom, 2, barAmber(), juce::Justification::centredLeft, true);
    else if (file.isEmpty())
        drawPixelText (g, "BUILT-IN", bottom, 2, frameGrey().brighter (0.4f), juce::Justification::centredLeft, true);
    else
        drawPixelText (g, fitted (file, 2, bottom.getWidth()), bottom, 2, barAmber(), juce::Justification::centredLeft, true);
}

} // namespace retro
