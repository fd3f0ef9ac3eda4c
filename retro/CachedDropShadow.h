#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace retro
{

// A drop shadow under an ellipse that keeps its blurred image. Blurring is most of what a knob
// costs to draw, and a knob redraws on every step while a host automates it, with the same body
// at the same place each time. The picture is exactly juce::DropShadow's: the same image, made
// the same way, blended the same way; only the making is skipped when nothing it depends on
// (the ellipse and the clip's reach) has changed.
class CachedDropShadow
{
public:
    explicit CachedDropShadow (juce::DropShadow toDraw) : shadow (toDraw) {}

    void drawForEllipse (juce::Graphics& g, juce::Rectangle<float> ellipse);

private:
    struct Entry
    {
        juce::Rectangle<float> ellipse;
        juce::Rectangle<int> area;
        juce::Image blurred;
    };

    // Knobs of a few sizes share one editor; more than this many shapes means sizes are changing.
    static constexpr size_t maxEntries = 16;

    juce::DropShadow shadow;
    std::vector<Entry> entries;
};

} // namespace retro
