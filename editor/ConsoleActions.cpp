#include "ConsoleActions.h"

#include "DrumKit.h"
#include "ParameterLayout.h"
#include "PatchParameters.h"
#include "VezivurEZProcessor.h"
#include "VgmCapture.h"

namespace fmui
{
namespace
{
juce::String ellipsis() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")); }
} // namespace

ConsoleActions::ConsoleActions (VezivurEZProcessor& p, SoundFileActions& f, juce::Component& o)
    : processor (p), footer (f), owner (o)
{
}

VgmCapture& ConsoleActions::capture() const
{
    return processor.getVgmCapture();
}

bool ConsoleActions::isWavFile (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension ("wav");
}

bool ConsoleActions::loadPart (int part, const juce::File& file)
{
    if (! juce::isPositiveAndBelow (part, VezivurEZProcessor::numParts))
        return false;

    return footer.loadInto (
        file,
        [this, part, &file] (const patches::Patch& sound)
        {
            // A sound sets the chip parameters only; the part keeps the rest as the controls
            // hold it now (the processor leaves the instrument-wide ones alone anyway).
            const auto& ids = allParameterIds();
            std::array<float, params::numParameters> values {};
            for (size_t i = 0; i < values.size(); ++i)
                if (const auto* value = processor.parameters.getRawParameterValue (ids[i]))
                    values[i] = value->load();

            for (const auto& value : patches::patchToParameters (sound))
                for (size_t i = 0; i < values.size(); ++i)
                    if (ids[i] == juce::String (value.id.c_str()))
                        values[i] = value.value;

            processor.setPartSound (part, values, file.getFileName());
        },
        "into part " + juce::String (part + 1));
}

bool ConsoleActions::loadPad (int pad, const juce::File& file)
{
    const auto error = processor.loadDrumPad (pad, file);
    footer.showMessage (error.isNotEmpty() ? error : "Loaded " + file.getFileName() + " on " + performance::padName (pad));
    return error.isEmpty();
}

void ConsoleActions::useBuiltIn (int pad)
{
    processor.clearDrumPad (pad);
    footer.showMessage (juce::String (performance::padName (pad)) + " plays its built-in sound");
}

void ConsoleActions::chooseGmBank (std::function<void()> done)
{
    chooser = std::make_unique<juce::FileChooser> ("Open a WOPN bank for General MIDI", juce::File(), "*.wopn;*.WOPN");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this, done = std::move (done), safeOwner = juce::Component::SafePointer<juce::Component> (&owner)] (const juce::FileChooser& fc)
                          {
                              if (safeOwner == nullptr || fc.getResult() == juce::File())
                                  return;
                              loadGmBank (fc.getResult());
                              if (done)
                                  done();
                          });
}

bool ConsoleActions::loadGmBank (const juce::File& file)
{
    juce::String error;
    const auto loaded = processor.loadGmBank (file, error);
    // The footer has one line.
    footer.showMessage (loaded ? "Loaded " + file.getFileName() + " for General MIDI"
                               : error.replaceCharacters ("\r\n", "  ").trim());
    return loaded;
}

void ConsoleActions::useBuiltInGmMap()
{
    processor.clearGmBank();
    footer.showMessage ("General MIDI plays the built-in map");
}

//==============================================================================
juce::PopupMenu::Item ConsoleActions::vgmMenuItem()
{
    const auto running = capture().isRunning();
    juce::PopupMenu::Item item ((running ? "Stop and save VGM" : "Record VGM") + ellipsis());
    item.itemID = running ? stopItemId : recordItemId;
    // The menu calls back after it has closed, by which time the window (and this) may have gone.
    item.action = [this, running, safeOwner = juce::Component::SafePointer<juce::Component> (&owner)]
    {
        if (safeOwner == nullptr)
            return;
        if (running)
            chooseAndSaveVgm();
        else
            startVgm();
    };
    return item;
}

void ConsoleActions::startVgm()
{
    capture().start();
    reportedLoss = false;
    tick();
}

void ConsoleActions::chooseAndSaveVgm()
{
    // The capture goes on while the dialog is open; cancelling it keeps recording.
    const auto start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("song.vgm");
    chooser = std::make_unique<juce::FileChooser> ("Save VGM", start, "*.vgm;*.vgz");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this, safeOwner = juce::Component::SafePointer<juce::Component> (&owner)] (const juce::FileChooser& fc)
                          {
                              if (safeOwner != nullptr && fc.getResult() != juce::File())
                                  saveVgm (fc.getResult());
                          });
}

bool ConsoleActions::saveVgm (const juce::File& chosen)
{
    const auto file = chosen.hasFileExtension ("vgz") ? chosen : chosen.withFileExtension (".vgm");
    const auto error = capture().stopAndSave (file);
    footer.showMessage (error.isNotEmpty() ? error : "Saved " + file.getFileName());
    tick();
    return error.isEmpty();
}

juce::String ConsoleActions::vgmStatus() const
{
    if (! capture().isRunning())
        return {};

    const auto seconds = juce::jmax (0, (int) capture().seconds());
    return "REC VGM " + juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
}

void ConsoleActions::tick()
{
    if (capture().lostWrites() && ! reportedLoss)
    {
        reportedLoss = true;
        footer.showMessage ("VGM capture stopped: chip writes came too fast");
    }

    if (const auto status = vgmStatus(); status != shownStatus)
    {
        shownStatus = status;
        owner.repaint (footer.messageArea());
    }
}
} // namespace fmui
