#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Pictures of the eight sound families for the cartridge labels. Each is drawn once as smooth
// vector art, turned into console-style pixel art (console colours, ordered dithering, a dark
// one-pixel outline) and kept for the life of the process.
namespace retro
{

inline constexpr int familyIconSize = 48;

// Alpha above which a vector pixel becomes solid; fainter anti-aliased fringe is dropped.
inline constexpr int iconSolidAlpha = 109;

// The 2 x 2 ordered-dither thresholds, indexed by (x & 1) + 2 * (y & 1).
inline constexpr std::array<float, 4> iconDitherThresholds { 0.125f, 0.625f, 0.875f, 0.375f };

// Neighbours looked at for the outline, in order; only direct neighbours, never diagonals.
inline constexpr std::array<juce::Point<int>, 4> iconOutlineNeighbours { {
    { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 },
} };

// The smooth 48 x 48 vector art of a family (index 0..6; any other value draws icon 7).
juce::Image drawFamilyIconArt (int index);

// Converts a 48 x 48 ARGB picture into finished pixel art: pixels above the solid alpha become
// opaque dithered console colours, the rest transparent, and transparent pixels touching a solid
// one directly become a darkened copy of that neighbour.
juce::Image pixelateIcon (const juce::Image& source);

// The finished 48 x 48 icon of a family (index 0..6; any other value draws icon 7).
juce::Image makeFamilyIcon (int index);

// Draws the cached icon of a family (index clamped to 0..7) at the largest whole-number scale
// that fits the area, centred, with a hard drop shadow of two icon pixels.
void drawFamilyIcon (juce::Graphics& g, int index, juce::Rectangle<int> area);

} // namespace retro
