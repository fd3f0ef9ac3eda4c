#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The hardware dressing the editor paints behind its controls: rack rails, screws and the dark
// panels, plus the texts of the header and footer. Free functions so that the window and the
// picture tools draw exactly the same thing.
namespace fmui
{

// One rack rail: a dark rounded bar with horizontal ribs and a black edge.
void drawRail (juce::Graphics& g, juce::Rectangle<float> r);

// Two rails centred on the left and right edges of the window, so half of each shows.
void drawSideRails (juce::Graphics& g, juce::Rectangle<float> bounds);

// Four 13 px screws, inset from the corners of bounds.
void drawScrews (juce::Graphics& g, juce::Rectangle<float> bounds, float inset);

// A translucent black panel with a hairline outline.
void drawPanel (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour outline);

// The header's logo, "FM" title and, when there is room (i.e. no logo), the chip badge.
void drawLogoAndTitle (juce::Graphics& g, juce::Rectangle<int> logoArea, const juce::Image& logo);

// "BrakkaLabs FM v<version> ..." and the maker's web address without its scheme.
juce::String footerVersionText();
juce::String footerWebText();

// The footer line: version at the left, web address at the right, each kept clear of the
// language switch in the middle and cut with an ellipsis when the window is too narrow.
void drawFooter (juce::Graphics& g, int width, int height, juce::Rectangle<int> languageSwitch, const juce::Font& font);

} // namespace fmui
