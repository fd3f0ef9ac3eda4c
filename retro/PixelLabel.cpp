#include "PixelLabel.h"

#include "PixelFont.h"

namespace retro
{

PixelLabel::PixelLabel (const juce::String& initialText, juce::Colour initialColour)
    : text (initialText), colour (initialColour)
{
    setInterceptsMouseClicks (false, false);
}

void PixelLabel::setText (const juce::String& newText, juce::Colour newColour)
{
    // The editor calls this from its refresh timer; skipping equal updates avoids a repaint
    // every 50 ms.
    if (newText == text && newColour == colour)
        return;

    text = newText;
    colour = newColour;
    repaint();
}

void PixelLabel::paint (juce::Graphics& g)
{
    // A scale below 1 would draw nothing or draw mirrored; the smallest readable scale is 1.
    auto scale = juce::jmax (1, maxScale);

    while (scale > 1 && pixelTextWidth (text, scale) > getWidth())
        --scale;

    drawPixelText (g, text, getLocalBounds(), scale, colour, justification, true);
}

} // namespace retro
