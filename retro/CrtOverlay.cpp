#include "CrtOverlay.h"

#include "RetroPalette.h"

namespace retro
{

void CrtOverlay::draw (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    // The image stands in for the overlay only where nothing is resampled: whole pixels at a
    // display scale of 1. Anywhere else the overlay is drawn as it always is.
    const auto whole = area.toNearestInt();

    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || whole.toFloat() != area || whole.isEmpty())
    {
        drawCrtOverlay (g, area, cornerSize);
        return;
    }

    if (cachedSize != whole.withZeroOrigin() || cachedCorner != cornerSize)
    {
        cachedSize = whole.withZeroOrigin();
        cachedCorner = cornerSize;

        // The overlay drawn over nothing: outside the rounded corners the image stays fully
        // transparent, so blending it leaves those pixels exactly as they were.
        composed = juce::Image (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics cg (composed);
        drawCrtOverlay (cg, cachedSize.toFloat(), cornerSize);
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.drawImageAt (composed, whole.getX(), whole.getY());
}

} // namespace retro
