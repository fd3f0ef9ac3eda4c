/*
 * Draws the drum pads as a grid of cells and turns clicks on them into menus, file choices and
 * calls to the owner. The painting works from a snapshot, the shown names and the kit flag, which
 * only refresh() rewrites from the getters; menu actions therefore call the owner first and
 * refresh afterwards. Painting, hit testing, tooltips and menu placement share the same bounds
 * functions, so what is drawn and what reacts to the mouse stay aligned at any window size. The
 * menu and the file chooser finish later, so their callbacks hold safe pointers to the screen.
 */
#include "DrumScreen.h"

#include "BrakkaLedButton.h"
#include "PixelFont.h"
#include "RetroPalette.h"

namespace retro
{

namespace
{

// Leaves room for the two text lines above the grid: the limit line covers y 56 to 78 and the
// hint, 28 lower, 84 to 106.
constexpr int gridTop = 124;
constexpr int bottomMargin = 34; // the footer strip, where the editor says how a load went
constexpr int padGap = 16;

// The three bytes are the UTF-8 form of one ellipsis character. They go through CharPointer_UTF8
// because a juce::String built from a plain char pointer expects ASCII.
juce::String ellipsis() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")); }

} // namespace

//==============================================================================
DrumScreen::DrumScreen (PadFileName padFileName)
    : OverlayFrame ("DRUMS", refreshIntervalMs),
      readFileName (std::move (padFileName))
{
    // Fills the names before the first paint. isKitPlaying cannot be set yet at this point, so the
    // kit counts as playing here.
    refresh();
}

DrumScreen::~DrumScreen() = default;

juce::String DrumScreen::limitText()
{
    // The length limit is read from the kit's constant and follows it; the rate and bit depth are
    // fixed text.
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
    // Collects all differences first, so several changed pads still cost a single repaint.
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

    // An empty isKitPlaying counts as playing. The test must come before the call, since calling
    // an empty std::function throws.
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
    // An index out of range gives an empty rectangle, which contains no point.
    if (! juce::isPositiveAndBelow (pad, numPads))
        return {};

    // Rounds up so that a partly filled last row still gets its space: 9 pads in 3 columns give (9
    // + 2) / 3 = 3 rows, and 10 would give 4.
    constexpr int rows = (numPads + columns - 1) / columns;
    const auto grid = gridBounds();
    // The gaps come off before the division. A grid 800 wide leaves 800 - 32 = 768, so pads are
    // 256 wide and start 0, 272 and 544 from its left edge. Pixels lost to rounding stay empty at
    // the right and bottom.
    const auto width = juce::jmax (0, (grid.getWidth() - padGap * (columns - 1)) / columns);
    const auto height = juce::jmax (0, (grid.getHeight() - padGap * (rows - 1)) / rows);
    const auto column = pad % columns;
    const auto row = pad / columns;
    return { grid.getX() + column * (width + padGap), grid.getY() + row * (height + padGap), width, height };
}

juce::Rectangle<int> DrumScreen::getLimitBounds() const
{
    return { contentLeft, 56, juce::jmax (0, getWidth() - 2 * contentLeft), 22 };
}

int DrumScreen::padAt (juce::Point<int> position) const
{
    // The gaps between pads belong to no pad, so a position there gives -1.
    for (int pad = 0; pad < numPads; ++pad)
        if (getPadBounds (pad).contains (position))
            return pad;

    return -1;
}

int DrumScreen::hitTestContent (juce::Point<int> position) const
{
    // Translates the -1 of padAt into the frame's own value for nothing hovered; pad indices pass
    // through unchanged as hover items.
    const auto pad = padAt (position);
    return pad >= 0 ? pad : hoverNothing;
}

void DrumScreen::setDropPad (int pad)
{
    // Any index outside the grid becomes -1, so the result of padAt can be passed straight in.
    // Repeated calls for the same pad do not repaint.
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

    // The built-in item is enabled according to shownNames, which can be a timer interval old, so
    // the names are read again first.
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
            // Shows the outcome at once instead of at the next timer tick.
            screen->refresh();
        }
    };
    menu.addItem (std::move (builtIn));

    return menu;
}

