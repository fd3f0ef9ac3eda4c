// The editor's side of sound files: dropping one on the window, the program box's menu, and
// what the window shows meanwhile. The work itself is in SoundFileActions.

#include "VezivurEZEditor.h"

#include "PixelFont.h"

bool VezivurEZEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (fmui::SoundFileActions::isSoundFile (f))
            return true;
    return false;
}

void VezivurEZEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    fileHovering = true;
    repaint();
}

void VezivurEZEditor::fileDragExit (const juce::StringArray&)
{
    fileHovering = false;
    repaint();
}

void VezivurEZEditor::filesDropped (const juce::StringArray& files, int, int)
{
    fileHovering = false;
    repaint();
    for (const auto& f : files)
        if (fmui::SoundFileActions::isSoundFile (f))
        {
            soundFiles.load (juce::File (f));
            return;
        }
}

void VezivurEZEditor::mouseDown (const juce::MouseEvent& e)
{
    // The program box and its text label report here too (see the constructor).
    if (e.mods.isPopupMenu() && (e.eventComponent == &presetBox || presetBox.isParentOf (e.eventComponent)))
        soundFiles.showMenu (presetBox, programMenuItems());
}

void VezivurEZEditor::paintOverChildren (juce::Graphics& g)
{
    if (const auto message = soundFiles.message(); message.isNotEmpty())
    {
        const auto area = soundFiles.messageArea();
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRect (area.reduced (0, 2));
        g.setColour (BrakkaLookAndFeel::accent);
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
        retro::drawPixelText (g, "DROP TO LOAD THIS SOUND", getLocalBounds(), 4, BrakkaLookAndFeel::accent,
                              juce::Justification::centred, true);
    }
}
