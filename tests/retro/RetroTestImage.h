#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

// Small helpers for tests that draw into images and look at the pixels.
namespace retrotest
{

inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

inline bool isSet (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() != 0;
}

// The set pixels of a region as rows of '#' and '.', for readable comparisons with pixel art.
inline std::vector<std::string> pixelRows (const juce::Image& image, juce::Rectangle<int> region)
{
    std::vector<std::string> rows;

    for (int y = region.getY(); y < region.getBottom(); ++y)
    {
        std::string row;

        for (int x = region.getX(); x < region.getRight(); ++x)
            row += isSet (image, x, y) ? '#' : '.';

        rows.push_back (row);
    }

    return rows;
}

// Smallest rectangle holding every pixel with alpha, or an empty rectangle.
inline juce::Rectangle<int> setBounds (const juce::Image& image)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isSet (image, x, y))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

} // namespace retrotest
