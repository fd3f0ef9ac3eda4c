#include "BrakkaLedButton.h"

#include "BrakkaLookAndFeel.h"

void drawLed (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    juce::ColourGradient gloss (juce::Colours::white, r.getX() + 0.35f * r.getWidth(), r.getY() + 0.3f * r.getHeight(),
                                colour.darker (0.4f), r.getRight(), r.getBottom(), true);
    gloss.addColour (0.45, colour);
    g.setGradientFill (gloss);
    g.fillEllipse (r);

    // The ring sits outside r, so inside a square button only its parts near the corners show,
    // like the bezel the lamp is set in.
    g.setColour (colour);
    g.drawEllipse (r.getX() - 1.5f, r.getY() - 1.5f, juce::jmax (r.getWidth() + 3.0f, 0.0f),
                   juce::jmax (r.getHeight() + 3.0f, 0.0f), 1.0f);
}

BrakkaLedButton::BrakkaLedButton() : juce::Button ({})
{
    setClickingTogglesState (true);
}

juce::Colour BrakkaLedButton::lampColour (bool on, bool highlighted) noexcept
{
    if (on)
        return BrakkaLookAndFeel::accent;

    return BrakkaLookAndFeel::outlineColour.withAlpha ((juce::uint8) (highlighted ? 0x99 : 0x59));
}

void BrakkaLedButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // Pressing is not drawn: the lamp changes when the state does, which is at once.
    drawLed (g, getLocalBounds().toFloat(), lampColour (getToggleState(), highlighted));
}
