#include "BrakkaLangSwitch.h"

#include "BrakkaLookAndFeel.h"

BrakkaLangSwitch::BrakkaLangSwitch() : juce::Button ("language")
{
    setClickingTogglesState (false);
}

void BrakkaLangSwitch::setLanguage (int newLanguage)
{
    const auto shown = newLanguage == 1 ? 1 : 0;

    if (shown != language)
    {
        language = shown;
        repaint();
    }
}

void BrakkaLangSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto iw = juce::jmax ((float) getWidth() - 2.0f, 0.0f);
    const auto ih = juce::jmax ((float) getHeight() - 2.0f, 0.0f);

    g.setColour (highlighted ? BrakkaLookAndFeel::controlColour.brighter (0.15f) : BrakkaLookAndFeel::controlColour);
    g.fillRoundedRectangle (1.0f, 1.0f, iw, ih, 4.0f);

    if (auto* brakka = dynamic_cast<BrakkaLookAndFeel*> (&getLookAndFeel()))
        g.setFont (brakka->getMonoFont (13.0f));
    else
        g.setFont (juce::Font (juce::FontOptions (12.0f)));

    const auto half = iw * 0.5f;

    // One half per language; the active one gets a soft accent pad and accent text.
    const auto drawHalf = [&] (const char* label, bool active, juce::Rectangle<float> pad, juce::Rectangle<float> textArea)
    {
        if (active)
        {
            g.setColour (BrakkaLookAndFeel::accent.withAlpha ((juce::uint8) 0x38));
            g.fillRoundedRectangle (pad, 3.0f);
        }

        g.setColour (active ? BrakkaLookAndFeel::accent : BrakkaLookAndFeel::outlineColour);
        g.drawText (label, textArea, juce::Justification::centred, true);
    };

    drawHalf ("EN", language == 0,
              { 2.5f, 2.5f, juce::jmax (half - 3.0f, 0.0f), juce::jmax (ih - 3.0f, 0.0f) },
              { 1.0f, 1.0f, half, ih });
    drawHalf ("ES", language == 1,
              { half + 2.5f, 2.5f, juce::jmax (iw - half - 3.0f, 0.0f), juce::jmax (ih - 3.0f, 0.0f) },
              { half + 1.0f, 1.0f, iw - half, ih });

    g.setColour (BrakkaLookAndFeel::outlineColour.withAlpha ((juce::uint8) 0x8C));
    g.drawRoundedRectangle (1.0f, 1.0f, iw, ih, 4.0f, 1.0f);
}
