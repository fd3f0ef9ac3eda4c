#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "BareDisplay.h"

// The hosted editor tests: a display is needed (CTest runs them under Xvfb).
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    baredisplay::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
