#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace retro
{

// One line of pixel text with a shadow, shrinking its pixel scale until it fits the width (but
// never below 1, so very long text overflows rather than vanishing). Purely decorative: it never
// takes mouse input, so clicks reach whatever lies beneath it.
class PixelLabel : public juce::Component
{
public:
    PixelLabel (const juce::String& text, juce::Colour colour);

    // Replaces text and colour; repaints only when either changed.
    void setText (const juce::String& newText, juce::Colour newColour);

    const juce::String& getText() const noexcept { return text; }
    juce::Colour getColour() const noexcept { return colour; }

    void paint (juce::Graphics& g) override;

    int maxScale = 2;
    int justification = juce::Justification::centred;

private:
    juce::String text;
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PixelLabel)
};

} // namespace retro
