#include "FMLookAndFeel.h"
#include "PixelFont.h"
#include "RetroPalette.h"
#include "RetroTestImage.h"

#include <gtest/gtest.h>

using namespace retrotest;

namespace
{

const AccentColours editorAccents { juce::Colour (0xFFFFAC57u), juce::Colour (0xFFCE5734u), juce::Colour (0xFFFF7434u) };

// Exposes the typefaces, which only subclasses may touch.
struct TypefaceProbe : BrakkaLookAndFeel
{
    TypefaceProbe() : BrakkaLookAndFeel (editorAccents) {}
    using BrakkaLookAndFeel::boldTypeface;
    using BrakkaLookAndFeel::monoTypeface;
    using BrakkaLookAndFeel::regularTypeface;
};

// Bounds of the pixels of exactly one colour.
juce::Rectangle<int> boundsOf (const juce::Image& image, juce::Colour colour)
{
    auto only = blankImage (image.getWidth(), image.getHeight());

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                only.setPixelAt (x, y, colour);

    return setBounds (only);
}

} // namespace

TEST (RetroLookAndFeel, ConstructorSetsAccentsAndColourIds)
{
    const BrakkaLookAndFeel lf (editorAccents);
    const juce::LookAndFeel_V4 plain;

    EXPECT_EQ (BrakkaLookAndFeel::accent.getARGB(), 0xFFFFAC57u);
    EXPECT_EQ (BrakkaLookAndFeel::accentDark.getARGB(), 0xFFCE5734u);
    EXPECT_EQ (BrakkaLookAndFeel::accentHot.getARGB(), 0xFFFF7434u);

    const std::pair<int, juce::uint32> ids[] = {
        { juce::ResizableWindow::backgroundColourId, 0xFF06070D },
        { juce::Label::textColourId, 0xFFC9D2E0 },
        { juce::ComboBox::backgroundColourId, 0xFF0D0F18 },
        { juce::ComboBox::textColourId, 0xFFC9D2E0 },
        { juce::ComboBox::outlineColourId, 0xFF7A87A3 },
        { juce::PopupMenu::backgroundColourId, 0xFF0D0F18 },
        { juce::PopupMenu::textColourId, 0xFFC9D2E0 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xFFCE5734 },
        { juce::Slider::textBoxTextColourId, 0xFFC9D2E0 },
        { juce::Slider::textBoxBackgroundColourId, 0xFF0D0F18 },
        { juce::Slider::textBoxOutlineColourId, 0xFF7A87A3 },
        { juce::TextButton::textColourOffId, 0xFFC9D2E0 },
        { juce::TextButton::textColourOnId, 0xFF06070D },
    };

    for (const auto& [id, argb] : ids)
        EXPECT_EQ (lf.findColour (id).getARGB(), argb) << "colour id 0x" << std::hex << id;

    // Everything else keeps the base's dark scheme.
    for (int id : { (int) juce::TextButton::buttonColourId, (int) juce::Slider::thumbColourId,
                    (int) juce::PopupMenu::highlightedTextColourId })
        EXPECT_EQ (lf.findColour (id), plain.findColour (id)) << "colour id 0x" << std::hex << id;
}

TEST (RetroLookAndFeel, EmbeddedTypefacesAreUsed)
{
    TypefaceProbe lf;

    ASSERT_NE (lf.regularTypeface, nullptr);
    ASSERT_NE (lf.boldTypeface, nullptr);
    ASSERT_NE (lf.monoTypeface, nullptr);
    EXPECT_EQ (lf.regularTypeface->getName(), "Chakra Petch");
    EXPECT_EQ (lf.boldTypeface->getName(), "Chakra Petch");
    EXPECT_EQ (lf.boldTypeface->getStyle(), "Bold");
    EXPECT_EQ (lf.monoTypeface->getName(), "VT323");

    juce::Label label ("l", "text");
    juce::TextButton button ("b");
    juce::ComboBox box;

    EXPECT_EQ (lf.getMonoFont (13.0f).getTypefacePtr(), lf.monoTypeface);
    EXPECT_FLOAT_EQ (lf.getMonoFont (13.0f).getHeight(), 13.0f);
    EXPECT_EQ (lf.getLabelFont (label).getTypefacePtr(), lf.regularTypeface);
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 15.0f);
    EXPECT_EQ (lf.getTextButtonFont (button, 40).getTypefacePtr(), lf.monoTypeface);
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 40).getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 20.0f);

    // Without a typeface the font falls back to the default face.
    EXPECT_FLOAT_EQ (BrakkaLookAndFeel::makeFont (nullptr, 11.0f).getHeight(), 11.0f);
}

