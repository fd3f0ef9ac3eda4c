#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BootScreen.h"
#include "BrakkaTooltips.h"

// Components, fonts and parameters need JUCE's GUI subsystems. The tooltip language lives in a
// per-user settings file: every test runs with that folder moved into a temporary one, so
// nothing here reads or changes the real user's choice.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;

    const auto appData = juce::File::createTempFile ("editor-tests-appdata");
    appData.createDirectory();

    int result = 0;
    {
        BrakkaTooltips::ScopedSettingsFolder settings (appData);
        // Tests that want the boot screen ask for it; the others open editors as every editor
        // after the first one of a session does.
        retro::bootShown = true;
        result = RUN_ALL_TESTS();
    }

    appData.deleteRecursively();
    return result;
}
