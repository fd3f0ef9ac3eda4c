#include "EditorPainting.h"

#include "PixelFont.h"
#include "RetroPalette.h"

namespace fmui
{

void drawRail (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colour (0xFF0A0B10u));
    g.fillRoundedRectangle (r, 5.0f);

    g.setColour (juce::Colour (0xFF1C1F2Bu));
    for (auto y = r.getY() + 3.0f; y < r.getBottom(); y += 6.0f)
        g.fillRect (juce::Rectangle<float> (r.getX() + 1.0f, y, r.getWidth() - 2.0f, 3.0f));

    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);
}

void drawSideRails (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const auto height = bounds.getHeight() - 20.0f;
    drawRail (g, { bounds.getX() - 8.0f, bounds.getY() + 10.0f, 16.0f, height });
    drawRail (g, { bounds.getRight() - 8.0f, bounds.getY() + 10.0f, 16.0f, height });
}

namespace
{

void drawScrew (juce::Graphics& g, float sx, float sy)
{
    constexpr float size = 13.0f;
    constexpr float arm = 4.16f;

    juce::ColourGradient shine (juce::Colour (0xFF6A7186u), sx + 4.16f, sy + 3.64f,
                                juce::Colour (0xFF0E0F14u), sx + size, sy + size, true);
    shine.addColour (0.55, juce::Colour (0xFF363B4Au));
    g.setGradientFill (shine);
    g.fillEllipse (sx, sy, size, size);

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawEllipse (sx, sy, size, size, 1.0f);

    const auto cx = sx + 6.5f;
    const auto cy = sy + 6.5f;
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawLine (cx - arm, cy - arm, cx + arm, cy + arm, 1.0f);
    g.drawLine (cx - arm, cy + arm, cx + arm, cy - arm, 1.0f);
}

} // namespace

void drawScrews (juce::Graphics& g, juce::Rectangle<float> bounds, float inset)
{
    constexpr float size = 13.0f;
    const auto left = bounds.getX() + inset;
    const auto right = bounds.getRight() - inset - size;
    const auto top = bounds.getY() + inset;
    const auto bottom = bounds.getBottom() - inset - size;

    drawScrew (g, left, top);
    drawScrew (g, right, top);
    drawScrew (g, left, bottom);
    drawScrew (g, right, bottom);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour outline)
{
    const auto f = r.toFloat();
    g.setColour (juce::Colour (0xCC000000u));
    g.fillRoundedRectangle (f, 8.0f);

    // Half-pixel inset so the hairline covers whole pixels instead of smearing over two.
    g.setColour (outline);
    g.drawRoundedRectangle (f.getX() + 0.5f, f.getY() + 0.5f, juce::jmax (f.getWidth() - 1.0f, 0.0f),
                            juce::jmax (f.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
}

void drawLogoAndTitle (juce::Graphics& g, juce::Rectangle<int> logoArea, const juce::Image& logo)
{
    const auto& L = logoArea;
    const auto margin = juce::jmin (L.getWidth(), 10);
    auto x = L.getX() + margin;
    auto rest = L.getWidth() - margin;

    if (logo.isValid())
    {
        // Room is kept for the title to its right; in a very small area the logo shrinks to
        // nothing rather than pushing the title backwards.
        const auto lw = juce::jlimit (0, juce::jmax (rest, 0), juce::jmin (rest - 70, 232));

        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageWithin (logo, x, L.getY() + 4, lw, juce::jmax (L.getHeight() - 8, 0),
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        x += lw;
        rest -= lw;

        const auto gap = juce::jmin (rest, 18);
        x += gap;
        rest -= gap;
    }

    const auto tw = juce::jmin (rest, 66);
    retro::drawPixelTitle (g, "FM", { x, L.getY(), tw, L.getHeight() }, retro::retroColour (255, 255, 172),
                           retro::retroColour (206, 87, 0), juce::Justification::centredLeft);
    x += tw;
    rest -= tw;

    // The chip's name fills the space the logo would take; beside the logo there is no room.
    const juce::String badge ("YM2612");
    if (retro::pixelTextWidth (badge, 2) < rest)
    {
        const juce::Point<int> origin { x, L.getY() + (L.getHeight() - 14) / 2 };
        retro::drawPixelGlyphs (g, badge, origin, { 1, 1 }, 2, juce::Colour (0xCC000000u));
        retro::drawPixelGlyphs (g, badge, origin, {}, 2, retro::retroColour (172, 172, 206));
    }
}

juce::String footerVersionText()
{
    return juce::String ("BrakkaLabs FM v") + BRAKKA_VERSION_STRING + "  -  YM2612 FM synthesizer";
}

juce::String footerWebText()
{
    return juce::String (BRAKKA_WEBSITE).fromFirstOccurrenceOf ("://", false, false).trimCharactersAtEnd ("/");
}

void drawFooter (juce::Graphics& g, int width, int height, juce::Rectangle<int> languageSwitch, const juce::Font& font)
{
    const auto strip = juce::jmin (height, 22);
    const juce::Rectangle<float> line (16.0f, (float) (height - strip + 3), (float) juce::jmax (width - 32, 0),
                                       (float) juce::jmax (strip - 6, 0));

    // The bottom screws sit in the footer strip, 12 to 25 px from the sides: the texts start
    // beyond them instead of running into their heads. Each text also keeps to its own side of
    // the language switch so that neither runs under it.
    constexpr float screwClearance = 16.0f;
    constexpr float switchClearance = 12.0f;
    const auto usable = line.reduced (juce::jmin (screwClearance, line.getWidth() * 0.5f), 0.0f);
    const auto left = usable.withRight (juce::jlimit (usable.getX(), usable.getRight(), (float) languageSwitch.getX() - switchClearance));
    const auto right = usable.withLeft (juce::jlimit (usable.getX(), usable.getRight(), (float) languageSwitch.getRight() + switchClearance));

    g.setColour (juce::Colour (0xFF7A87A3u));
    g.setFont (font);
    g.drawText (footerVersionText(), left, juce::Justification::centredLeft, true);
    g.drawText (footerWebText(), right, juce::Justification::centredRight, true);
}

} // namespace fmui
