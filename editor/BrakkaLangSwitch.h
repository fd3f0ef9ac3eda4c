#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

// The footer switch showing "EN" and "ES" with the active language lit. It does not latch: its
// owner (BrakkaTooltips) flips the language on click and then tells the switch what to show.
class BrakkaLangSwitch : public juce::Button
{
public:
    BrakkaLangSwitch();

    // 0 = English, 1 = Spanish; repaints only when the shown language changes.
    void setLanguage (int newLanguage);
    int getLanguage() const noexcept { return language; }

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    int32_t language = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaLangSwitch)
};
