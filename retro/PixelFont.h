#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The built-in 5-pixel-wide bitmap font of all retro text. Glyphs are drawn at whole-number
// scales only, so every font pixel becomes an s x s square and the text stays crisp.
namespace retro
{

// One character of the font. Rows are drawn from the glyph's row offset downwards; in each row
// byte only the low five bits count, 0x10 being the leftmost column.
struct PixelGlyph
{
    juce::int32 codePoint;
    juce::int8 rowOffset; // -2 for accented capitals, whose accent rises above the cap height
    juce::uint8 rowCount; // 0..9
    std::array<juce::uint8, 10> rows;
};

static_assert (sizeof (PixelGlyph) == 16);

inline constexpr int glyphColumns = 5;
inline constexpr int glyphAdvance = 6;   // one empty column between characters
inline constexpr int glyphCapHeight = 7; // text is centred on rows 0..6

// The font table, searched in order; each code point occurs once.
extern const std::array<PixelGlyph, 113> PixelFont;

// The glyph of c, or nullptr when the font has none.
const PixelGlyph* findGlyph (juce::juce_wchar c) noexcept;

// The number of code points of the UTF-8 text, counted exactly as the glyph pass walks it.
int pixelCodePointCount (const juce::String& text) noexcept;

// Width in pixels of one line of text at a scale: the last character has no trailing gap.
int pixelTextWidth (const juce::String& text, int scale) noexcept;

// The glyph pass, the core of all pixel text: draws every set font pixel of the text as an
// s x s square, the first cell at origin + offset, advancing 6 x s per code point. A code
// point without a glyph leaves a blank cell. Draws in one colour, without shadow.
void drawPixelGlyphs (juce::Graphics& g, const juce::String& text, juce::Point<int> origin,
                      juce::Point<int> offset, int scale, juce::Colour colour);

// One line of pixel text placed in area by the justification's horizontally-centred (4),
// right (2) and top (8) bits; anything else is left-aligned and vertically centred on the cap
// height. The shadow is a black copy shifted by max(1, scale / 2). Text is not clipped.
void drawPixelText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, int scale,
                    juce::Colour colour, int justification, bool shadow);

// A large title at scale 5: a black outline two pixels all round, a hard shadow and a face whose
// colour runs from topColour to bottomColour row by row, snapped to the console levels.
void drawPixelTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Colour topColour, juce::Colour bottomColour, int justification);

// Upper case for captions, including the Spanish accented letters that the system's case mapping
// may leave alone.
juce::String toPixelCase (const juce::String& text);

} // namespace retro
