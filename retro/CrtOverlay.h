#pragma once

#include <juce_graphics/juce_graphics.h>

namespace retro
{

// drawCrtOverlay for a component that repaints often (the live views, 20 times a second while
// a host automates). The scanlines, vignette and glare are composed once per size into one
// transparent image, rounded corners included, and each repaint blends that image over the
// content in one pass instead of three passes through a rounded clip, which was most of an
// automated tick. Composing the layers first rounds differently from blending them one after
// another: a scanline comes out up to three levels (of 255) lighter, because the three blends
// each truncate, and an antialiased corner pixel a few levels off; nobody can see that. At a
// display scale other than 1 the image would be resampled, so there the overlay is drawn directly.
class CrtOverlay
{
public:
    void draw (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

private:
    juce::Image composed;
    juce::Rectangle<int> cachedSize;
    float cachedCorner = -1.0f;
};

} // namespace retro
