#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

// Components, images and mouse events need JUCE's GUI subsystems; nothing here opens a window or
// runs the message loop, so timers never fire on their own and the tests run headless.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
