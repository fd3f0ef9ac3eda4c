#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Helpers for driving the overlays by hand: synthetic mouse events, key presses and pictures.
namespace screentest
{

using Rect = juce::Rectangle<int>;

inline juce::MouseEvent mouseAt (juce::Component& target, int x, int y)
{
    const juce::Point<float> position ((float) x, (float) y);
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now, 1, false };
}

inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

inline juce::Image paintComponent (juce::Component& c)
{
    auto image = blankImage (juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()));
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}

// Smallest rectangle of a region holding every pixel that passes the test, or an empty one.
inline juce::Rectangle<int> boundsWhere (const juce::Image& image, juce::Rectangle<int> region,
                                         const std::function<bool (juce::Colour)>& test)
{
    region = region.getIntersection (image.getBounds());
    int left = region.getRight(), top = region.getBottom(), right = -1, bottom = -1;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

inline bool isPureWhite (juce::Colour c)
{
    return c.getARGB() == 0xFFFFFFFFu;
}

// White text seen through the screen effects: scanlines and vignette darken it a little.
inline bool isBright (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150;
}

} // namespace screentest