TEST (RetroLookAndFeel, TooltipSitsBesideTheMouseInsideTheParent)
{
    BrakkaLookAndFeel lf (editorAccents);
    const auto layout = BrakkaLookAndFeel::layoutTooltipText ("Feedback", BrakkaLookAndFeel::textColour);
    const auto w = (int) std::ceil (layout.getWidth()) + 20;
    const auto h = (int) std::ceil (layout.getHeight()) + 14;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    struct Case
    {
        juce::Point<int> mouse, expected;
    };

    const Case cases[] = {
        { { 900, 700 }, { 900 - w - 12, 700 - h - 6 } }, // bottom right: above-left
        { { 100, 100 }, { 124, 108 } },                  // top left: right and below
        { { 900, 100 }, { 900 - w - 12, 108 } },
        { { 100, 700 }, { 124, 700 - h - 6 } },
        { { 499, 790 }, { 523, 790 - h - 6 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lf.getTooltipBounds ("Feedback", c.mouse, parent), juce::Rectangle<int> (c.expected.x, c.expected.y, w, h))
            << c.mouse.toString();

    // Squeezed against the edge of a small parent, it stays inside.
    const juce::Rectangle<int> small (0, 0, w + 30, h + 30);
    const auto squeezed = lf.getTooltipBounds ("Feedback", { 10, 10 }, small);
    EXPECT_TRUE (small.contains (squeezed)) << squeezed.toString();
    EXPECT_EQ (squeezed.getWidth(), w);
}

TEST (RetroLookAndFeel, FaderFillsBelowTheCapAndMarksZeroOnlyForBipolarRanges)
{
    BrakkaLookAndFeel lf (editorAccents);

    struct Case
    {
        double minimum, maximum;
        bool zeroLine;
    };

    for (auto c : { Case { -24.0, 18.0, true }, Case { 0.0, 127.0, false }, Case { -12.0, 0.0, false } })
    {
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        slider.setRange (c.minimum, c.maximum);

        // The travel is y 10..190; like JUCE, pass the position of the value 0 as both the
        // minimum and maximum thumb positions of a single-value slider.
        const auto proportionOfZero = juce::jlimit (0.0, 1.0, -c.minimum / (c.maximum - c.minimum));
        const auto zeroPos = (float) (190.0 - 180.0 * proportionOfZero);

        auto image = blankImage (40, 200);
        {
            juce::Graphics g (image);
            lf.drawLinearSlider (g, 0, 10, 40, 180, 150.0f, zeroPos, zeroPos, juce::Slider::LinearVertical, slider);
        }

        // Column 1 lies left of the track: only the zero line or the cap can touch it.
        int marked = -1;

        for (int y = 0; y < 130; ++y)
            if (image.getPixelAt (1, y).getAlpha() > 100)
                marked = y;

        EXPECT_EQ (marked, c.zeroLine ? juce::roundToInt (zeroPos) : -1) << c.minimum << ".." << c.maximum;

        // The accent fill runs from the cap down to the bottom; the track above stays empty.
        const auto below = image.getPixelAt (20, 175);
        EXPECT_GT (below.getRed(), 150) << c.minimum << ".." << c.maximum;
        EXPECT_EQ (image.getPixelAt (20, 40), BrakkaLookAndFeel::trackColour);
    }
}

TEST (RetroLookAndFeel, ToggleLampIsSteadyWhenOnAndRedWhenOff)
{
    BrakkaLookAndFeel lf (editorAccents);
    juce::ToggleButton button ("ignored");
    button.setSize (120, 30);

    for (bool on : { true, false })
    {
        button.setToggleState (on, juce::dontSendNotification);
        auto image = blankImage (120, 30);
        {
            juce::Graphics g (image);
            lf.drawToggleButton (g, button, false, false);
        }

        const auto lamp = image.getPixelAt (15, 15);

        if (on)
        {
            EXPECT_EQ (lamp, BrakkaLookAndFeel::outlineColour);
        }
        else
        {
            // Pulsing between alpha 0.1 and 1; premultiplied storage blurs the channels slightly.
            EXPECT_GE (lamp.getFloatAlpha(), 0.09f);
            EXPECT_NEAR (lamp.getRed(), 255, 6);
            EXPECT_NEAR (lamp.getGreen(), 0x5A, 6);
            EXPECT_NEAR (lamp.getBlue(), 0x36, 6);
        }
    }
}

TEST (RetroLookAndFeel, PixelButtonCaptionFallsBackToScaleOne)
{
    retro::FMLookAndFeel lf (editorAccents);

    struct Case
    {
        int width, scale;
    };

    // "CARTUCHOS" is 106 pixels at scale 2; the caption has the width less 12.
    for (auto c : { Case { 100, 1 }, Case { 118, 2 }, Case { 117, 1 }, Case { 60, 1 } })
    {
        juce::TextButton button ("cartuchos");
        button.setSize (c.width, 30);

        auto image = blankImage (200, 30);
        {
            juce::Graphics g (image);
            lf.drawButtonText (g, button, false, false);
        }

        const auto face = boundsOf (image, juce::Colours::white);
        EXPECT_EQ (face.getHeight(), 7 * c.scale) << "width " << c.width;
        EXPECT_EQ (face.getWidth(), 53 * c.scale) << "width " << c.width;
    }
}

TEST (RetroLookAndFeel, SliderTextBoxUsesScaleOneWhenLow)
{
    retro::FMLookAndFeel lf (editorAccents);
    const auto green = retro::retroColour (116, 255, 172);

    struct Case
    {
        int height, scale;
    };

    for (auto c : { Case { 15, 1 }, Case { 16, 2 } })
    {
        juce::Slider slider;
        juce::Label label;
        slider.addAndMakeVisible (label);
        label.setText ("42", juce::dontSendNotification);
        label.setSize (80, c.height);

        auto image = blankImage (80, 30);
        {
            juce::Graphics g (image);
            lf.drawLabel (g, label);
        }

        const auto text = boundsOf (image, green);
        EXPECT_EQ (text.getHeight(), 7 * c.scale) << "height " << c.height;
        EXPECT_EQ (text.getX(), 2 + (76 - retro::pixelTextWidth ("42", c.scale)) / 2);
    }
}

TEST (RetroLookAndFeel, PopupItemHighlightOnlyForActiveItems)
{
    retro::FMLookAndFeel lf (editorAccents);
    const auto bar = retro::retroColour (255, 172, 87);

    struct Case
    {
        bool active, highlighted;
        juce::Colour atBar;
    };

    const Case cases[] = {
        { true, true, bar },
        { false, true, juce::Colour() },
        { true, false, juce::Colour() },
    };

    for (const auto& c : cases)
    {
        auto image = blankImage (200, 24);
        {
            juce::Graphics g (image);
            lf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, c.active, c.highlighted, false, false, "Bass",
                                  {}, nullptr, nullptr);
        }

        EXPECT_EQ (image.getPixelAt (6, 2), c.atBar) << "active " << c.active << " highlighted " << c.highlighted;
    }

    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize ("Bass", false, 17, w, h);
    EXPECT_EQ (w, retro::pixelTextWidth ("Bass", 2) + 50);
    EXPECT_EQ (h, 24);
    lf.getIdealPopupMenuItemSize ({}, true, 17, w, h);
    EXPECT_EQ (h, 8);
}