void DrumScreen::chooseFileFor (int pad)
{
    // The chooser is a member because the dialog runs after this function has returned and needs
    // the object alive until then. Choosing again replaces the previous one.
    chooser = std::make_unique<juce::FileChooser> (juce::String ("Load a WAV on ") + performance::padName (pad), juce::File(),
                                                   "*.wav;*.WAV");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis = juce::Component::SafePointer<DrumScreen> (this), pad] (const juce::FileChooser& fc)
                          {
                              // The screen may be gone by the time the dialog closes, and a
                              // cancelled dialog reports an empty File; in both cases nothing is
                              // loaded.
                              auto* screen = safeThis.getComponent();
                              if (screen == nullptr || fc.getResult() == juce::File())
                                  return;
                              if (screen->onLoadFile)
                                  screen->onLoadFile (pad, fc.getResult());
                              screen->refresh();
                          });
}

//==============================================================================
void DrumScreen::contentClicked (int pad, const juce::MouseEvent&)
{
    // Either button opens the pad's menu: the pads have nothing else a click could mean.
    padMenu (pad).showMenuAsync (juce::PopupMenu::Options()
                                     .withTargetScreenArea (localAreaToGlobal (getPadBounds (pad)))
                                     .withParentComponent (getTopLevelComponent()));
}

//==============================================================================
void DrumScreen::paintContent (juce::Graphics& g)
{
    drawPixelText (g, limitText(), getLimitBounds(), 2, barAmber(), juce::Justification::centredLeft, true);

    const auto hint = shownKitPlaying ? "DROP A WAV ON A PAD, OR CLICK IT FOR ITS MENU"
                                      : "CHANNEL 6 PLAYS FM NOW: SET IT TO DRUMS ON THE PERFORMANCE SCREEN";
    // The hint reuses the limit line's rectangle moved down by 28, and turns yellow when the kit
    // is not playing.
    drawPixelText (g, hint, getLimitBounds().translated (0, 28), 2, shownKitPlaying ? mutedLavender() : highlightYellow(),
                   juce::Justification::centredLeft, true);

    for (int pad = 0; pad < numPads; ++pad)
        drawPad (g, pad);
}

void DrumScreen::drawPad (juce::Graphics& g, int pad)
{
    // The pad is laid out in three bands of equal height: name and lamp, note, then the sound it
    // plays. A pad 120 high has 96 inside its margins, so each band is 32 and the lamp sits (32 -
    // 16) / 2 = 8 below the top of the first.
    const auto r = getPadBounds (pad);
    const auto hovered = getHoverItem() == pad;
    const auto dropping = dropPad == pad;
    const auto& file = shownNames[(size_t) pad];

    g.setColour (retroBlack.withAlpha ((juce::uint8) 0x99));
    g.fillRect (r);

    if (hovered || dropping)
    {
        g.setColour (retroWhite.withAlpha ((juce::uint8) 0x1A));
        g.fillRect (r);
    }

    // A drag takes precedence over hovering in both colour and thickness, so the pad that would
    // receive the file stands out even under the mouse.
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

    // The last band takes what remains after two thirds, including any pixels lost to rounding.
    const auto bottom = inner.withTrimmedTop (2 * line);
    if (dropping)
        drawPixelText (g, "DROP TO LOAD", bottom, 2, barAmber(), juce::Justification::centredLeft, true);
    else if (file.isEmpty())
        drawPixelText (g, "BUILT-IN", bottom, 2, frameGrey().brighter (0.4f), juce::Justification::centredLeft, true);
    else
        drawPixelText (g, fitted (file, 2, bottom.getWidth()), bottom, 2, barAmber(), juce::Justification::centredLeft, true);
}

} // namespace retro
