// The editor's side of sound files: dropping one on the window (or on a part, or a WAV file on a
// drum pad), the program box's menu, and what the window shows meanwhile. The work itself is in
// SoundFileActions and ConsoleActions.

#include "VezivurEZEditor.h"

#include "PixelFont.h"
#include "RetroPalette.h"

namespace
{
juce::String firstOf (const juce::StringArray& files, bool (*matches) (const juce::String&))
{
    for (const auto& f : files)
        if (matches (f))
            return f;
    return {};
}

bool isWopn (const juce::String& path)
{
    return path.endsWithIgnoreCase (".wopn");
}
} // namespace

juce::String VezivurEZEditor::gmBankIn (const juce::StringArray& files) const
{
    // On the GM screen a bank is General MIDI's sounds; elsewhere it stays a file of programs.
    return gmScreen != nullptr && gmScreen->isVisible() ? firstOf (files, isWopn) : juce::String();
}

bool VezivurEZEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // WAV files only have somewhere to go while the pads are on screen.
    const auto padsOpen = drumScreen != nullptr && drumScreen->isVisible();
    return firstOf (files, fmui::SoundFileActions::isSoundFile).isNotEmpty()
           || (padsOpen && firstOf (files, fmui::ConsoleActions::isWavFile).isNotEmpty())
           || gmBankIn (files).isNotEmpty();
}

bool VezivurEZEditor::showDropTarget (const juce::StringArray& files, int x, int y)
{
    droppingGmBank = gmBankIn (files).isNotEmpty();

    if (drumScreen != nullptr && drumScreen->isVisible())
    {
        const auto wav = firstOf (files, fmui::ConsoleActions::isWavFile).isNotEmpty();
        drumScreen->setDropPad (wav ? drumScreen->padAt (drumScreen->getLocalPoint (this, juce::Point<int> (x, y))) : -1);
        return true;
    }

    if (performanceScreen != nullptr && performanceScreen->isVisible() && performanceScreen->isMulti())
    {
        const auto sound = firstOf (files, fmui::SoundFileActions::isSoundFile).isNotEmpty();
        performanceScreen->setDropPart (sound ? performanceScreen->partAt (performanceScreen->getLocalPoint (this, juce::Point<int> (x, y)))
                                              : -1);
        return true;
    }

    return false;
}

void VezivurEZEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    // A screen that takes drops frames its target instead of the veil over everything.
    fileHovering = ! showDropTarget (files, x, y);
    repaint();
}

void VezivurEZEditor::fileDragMove (const juce::StringArray& files, int x, int y)
{
    showDropTarget (files, x, y);
}

void VezivurEZEditor::fileDragExit (const juce::StringArray&)
{
    fileHovering = false;
    drumScreen->setDropPad (-1);
    performanceScreen->setDropPart (-1);
    repaint();
}

void VezivurEZEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    fileHovering = false;
    drumScreen->setDropPad (-1);
    performanceScreen->setDropPart (-1);
    repaint();

    const juce::Point<int> position (x, y);
    const auto sound = firstOf (files, fmui::SoundFileActions::isSoundFile);

    if (const auto bank = gmBankIn (files); bank.isNotEmpty())
    {
        console.loadGmBank (juce::File (bank));
        gmScreen->refresh();
        return;
    }

    if (drumScreen->isVisible())
    {
        if (const auto wav = firstOf (files, fmui::ConsoleActions::isWavFile); wav.isNotEmpty())
        {
            if (const auto pad = drumScreen->padAt (drumScreen->getLocalPoint (this, position)); pad >= 0)
                console.loadPad (pad, juce::File (wav));
            else
                soundFiles.showMessage ("Drop the WAV file on one of the pads");
            return;
        }
    }
    else if (performanceScreen->isVisible() && performanceScreen->isMulti() && sound.isNotEmpty())
    {
        if (const auto part = performanceScreen->partAt (performanceScreen->getLocalPoint (this, position)); part >= 0)
        {
            console.loadPart (part, juce::File (sound));
            return;
        }
    }

    if (sound.isNotEmpty())
        soundFiles.load (juce::File (sound));
}

void VezivurEZEditor::mouseDown (const juce::MouseEvent& e)
{
    // The program box and its text label report here too (see the constructor).
    if (e.mods.isPopupMenu() && (e.eventComponent == &presetBox || presetBox.isParentOf (e.eventComponent)))
        soundFiles.showMenu (presetBox, programMenuItems());
}

void VezivurEZEditor::paintOverChildren (juce::Graphics& g)
{
    // A message of the last action first; between messages, a running VGM capture.
    const auto recording = soundFiles.message().isEmpty() && console.vgmStatus().isNotEmpty();
    if (const auto message = recording ? console.vgmStatus() : soundFiles.message(); message.isNotEmpty())
    {
        const auto area = soundFiles.messageArea();
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRect (area.reduced (0, 2));
        g.setColour (recording ? retro::retroColour (255, 87, 52) : BrakkaLookAndFeel::accent);
        g.setFont (lookAndFeel.getMonoFont (13.0f));
        g.drawText (message, area.reduced (6, 0), juce::Justification::centredLeft, true);
    }

    if (fileHovering)
    {
        const auto bounds = getLocalBounds().toFloat().reduced (6.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (bounds);
        g.setColour (BrakkaLookAndFeel::accent);
        g.drawRect (bounds, 4.0f);
        retro::drawPixelText (g, droppingGmBank ? "DROP TO LOAD THIS GM BANK" : "DROP TO LOAD THIS SOUND",
                              getLocalBounds(), 4, BrakkaLookAndFeel::accent,
                              juce::Justification::centred, true);
    }
}
