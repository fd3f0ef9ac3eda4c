#include "BootScreen.h"

#include "PixelFont.h"
#include "RetroPalette.h"

#include <cmath>

namespace retro
{

bool bootShown = false;

namespace
{

constexpr double fadeOutStart = 0.82;
constexpr double sharpenEnd = 0.45;   // the artwork reaches full resolution by here
constexpr double nameStart = 0.3;
constexpr double nameDuration = 0.15;
constexpr double subtitleStart = 0.5;
constexpr double featureStart = 0.62;
constexpr int coarsestPixel = 24;
constexpr int nameBoxHeight = 48;

} // namespace

BootScreen::BootScreen (juce::Image artworkToShow, std::function<double()> clock)
    : artwork (std::move (artworkToShow)),
      millisecondClock (std::move (clock))
{
    if (! millisecondClock)
        millisecondClock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    startTime = millisecondClock();
    startTimer (frameIntervalMs);
}

BootScreen::~BootScreen()
{
    stopTimer();
}

double BootScreen::getProgress() const
{
    // Never before the start, whatever the clock does.
    return juce::jmax (0.0, (millisecondClock() - startTime) / durationMs);
}

//==============================================================================
float BootScreen::gridOpacity (double p) noexcept
{
    return (float) juce::jlimit (0.0, 1.0, 3.0 * p);
}

float BootScreen::screenAlpha (double p) noexcept
{
    return p > fadeOutStart ? (float) juce::jmax (0.0, (1.0 - p) / (1.0 - fadeOutStart)) : 1.0f;
}

int BootScreen::artworkPixelSize (double p) noexcept
{
    const auto k = (int) std::lround ((1.0 - juce::jmin (p / sharpenEnd, 1.0)) * coarsestPixel);
    return juce::jmax (1, k);
}

int BootScreen::artworkResolution (double p) noexcept
{
    return juce::jmax (1, artworkSize / artworkPixelSize (p));
}

int BootScreen::nameRevealHeight (double p) noexcept
{
    if (! (p > nameStart))
        return 0;

    return juce::jmax (0, (int) (juce::jmin ((p - nameStart) / nameDuration, 1.0) * nameBoxHeight));
}

bool BootScreen::subtitleVisible (double p) noexcept
{
    return p > subtitleStart;
}

bool BootScreen::featureLineVisible (double p) noexcept
{
    return p > featureStart && std::fmod (6.0 * p, 1.0) < 0.6;
}

//==============================================================================
void BootScreen::timerCallback()
{
    const auto p = getProgress();

    if (p >= 1.0)
    {
        finish();
        return;
    }

    setAlpha (screenAlpha (p));
    repaint();
}

void BootScreen::mouseDown (const juce::MouseEvent&)
{
    finish();
}

void BootScreen::finish()
{
    // A hidden screen (its editor is being taken down, or it already finished) stays as it is.
    if (finished || ! isVisible())
        return;

    finished = true;
    bootShown = true;
    stopTimer();
    setVisible (false);

    // Last: the owner may start tearing the screen down from here.
    if (onFinished)
        onFinished();
}

const juce::Image& BootScreen::artworkAt (int resolution)
{
    // Rescaled once per step of the sharpening, not on every frame.
    if (scaledResolution != resolution || ! scaledArtwork.isValid())
    {
        scaledArtwork = artwork.rescaled (resolution, resolution, juce::Graphics::lowResamplingQuality);
        scaledResolution = resolution;
    }

    return scaledArtwork;
}

//==============================================================================
void BootScreen::paint (juce::Graphics& g)
{
    const auto p = getProgress();
    const auto bounds = getLocalBounds();
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (retroBlack);

    // The grid draws its own colours, so it is faded in by laying black over it rather than
    // through the graphics opacity, which the next colour change would reset.
    drawGridBackground (g, bounds.toFloat(), 22.0f, 0.0f);

    if (const auto opacity = gridOpacity (p); opacity < 1.0f)
    {
        g.setColour (retroBlack.withAlpha (1.0f - opacity));
        g.fillRect (bounds);
    }

    const auto cw = juce::jmin (w - 40, 520);
    const auto cx = (w - cw) / 2;
    const auto y0 = (h - blockHeight) / 2;
    auto y = y0;
    auto room = blockHeight;

    if (artwork.isValid())
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setColour (retroColour (206, 206, 255));
        g.drawImage (artworkAt (artworkResolution (p)),
                     juce::Rectangle<int> ((cw - artworkSize) / 2 + cx, y0, artworkSize, artworkSize).toFloat(),
                     juce::RectanglePlacement::centred, true);

        y = y0 + artworkSize;
        room = blockHeight - artworkSize;
    }

    if (p > nameStart)
    {
        const juce::Rectangle<int> box (cx, y + 14, cw, nameBoxHeight);
        juce::Graphics::ScopedSaveState saved (g);
        // Below 40 px of width the column is negative; an empty clip hides the name just the
        // same without handing the graphics context a negative size.
        g.reduceClipRegion (cx, y + 14, juce::jmax (0, cw), nameRevealHeight (p));
        drawPixelText (g, "BRAKKALABS", box, 6, retroWhite, juce::Justification::centred, true);
    }

    room -= 62;
    const auto gap = juce::jmin (room, 10);
    y += gap + 62;
    room -= gap;

    if (subtitleVisible (p))
    {
        const auto lineHeight = juce::jmin (room, 30);
        drawPixelText (g, "FM  -  YM2612", { cx, y, cw, lineHeight }, 3, retroColour (255, 172, 87),
                       juce::Justification::centred, true);
        y += lineHeight;
        room -= lineHeight;
    }

    if (featureLineVisible (p))
        drawPixelText (g, "6 VOICES - 4 OPERATORS - 8 ALGORITHMS", { cx, y, cw, juce::jmin (room, 30) }, 2,
                       retroColour (172, 172, 206), juce::Justification::centred, true);

    drawCrtOverlay (g, bounds.toFloat(), 0.0f);
}

} // namespace retro
