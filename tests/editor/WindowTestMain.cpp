#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "BareDisplay.h"
#include "BootScreen.h"
#include "BrakkaTooltips.h"

// The windowed editor tests: a display is needed (CTest runs them under Xvfb). As in the
// headless tests, the tooltip settings folder is a temporary one.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    baredisplay::internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI gui;

    const auto appData = juce::File::createTempFile ("editor-window-tests-appdata");
    appData.createDirectory();

    int result = 0;
    {
        BrakkaTooltips::ScopedSettingsFolder settings (appData);
        retro::bootShown = true;
        result = RUN_ALL_TESTS();
    }

    appData.deleteRecursively();
    return result;
}
