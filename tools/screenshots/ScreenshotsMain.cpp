// brakka-screenshots OUTDIR: opens the real editor on a real processor and writes PNG pictures of
// it at the smallest, default and largest window sizes, with the cartridge shelf open (shelf and
// family views), with the performance screen open (poly and multi mode), with the drum, PSG and
// General MIDI screens open, and with the boot screen half-way through its animation. The pictures are what
// the window paints, children and overlays included, through the software renderer.

#include "BootScreen.h"
#include "BrakkaTooltips.h"
#include "CartridgeShelf.h"
#include "DrumScreen.h"
#include "GmScreen.h"
#include "PerformanceScreen.h"
#include "PictureTool.h"
#include "PsgScreen.h"
#include "VezivurEZEditor.h"
#include "VezivurEZProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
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
void runOneBlock (VezivurEZProcessor& processor, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, 512);
    processor.processBlock (buffer, midi);
}

// A short decaying noise burst, to show a pad with a file of its own.
bool writeNoiseWav (const juce::File& file)
{
    juce::AudioBuffer<float> buffer (1, 6000);
    juce::Random random (3);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * (1.0f - (float) i / (float) buffer.getNumSamples()));
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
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

        // Multi mode with the drums on: a different sound on each part, two of them holding a
        // note so their lamps are lit, part 5 muted and part 2 selected and set to legato.
        performance::Settings multi;
        multi.mode = performance::Mode::multi;
        multi.drums = true;
        multi.sustainPedal = true;
        processor.setPerformanceSettings (multi);
        runOneBlock (processor);
        {
            juce::MidiBuffer midi;
            const int programs[] = { 1, 12, 24, 31, 40 };
            for (int part = 0; part < 5; ++part)
                midi.addEvent (juce::MidiMessage::programChange (part + 1, programs[part]), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 1);
            midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 1);
            runOneBlock (processor, midi);
        }
        processor.selectPart (1);
        auto partTwo = processor.getPartSettings (1);
        partTwo.voiceMode = performance::VoiceMode::legato;
        partTwo.glideMs = 120;
        partTwo.velocityPercent = 40;
        processor.setPartSettings (1, partTwo);
        auto partFive = processor.getPartSettings (4);
        partFive.muted = true;
        processor.setPartSettings (4, partFive);
        ed->timerCallback();
        ed->keyPressed (juce::KeyPress ('p'));
        performanceScreen->refresh();
        performanceScreen->mouseExit (mouseAt (*performanceScreen, { 0, 0 }));
        ok &= save (snapshot (*editor), folder, "multi.png");
        for (const auto size : { juce::Point<int> (1100, 740), juce::Point<int> (1800, 1150) })
        {
            editor->setSize (size.x, size.y);
            ok &= save (snapshot (*editor), folder, "multi-" + juce::String (size.x) + "x" + juce::String (size.y) + ".png");
        }
        editor->setSize (1200, 780);

        // The drum screen over it, one pad with a file of the player's own and another hovered.
        auto* drumScreen = findChild<retro::DrumScreen> (*editor);
        if (drumScreen == nullptr || ! performanceScreen->onOpenDrums)
        {
            std::cerr << "brakka-screenshots: no drum screen\n";
            return false;
        }

        const auto wav = settings.getChildFile ("my-snare.wav");
        if (! writeNoiseWav (wav) || processor.loadDrumPad (1, wav).isNotEmpty())
        {
            std::cerr << "brakka-screenshots: no pad sample\n";
            return false;
        }

        performanceScreen->onOpenDrums();
        drumScreen->refresh();
        drumScreen->mouseMove (mouseAt (*drumScreen, drumScreen->getPadBounds (4).getCentre()));
        ok &= save (snapshot (*editor), folder, "drums.png");
        editor->setSize (1100, 740);
        ok &= save (snapshot (*editor), folder, "drums-1100x740.png");
        editor->setSize (1200, 780);

        drumScreen->setVisible (false);
        performanceScreen->setVisible (false);
        processor.clearDrumPad (1);

        // The PSG screen over the performance screen: the PSG on with the drums off, a swell on
        // tone 2, tone 1 and the noise holding notes so their lamps are lit, tone 3 soloed.
        auto* psgScreen = findChild<retro::PsgScreen> (*editor);
        if (psgScreen == nullptr || ! performanceScreen->onOpenPsg)
        {
            std::cerr << "brakka-screenshots: no PSG screen\n";
            return false;
        }

        performance::Settings withPsg;
        withPsg.psg = true;
        processor.setPerformanceSettings (withPsg);
        runOneBlock (processor);
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::programChange (8, 2), 0);
            midi.addEvent (juce::MidiMessage::noteOn (7, 72, (juce::uint8) 100), 1);
            midi.addEvent (juce::MidiMessage::noteOn (10, 60, (juce::uint8) 100), 1);
            runOneBlock (processor, midi);
        }
        processor.setPsgMix (0, 0);
        ed->timerCallback();
        ed->keyPressed (juce::KeyPress ('p'));
        performanceScreen->onOpenPsg();
        psgScreen->refresh();
        psgScreen->mouseMove (mouseAt (*psgScreen, psgScreen->getStepperBounds (1, retro::PsgScreen::attackControl, 1).getCentre()));
        ok &= save (snapshot (*editor), folder, "psg.png");
        editor->setSize (1100, 740);
        ok &= save (snapshot (*editor), folder, "psg-1100x740.png");
        editor->setSize (1800, 1150);
        ok &= save (snapshot (*editor), folder, "psg-1800x1150.png");
        editor->setSize (1200, 780);

        psgScreen->setVisible (false);
        performanceScreen->setVisible (false);

        // The GM screen over the performance screen: GM mode with the PSG on, a small band on
        // seven MIDI channels, five of them holding notes (the lead on a square, the drums on FM),
        // MIDI 4 muted.
        auto* gmScreen = findChild<retro::GmScreen> (*editor);
        if (gmScreen == nullptr || ! performanceScreen->onOpenGm)
        {
            std::cerr << "brakka-screenshots: no GM screen\n";
            return false;
        }

        performance::Settings gm;
        gm.mode = performance::Mode::gm;
        gm.psg = true;
        processor.setPerformanceSettings (gm);
        runOneBlock (processor);
        {
            juce::MidiBuffer midi;
            const int programs[][2] = { { 1, 0 }, { 2, 33 }, { 3, 48 }, { 4, 61 }, { 5, 80 }, { 6, 73 }, { 11, 19 } };
            for (const auto& program : programs)
                midi.addEvent (juce::MidiMessage::programChange (program[0], program[1]), 0);
            const int notes[][2] = { { 1, 60 }, { 1, 64 }, { 2, 36 }, { 3, 67 }, { 5, 72 }, { 10, 36 }, { 10, 42 } };
            for (const auto& note : notes)
                midi.addEvent (juce::MidiMessage::noteOn (note[0], note[1], (juce::uint8) 100), 1);
            runOneBlock (processor, midi);
        }
        processor.setGmMix (0x0008, 0);
        ed->timerCallback();
        ed->keyPressed (juce::KeyPress ('p'));
        performanceScreen->onOpenGm();
        gmScreen->refresh();
        gmScreen->mouseMove (mouseAt (*gmScreen, gmScreen->getSoloBounds (4).getCentre()));
        ok &= save (snapshot (*editor), folder, "gm.png");
        editor->setSize (1100, 740);
        ok &= save (snapshot (*editor), folder, "gm-1100x740.png");
        editor->setSize (1800, 1150);
        ok &= save (snapshot (*editor), folder, "gm-1800x1150.png");
        editor->setSize (1200, 780);

        gmScreen->setVisible (false);
        performanceScreen->setVisible (false);
        processor.setGmMix (0, 0);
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
