#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "CachedDropShadow.h"

// The three accent colours chosen by the owner of a look-and-feel.
struct AccentColours
{
    juce::Colour accent;     // light accent: fills, arcs, arrows, tooltip frame
    juce::Colour accentDark; // pressed buttons, highlighted menu rows, fill ends
    juce::Colour accentHot;  // hover and focus marks, knob pointer tip
};

// The instrument's dark hardware style: vector faders and knobs, embedded fonts, a fixed palette
// and three accents. The accents are class-wide so that widgets drawing themselves (the LED
// button, the language switch, the algorithm selector) match whichever look-and-feel the editor
// built, without needing a reference to it.
class BrakkaLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit BrakkaLookAndFeel (const AccentColours& accents);
    ~BrakkaLookAndFeel() override;

    // Written only by the constructor; read by any component that wants the theme's accents.
    static inline juce::Colour accent { 0xFFA6F0FFu };
    static inline juce::Colour accentDark { 0xFF3D7BFFu };
    static inline juce::Colour accentHot { 0xFF7FA8FFu };

    static inline const juce::Colour textColour { 0xFFC9D2E0u };
    static inline const juce::Colour recColour { 0xFFFF5A36u };
    static inline const juce::Colour trackColour { 0xFF11131Au };
    static inline const juce::Colour outlineColour { 0xFF7A87A3u };
    static inline const juce::Colour controlColour { 0xFF0D0F18u };
    static inline const juce::Colour windowColour { 0xFF06070Du };

    // VT323 at the given height, for the footer, the language switch and the chip's read-outs.
    juce::Font getMonoFont (float height) const;

    // A font of the typeface at the height; the default typeface when the typeface is missing.
    static juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height);

    // The tooltip text laid out as the tooltip draws it: plain sans-serif, height 13, balanced
    // lines at most 340 px wide.
    static juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    // Button
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // ComboBox
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // Label
    juce::Font getLabelFont (juce::Label&) override;

    // Slider
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    // TooltipWindow
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

protected:
    juce::Typeface::Ptr regularTypeface; // Chakra Petch Regular
    juce::Typeface::Ptr boldTypeface;    // Chakra Petch Bold, held for widgets that want it
    juce::Typeface::Ptr monoTypeface;    // VT323 Regular

private:
    retro::CachedDropShadow knobShadow { juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 8, { 0, 3 }) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaLookAndFeel)
};
