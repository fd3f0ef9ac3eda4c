#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// Fonts, images and components need JUCE's GUI subsystems, but nothing here opens a window, so
// the tests run headless.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
