#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A glossy lamp filling r: a white highlight up and to the left of the centre, shading through
// the colour to a darker tone at the lower right, with a thin ring of the colour just outside r.
void drawLed (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour);

// The small round on/off lamp beside a text label ("ON" for the LFO, "AM" for each operator).
// A click flips it; the editor's ButtonBinding keeps it and the parameter in step.
class BrakkaLedButton : public juce::Button
{
public:
    BrakkaLedButton();

    // The lamp colour for a state: the accent when lit, otherwise a dim grey that brightens a
    // little under the mouse so the lamp still shows it can be clicked.
    static juce::Colour lampColour (bool on, bool highlighted) noexcept;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaLedButton)
};
