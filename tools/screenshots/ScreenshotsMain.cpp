// brakka-screenshots OUTDIR: opens the real editor on a real processor and writes PNG pictures of
// it at the smallest, default and largest window sizes, with the cartridge shelf open (shelf and
// family views), with the performance screen open, and with the boot screen half-way through its
// animation. The pictures are what
// the window paints, children and overlays included, through the software renderer.

#include "BootScreen.h"
#include "BrakkaTooltips.h"
#include "CartridgeShelf.h"
#include "PerformanceScreen.h"
#include "PictureTool.h"
#include "VezivurEZEditor.h"
#include "VezivurEZProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

using picturetool::save;

juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// The register view shows what the processor last wrote to the chip, which happens in the audio
// block; one silent block brings it up to date after a program change.
void runOneBlock (VezivurEZProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& matches = {})
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            if (! matches || matches (*typed))
                return typed;
    return nullptr;
}

juce::MouseEvent mouseAt (juce::Component& target, juce::Point<int> p)
{
    return picturetool::mouseAt (target, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

bool run (const juce::File& folder)
{
    // Never the user's own language choice: the pictures always show the English defaults.
    const auto settings = juce::File::createTempFile ("brakka-screenshots");
    settings.createDirectory();
    BrakkaTooltips::ScopedSettingsFolder scopedSettings (settings);

    VezivurEZProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    bool ok = true;

    // The first editor of the process plays the boot animation; half-way through it the name is
    // uncovered and the subtitle is shown.
    retro::bootShown = false;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        juce::Thread::sleep (1000);
        ok &= save (snapshot (*editor), folder, "boot-screen.png");
    }
    retro::bootShown = true;

    // A bright program with two carriers, so both panel outlines show.
    processor.setCurrentProgram (1);
    runOneBlock (processor);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* ed = dynamic_cast<VezivurEZEditor*> (editor.get());
        ed->timerCallback();

        for (const auto size : { juce::Point<int> (1200, 780), juce::Point<int> (1100, 740), juce::Point<int> (1800, 1150) })
        {
            editor->setSize (size.x, size.y);
            const auto image = snapshot (*editor);
            const auto name = "editor-" + juce::String (size.x) + "x" + juce::String (size.y);
            ok &= save (image, folder, name + ".png");
            ok &= save (picturetool::zoomed (image, { 0, size.y - 60, 420, 60 }, 3), folder, name + "-footer-left.png");
            ok &= save (picturetool::zoomed (image, { size.x - 420, size.y - 60, 420, 60 }, 3), folder, name + "-footer-right.png");
            ok &= save (picturetool::zoomed (image, { 0, 0, 620, 120 }, 2), folder, name + "-header-left.png");
            ok &= save (picturetool::zoomed (image, { size.x - 620, 0, 620, 120 }, 2), folder, name + "-header-right.png");
        }

        processor.setCurrentProgram (10); // an organ: four carriers
        runOneBlock (processor);
        ed->timerCallback();
        editor->setSize (1200, 780);
        ok &= save (snapshot (*editor), folder, "editor-four-carriers.png");

        auto* shelfButton = findChild<juce::TextButton> (*editor, [] (juce::TextButton& b) { return b.getButtonText() == "CARTUCHOS"; });
        auto* shelf = findChild<retro::CartridgeShelf> (*editor);
        if (shelfButton == nullptr || shelf == nullptr || ! shelfButton->onClick)
        {
            std::cerr << "brakka-screenshots: no shelf\n";
            return false;
        }

        shelfButton->onClick();
        ok &= save (snapshot (*editor), folder, "shelf.png");

        // Hover the second cartridge, then open it.
        const auto cartridge = shelf->getCartridgeBounds (1).getCentre();
        shelf->mouseMove (mouseAt (*shelf, cartridge));
        ok &= save (snapshot (*editor), folder, "shelf-hover.png");
        shelf->mouseDown (mouseAt (*shelf, cartridge));
        ok &= save (snapshot (*editor), folder, "shelf-family.png");
        shelf->setVisible (false);

        // Settings a player might choose, so that every kind of row shows something lit; P opens
        // the screen as it would from the keyboard.
        auto* performanceScreen = findChild<retro::PerformanceScreen> (*editor);
        if (performanceScreen == nullptr)
        {
            std::cerr << "brakka-screenshots: no performance screen\n";
            return false;
        }

        performance::Settings played;
        played.velocityPercent = 60;
        played.voiceMode = performance::VoiceMode::legato;
        played.glideMs = 250;
        played.sustainPedal = true;
        played.ccMap = performance::CcMap::community;
        played.stereo = performance::Stereo::both;
        processor.setPerformanceSettings (played);
        ed->keyPressed (juce::KeyPress ('p'));
        ok &= save (snapshot (*editor), folder, "performance.png");

        const auto glideUp = performanceScreen->getStepperBounds (retro::PerformanceScreen::glideRow, 1).getCentre();
        performanceScreen->mouseMove (mouseAt (*performanceScreen, glideUp));
        ok &= save (snapshot (*editor), folder, "performance-hover.png");
        performanceScreen->setVisible (false);
        processor.setPerformanceSettings ({});
    }

    settings.deleteRecursively();
    return ok;
}

} // namespace

int main (int argc, char** argv)
{
    return picturetool::run (argc, argv, "brakka-screenshots", run);
}
