/*
 * Paints an ellipse's drop shadow from a short list of blurred masks, keyed by the ellipse and the
 * clipped area, and blurs only when no entry matches both.
 */
#include "CachedDropShadow.h"

#include <algorithm>

namespace retro
{

void CachedDropShadow::drawForEllipse (juce::Graphics& g, juce::Rectangle<float> ellipse)
{
    juce::Path path;
    path.addEllipse (ellipse);

    // The area and the image are worked out as juce::DropShadow::drawForPath does, so that a
    // cached image is the very image it would have made.
    const auto area = (path.getBounds().getSmallestIntegerContainer() + shadow.offset)
                          .expanded (shadow.radius + 1)
                          .getIntersection (g.getClipBounds().expanded (shadow.radius + 1));

    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    const auto cached = std::find_if (entries.begin(), entries.end(),
                                      [&] (const Entry& e) { return e.ellipse == ellipse && e.area == area; });
    juce::Image blurred;

    if (cached != entries.end())
    {
        blurred = cached->blurred;
    }
    else
    {
        juce::Image pathImage { juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true };
        {
            // The inner scope ends this Graphics before the blur reads pathImage.
            juce::Graphics pg (pathImage);
            pg.setColour (juce::Colours::white);
            pg.fillPath (path, juce::AffineTransform::translation ((float) (shadow.offset.x - area.getX()),
                                                                   (float) (shadow.offset.y - area.getY())));
        }
        juce::ImageEffects::applySingleChannelBoxBlurEffect (shadow.radius, pathImage, blurred);

        // A full cache is emptied whole rather than trimmed: the seventeenth shape clears the
        // sixteen before it and starts the list again.
        if (entries.size() >= maxEntries)
            entries.clear();
        entries.push_back ({ ellipse, area, blurred });
    }

    // The mask holds coverage only and is filled with the colour set here, so the colour needs no
    // place in the key.
    g.setColour (shadow.colour);
    g.drawImageAt (blurred, area.getX(), area.getY(), true);
}

} // namespace retro
