/*
 * Draws buttons, popup menus, combo boxes and the value labels of sliders in a pixel-font style on
 * near-black backgrounds. The drawing methods keep no state: each works from the component or area
 * it is handed, with sizes clamped so that very small components do not produce negative
 * rectangles. Buttons and labels prefer text at scale 2 and drop to 1 when it is too wide, while
 * menus stay at 2 and ask for enough width instead. A combo box is drawn in two steps, its frame
 * and arrow by drawComboBox and its text by drawLabel.
 */
#include "FMLookAndFeel.h"

#include "PixelFont.h"
#include "RetroPalette.h"

namespace retro
{

namespace
{

// Keeps sizes from going negative after margins are subtracted: a button 1 pixel wide gives 1 - 2
// = -1, which becomes 0.
int max0 (int v) noexcept { return juce::jmax (0, v); }

} // namespace

FMLookAndFeel::FMLookAndFeel (const AccentColours& accents) : BrakkaLookAndFeel (accents) {}

//==============================================================================
void FMLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool highlighted, bool down)
{
    // The one-pixel inset leaves room for the outline, whose stroke is centred on the rectangle's
    // edge and would otherwise be cut off by the component's bounds.
    const auto r = juce::Rectangle<int> (1, 1, max0 (button.getWidth() - 2), max0 (button.getHeight() - 2)).toFloat();
    const auto on = button.getToggleState();

    // Latched buttons glow rust-red; the hover tint is only for buttons that are off, so a
    // latched button never looks like it lost its state under the mouse.
    const auto base = on ? retroColour (172, 52, 0) : retroBlack;
    // Pressing removes the hover tint, so a button that is off visibly darkens from grey to black
    // when clicked.
    const auto fill = down ? base : (highlighted && ! on ? juce::Colour (0xFF1A1A1Au) : base);

    g.setColour (fill);
    g.fillRoundedRectangle (r, 4.0f);

    // The brighter outline applies to latched buttons too, and is their only sign of hovering.
    g.setColour (retroWhite.withAlpha ((juce::uint8) (highlighted ? 128 : 64)));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

void FMLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    // Converted before measuring, so that the width tested is that of the text drawn.
    const auto text = toPixelCase (button.getButtonText());
    const auto inner = button.getWidth() - 12;
    // A button 100 wide has 88 for its text: 88 pixels at scale 2 still fit, 89 switch to scale 1.
    // There is no smaller step.
    const auto scale = pixelTextWidth (text, 2) <= inner ? 2 : 1;

    drawPixelText (g, text, { 6, 0, max0 (inner), max0 (button.getHeight()) }, scale,
                   down ? retroColour (255, 255, 172) : retroWhite, juce::Justification::centred, true);
}

//==============================================================================
void FMLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (retroBlack);
    g.setColour (retroWhite.withAlpha ((juce::uint8) 0x40));
    g.drawRect (juce::Rectangle<int> (0, 0, width, height).toFloat(), 1.0f);
}

void FMLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                       bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool,
                                       const juce::String& text, const juce::String&,
                                       const juce::Drawable*, const juce::Colour*)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    // Five pixels of margin on each side, shared by the separator line and the highlight bar.
    const auto iw = max0 (w - 10);

    if (isSeparator)
    {
        g.setColour (retroColour (116, 116, 206));
        g.fillRect (x + 5, y + (h - 1) / 2, iw, 1);
        return;
    }

    const auto highlightColour = retroColour (255, 172, 87);
    auto colour = retroWhite;

    // An inactive item never shows the highlight bar, so it cannot look choosable.
    if (! isActive)
    {
        colour = retroColour (116, 116, 172);
    }
    else if (isHighlighted)
    {
        g.setColour (highlightColour);
        g.fillRect (x + 5, y + 1, iw, max0 (h - 2));
        colour = retroBlack;
    }

    const auto onBar = isActive && isHighlighted;

    // The tick sits in the gutter left of the text, which starts at x + 25 whether or not the item
    // is ticked, so item names line up. The mark is placed as 14 pixels high: in a 24-pixel row it
    // starts 5 down.
    if (isTicked)
        drawPixelGlyphs (g, ">", { x + 9, y + (h - 14) / 2 }, {}, 2, onBar ? retroBlack : highlightColour);

    // No shadow on the bar: a black shadow under black text would only thicken it.
    drawPixelText (g, text, { x + 25, y, max0 (iw - 20), h }, 2, colour, juce::Justification::centredLeft, ! onBar);
}

void FMLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName)
{
    const auto colour = retroColour (255, 172, 87);
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    // The text is centred in what remains below a 4-pixel top margin, which sets the heading apart
    // from the item above.
    drawPixelText (g, toPixelCase (sectionName), { x + 8, y + 4, max0 (w - 16), max0 (h - 4) }, 2, colour,
                   juce::Justification::centredLeft, true);

    g.setColour (colour.withAlpha ((juce::uint8) 0x80));
    // The rule lies one pixel above the bottom edge and spans the same width as the heading text.
    g.fillRect (x + 8, y + max0 (h) - 2, max0 (w - 16), 1);
}

void FMLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                               int& idealWidth, int& idealHeight)
{
    idealHeight = isSeparator ? 8 : 24;
    // Measured at the scale drawPopupMenuItem uses. That method spends 30 pixels on gutter and
    // margins, so text 100 wide asks for 150, gets 120 and has 20 to spare.
    idealWidth = pixelTextWidth (text, 2) + 50;
}

//==============================================================================
void FMLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox& box)
{
    const auto r = juce::Rectangle<int> (1, 1, max0 (width - 2), max0 (height - 2)).toFloat();

    // Passing true counts the box's children as well; otherwise the tint would vanish while the
    // mouse is over the text label inside the box.
    g.setColour (box.isMouseOver (true) ? juce::Colour (0xFF1A1A1Au) : retroBlack);
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (retroWhite.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    // A stepped pixel triangle pointing down, sized with the box.
    const auto s = juce::jmax (1, height / 14);
    // The arrow is three stacked bars 5, 3 and 1 steps wide, ending 8 pixels from the right edge.
    // A box 120 by 28 has a step of 2, so the bars start at x 102, 104 and 106, at y 12, 14 and
    // 16. The step stays at least 1 in low boxes.
    const auto ax = width - 5 * s - 8;
    const auto my = height / 2;

    g.setColour (retroColour (255, 206, 52));
    g.fillRect (ax, my - s, 5 * s, s);
    g.fillRect (ax + s, my, 3 * s, s);
    g.fillRect (ax + 2 * s, my + s, s, s);
}

//==============================================================================
void FMLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Only the text boxes of sliders and combo boxes are pixel text; free labels and any label
    // being typed into keep the ordinary drawing, which the text editor needs.
    auto* parent = label.getParentComponent();
    // A label without a parent fails both casts and so counts as a free label.
    const auto isSlider = dynamic_cast<juce::Slider*> (parent) != nullptr;
    const auto isCombo = dynamic_cast<juce::ComboBox*> (parent) != nullptr;

    if ((! isSlider && ! isCombo) || label.getCurrentTextEditor() != nullptr)
    {
        // Calls the JUCE base drawing by name, passing over any drawLabel that BrakkaLookAndFeel
        // may have.
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    const auto w = label.getWidth();
    const auto h = label.getHeight();

    // Only slider values get their own backing; a combo box has already painted the background
    // behind its label.
    if (! isCombo)
    {
        const juce::Rectangle<int> box (2, 1, max0 (w - 4), max0 (h - 2));
        g.setColour (retroBlack.withAlpha ((juce::uint8) 0x8C));
        g.fillRect (box);
        g.setColour (retroWhite.withAlpha ((juce::uint8) 0x33));
        g.drawRect (box.toFloat(), 1.0f);
    }

    const auto text = label.getText();
    auto scale = pixelTextWidth (text, 2) <= w - 8 ? 2 : 1;

    // Low labels use the small size even when the text would fit in width at scale 2.
    if (h < 16)
        scale = 1;

    const auto y = (max0 (h) - glyphCapHeight * scale) / 2;
    // Combo text starts at a fixed 8 pixels, while slider values are centred: with a label 60 wide
    // and text 30 wide, x is 2 + (56 - 30) / 2 = 15.
    const auto x = isCombo ? 8 : 2 + (max0 (w - 4) - pixelTextWidth (text, scale)) / 2;

    drawPixelGlyphs (g, text, { x, y }, {}, scale, isCombo ? retroWhite : retroColour (116, 255, 172));
}

} // namespace retro
