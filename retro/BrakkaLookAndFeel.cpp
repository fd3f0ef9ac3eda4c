#include "BrakkaLookAndFeel.h"

#include "BinaryData.h"

#include <cmath>

namespace
{

juce::Typeface::Ptr typefaceFromBytes (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

float max0 (float v) noexcept { return juce::jmax (0.0f, v); }

} // namespace

BrakkaLookAndFeel::BrakkaLookAndFeel (const AccentColours& accents)
{
    accent = accents.accent;
    accentDark = accents.accentDark;
    accentHot = accents.accentHot;

    // The typefaces are members holding counted references, so if one creation throws the ones
    // already made are released by member destruction and nothing leaks.
    regularTypeface = typefaceFromBytes (BinaryData::ChakraPetchRegular_ttf, BinaryData::ChakraPetchRegular_ttfSize);
    boldTypeface = typefaceFromBytes (BinaryData::ChakraPetchBold_ttf, BinaryData::ChakraPetchBold_ttfSize);
    monoTypeface = typefaceFromBytes (BinaryData::VT323Regular_ttf, BinaryData::VT323Regular_ttfSize);

    // Every id not listed keeps the LookAndFeel_V4 dark scheme installed by the base.
    setColour (juce::ResizableWindow::backgroundColourId, windowColour);
    setColour (juce::Label::textColourId, textColour);
    setColour (juce::ComboBox::backgroundColourId, controlColour);
    setColour (juce::ComboBox::textColourId, textColour);
    setColour (juce::ComboBox::outlineColourId, outlineColour);
    setColour (juce::PopupMenu::backgroundColourId, controlColour);
    setColour (juce::PopupMenu::textColourId, textColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accentDark);
    setColour (juce::Slider::textBoxTextColourId, textColour);
    setColour (juce::Slider::textBoxBackgroundColourId, controlColour);
    setColour (juce::Slider::textBoxOutlineColourId, outlineColour);
    setColour (juce::TextButton::textColourOffId, textColour);
    setColour (juce::TextButton::textColourOnId, windowColour);
}

BrakkaLookAndFeel::~BrakkaLookAndFeel()
{
    // Released before the base goes, in reverse order of creation.
    monoTypeface = nullptr;
    boldTypeface = nullptr;
    regularTypeface = nullptr;
}

juce::Font BrakkaLookAndFeel::makeFont (const juce::Typeface::Ptr& typeface, float height)
{
    // Built from the typeface itself so the options carry its own name and style; adding a
    // typeface to default options afterwards mismatches the style and trips JUCE's checks.
    if (typeface != nullptr)
        return juce::Font (juce::FontOptions (typeface).withHeight (height));

    return juce::Font (juce::FontOptions().withHeight (height));
}

juce::Font BrakkaLookAndFeel::getMonoFont (float height) const
{
    return makeFont (monoTypeface, height);
}

juce::TextLayout BrakkaLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.append (text, juce::Font (juce::FontOptions (13.0f)), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, 340.0f);
    return layout;
}

//==============================================================================
void BrakkaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();

    // A latched button looks pressed: its "on" text colour is the dark window colour, which only
    // reads on the accent fill.
    const auto pressed = down || button.getToggleState();
    g.setColour (pressed ? accentDark : (highlighted ? controlColour.brighter (0.2f) : controlColour));
    g.fillRect (bounds);

    g.setColour (outlineColour);
    g.drawRect (bounds, 1.0f);
}

juce::Font BrakkaLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeFont (monoTypeface, 18.0f);
}

void BrakkaLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // A recorder-style switch: "REC" with a pulsing red lamp when off, "BYPASS" with a steady grey
    // lamp when on. The button's own text is deliberately not shown.
    const auto b = button.getLocalBounds().toFloat();
    const auto on = button.getToggleState();
    const auto s = juce::jmin (b.getWidth(), b.getHeight());

    // A slow pulse of about 2.1 s; it only moves when the owner repaints the button.
    const auto alpha = on ? 1.0f
                          : 0.55f + 0.45f * (float) std::sin (juce::Time::getMillisecondCounterHiRes() * 0.003);

    g.setColour ((on ? outlineColour : recColour).withAlpha (alpha));
    g.fillEllipse (b.getX() + 5.0f, b.getY() + 5.0f, max0 (s - 10.0f), max0 (b.getHeight() - 10.0f));

    g.setColour (on ? outlineColour : textColour);
    g.setFont (makeFont (monoTypeface, 18.0f));
    g.drawText (on ? "BYPASS" : "REC",
                juce::Rectangle<float> (b.getX() + s + 4.0f, b.getY(), max0 (b.getWidth() - s - 8.0f), b.getHeight()),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void BrakkaLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    const auto bounds = juce::Rectangle<int> (0, 0, width, height).toFloat();

    g.setColour (controlColour);
    g.fillRect (bounds);

    g.setColour (box.isMouseOver (false) ? accentHot : outlineColour);
    g.drawRect (bounds, 1.0f);

    const auto a = (float) juce::jmin (width, 18);
    const auto cx = (float) width - a + a * 0.5f;
    const auto cy = (float) height * 0.5f;

    juce::Path arrow;
    arrow.addTriangle (cx - 4.0f, cy - 3.0f, cx + 4.0f, cy - 3.0f, cx, cy + 4.0f);
    g.setColour (accent);
    g.fillPath (arrow);
}

juce::Font BrakkaLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (monoTypeface, 20.0f);
}

//==============================================================================
juce::Font BrakkaLookAndFeel::getLabelFont (juce::Label&)
{
    // Every label in the same face and size, whatever font its owner gave it.
    return makeFont (regularTypeface, 15.0f);
}

