#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "SoundFileActions.h"

#include <functional>
#include <memory>

class VezivurEZProcessor;
class VgmCapture;

namespace fmui
{
// What the editor does for the whole console beside the one sound: a sound file into one of
// multi mode's parts, a WAV file onto a drum pad, a WOPN bank for General MIDI mode, and the VGM
// capture started and saved from the program box's menu. Results and errors go to the sound file footer, as the sound files' do;
// while a capture runs the footer shows it and its length. Message thread only.
class ConsoleActions
{
public:
    static constexpr int recordItemId = 902;
    static constexpr int stopItemId = 903;

    ConsoleActions (VezivurEZProcessor& processor, SoundFileActions& footer, juce::Component& owner);

    // Whether a hovering file looks like a WAV file (by its name; nothing is read).
    static bool isWavFile (const juce::String& path);

    // The file's first voice into the part (0-5), named after the file.
    bool loadPart (int part, const juce::File& file);
    // The WAV file onto the pad (0-8): "Loaded kick.wav on KICK", or the reason it was refused.
    bool loadPad (int pad, const juce::File& file);
    void useBuiltIn (int pad);

    // A WOPN bank chosen in a file chooser, for General MIDI mode; `done` runs once it is loaded
    // or refused (not when the chooser is cancelled).
    void chooseGmBank (std::function<void()> done);
    // "Loaded mybank.wopn for General MIDI", or the reason the bank was refused.
    bool loadGmBank (const juce::File& file);
    void useBuiltInGmMap();

    // "Record VGM…", or "Stop and save VGM…" while a capture runs, with its action.
    juce::PopupMenu::Item vgmMenuItem();
    void startVgm();
    // Stops the capture and writes it (.vgm, or .vgz when asked for); true when the file was written.
    bool saveVgm (const juce::File& file);
    // "REC VGM 0:12" while a capture runs, else empty.
    juce::String vgmStatus() const;

    // Called by the owner's timer: keeps the footer's capture time current and says once when a
    // capture has stopped because the chip's writes came faster than they could be kept.
    void tick();

private:
    VgmCapture& capture() const;
    void chooseAndSaveVgm();

    VezivurEZProcessor& processor;
    SoundFileActions& footer;
    juce::Component& owner;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String shownStatus;
    bool reportedLoss = false;
};
} // namespace fmui
