#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "FMLookAndFeel.h"
#include "RetroPalette.h"

#include <cmath>
#include <cstdlib>
#include <functional>

// The message loop is JUCE-internal; the tests drive it by hand to deliver posted clicks.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace widgettest
{

// The accents the editor builds its look-and-feel with.
inline const AccentColours editorAccents { juce::Colour (0xFFFFAC57u), juce::Colour (0xFFCE5734u),
                                           juce::Colour (0xFFFF7434u) };

// Delivers every message already posted (button clicks, async updates).
inline void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// The component drawn at the given size on a transparent image, as the editor would draw it.
inline juce::Image render (juce::Component& component, int width, int height)
{
    component.setBounds (0, 0, width, height);
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Draws with a painting function onto a transparent image.
inline juce::Image renderWith (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// When BRAKKA_WIDGET_PNG_DIR names a folder, the image is also written there as a PNG, on black
// (the editor's panels are near black) and enlarged with whole pixels, so it can be looked at.
inline void savePng (const juce::Image& image, const juce::String& name)
{
    const auto* dir = std::getenv ("BRAKKA_WIDGET_PNG_DIR");

    if (dir == nullptr || *dir == 0)
        return;

    const auto scale = juce::jlimit (1, 8, 1400 / juce::jmax (1, image.getWidth()));
    juce::Image shown (juce::Image::ARGB, image.getWidth() * scale, image.getHeight() * scale, true, juce::SoftwareImageType());

    {
        juce::Graphics g (shown);
        g.fillAll (juce::Colours::black);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) scale));
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (dir));
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (out.openedOk())
        png.writeImageToStream (shown, out);
}

// The largest per-channel difference between two colours, alpha included.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getAlpha() - (int) b.getAlpha()),
                       std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (colourDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within "
                                         << tolerance << " of " << expected.toDisplayString (true);
}

inline ::testing::AssertionResult pixelNear (const juce::Image& image, juce::Point<float> p, juce::Colour expected, int tolerance)
{
    const auto x = (int) std::floor (p.x);
    const auto y = (int) std::floor (p.y);
    return colourNear (image.getPixelAt (x, y), expected, tolerance) << " at (" << x << ", " << y << ")";
}

// How many pixels of the region have exactly this colour.
inline int countExact (const juce::Image& image, juce::Rectangle<int> region, juce::Colour colour)
{
    int n = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                ++n;

    return n;
}

// Bounds of the pixels where two images of the same size differ.
inline juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b)
{
    int left = a.getWidth(), top = a.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && differenceBounds (a, b).isEmpty();
}

// A left click at a point of the component, as the mouse would deliver it.
inline juce::MouseEvent clickAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

} // namespace widgettest