//==============================================================================
void BrakkaLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float pos, float minPos, float maxPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Always a vertical fader: the editor only uses vertical linear sliders.
    const auto fx = (float) x;
    const auto fw = (float) width;

    const auto tx = fx + (fw - 6.0f) * 0.5f;
    const juce::Rectangle<float> track (tx, (float) y, 6.0f, (float) height);
    g.setColour (trackColour);
    g.fillRect (track);
    g.setColour (outlineColour.withAlpha (0.5f));
    g.drawRect (track, 1.0f);

    // JUCE passes real thumb positions in minPos and maxPos only for two- and three-value
    // sliders; for an ordinary slider both hold the position of the value 0, which would leave no
    // room for the fill. Those use the ends of the travel, where the range minimum and maximum sit.
    const auto multiValue = style == juce::Slider::TwoValueVertical || style == juce::Slider::TwoValueHorizontal
                         || style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;
    const auto bottom = multiValue ? minPos : (float) (y + height);
    const auto top = multiValue ? maxPos : (float) y;
    const auto hi = juce::jmax (bottom, top);
    const auto lo = juce::jmin (bottom, top);
    const auto p = juce::jlimit (lo, hi, pos);
    g.setGradientFill (juce::ColourGradient (accentDark, tx, hi, accent, tx, lo, false));
    g.fillRect (juce::Rectangle<float> (tx, p, 6.0f, max0 (hi - p)));

    // A bipolar range gets a mark at zero so the centre is easy to find.
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
    {
        const auto z = (float) slider.valueToProportionOfLength (0.0) * (lo - hi) + hi;
        g.setColour (outlineColour.withAlpha (0.8f));
        g.drawLine (fx, z, fx + fw, z, 1.0f);
    }

    juce::Path cap;
    cap.addRoundedRectangle (fx, pos - 5.5f, fw, 11.0f, 2.0f);
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 5, { 0, 2 }).drawForPath (g, cap);

    juce::ColourGradient capFill (juce::Colours::white, fx, pos - 5.5f,
                                  slider.isMouseOverOrDragging (false) ? accentHot : juce::Colour (0xFF5A6280u),
                                  fx, pos + 5.5f, false);
    capFill.addColour (0.18, juce::Colour (0xFFD7DCE6u));
    capFill.addColour (0.46, juce::Colour (0xFF98A3BAu));
    capFill.addColour (0.58, juce::Colour (0xFFB7C0D4u));
    g.setGradientFill (capFill);
    g.fillPath (cap);

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (cap, juce::PathStrokeType (1.0f));

    g.setColour (windowColour.withAlpha (0.6f));
    g.drawLine (fx + 2.0f, pos, fx + fw - 2.0f, pos, 1.5f);
}

void BrakkaLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float pos, float startAngle, float endAngle, juce::Slider&)
{
    const auto w = max0 ((float) width - 6.0f);
    const auto h = max0 ((float) height - 6.0f);
    const auto r = juce::jmin (w, h) * 0.5f;
    const auto cx = (float) x + 3.0f + w * 0.5f;
    const auto cy = (float) y + 3.0f + h * 0.5f;
    const auto angle = startAngle + pos * (endAngle - startAngle);

    const auto pointAt = [cx, cy] (float a, float radius)
    {
        return juce::Point<float> (cx + std::sin (a) * radius, cy - std::cos (a) * radius);
    };

    g.setColour (outlineColour.withAlpha (0.5f));

    for (int i = 0; i <= 20; ++i)
    {
        const auto a = startAngle + ((float) i / 20.0f) * (endAngle - startAngle);
        g.drawLine (juce::Line<float> (pointAt (a, 0.86f * r), pointAt (a, 0.98f * r)), 1.0f);
    }

    juce::Path arc;
    arc.addCentredArc (cx, cy, 0.78f * r, 0.78f * r, 0.0f, startAngle, angle, true);
    g.setGradientFill (juce::ColourGradient (accentDark, cx - r, cy, accent, cx + r, cy, false));
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto d = 1.32f * r;
    const juce::Rectangle<float> body (cx - 0.66f * r, cy - 0.66f * r, d, d);

    knobShadow.drawForEllipse (g, body);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF454B60u), body.getTopLeft(),
                                             juce::Colour (0xFF1A1C26u), body.getBottomRight(), false));
    g.fillEllipse (body);

    // A soft highlight towards the upper left, as if lit from above.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f),
                                             body.getX() + 0.32f * d, body.getY() + 0.26f * d,
                                             juce::Colours::white.withAlpha (0.0f),
                                             body.getX() + 0.32f * d, body.getY() + 0.75f * d, true));
    g.fillEllipse (body);

    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (body, 1.0f);

    const juce::Line<float> pointer (juce::Point<float> (cx, cy), pointAt (angle, 0.6f * r));

    g.setColour (accent.withAlpha (0.4f));
    g.drawLine (pointer, 4.0f);

    g.setGradientFill (juce::ColourGradient (accent, pointer.getStart(), accentHot, pointer.getEnd(), false));
    g.drawLine (pointer, 2.0f);
}

//==============================================================================
juce::Rectangle<int> BrakkaLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, textColour);
    const auto w = (int) std::ceil (layout.getWidth()) + 20;
    const auto h = (int) std::ceil (layout.getHeight()) + 14;

    // Keep the tip on the side of the mouse that has more room, clear of the cursor itself.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - w - 12 : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - h - 6 : screenPos.y + 8;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void BrakkaLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setColour (windowColour.withAlpha (0.98f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    g.setColour (accent.withAlpha (0.75f));
    g.drawRoundedRectangle (0.5f, 0.5f, max0 (w - 1.0f), max0 (h - 1.0f), 5.0f, 1.0f);

    layoutTooltipText (text, textColour).draw (g, { 9.0f, 6.0f, max0 (w - 18.0f), max0 (h - 12.0f) });
}
