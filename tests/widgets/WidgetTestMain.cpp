#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BrakkaTooltips.h"

// Components, fonts and parameters need JUCE's GUI subsystems, but nothing here opens a window,
// so the tests run headless. Every test runs with the settings folder moved into a temporary
// folder, so no test (nor anything it constructs) can read or change the real user's language.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;

    const auto appData = juce::File::createTempFile ("widget-tests-appdata");
    appData.createDirectory();

    int result = 0;

    {
        BrakkaTooltips::ScopedSettingsFolder settings (appData);
        result = RUN_ALL_TESTS();
    }

    appData.deleteRecursively();
    return result;
}
