#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "PatchFile.h"

#include <functional>
#include <memory>

namespace fmui
{
// Sets a sound's chip parameters the way a host sees a user's edit: each parameter that changes
// gets its own gesture, so the host's undo and automation record it. Returns how many changed.
int applySound (juce::AudioProcessorValueTreeState& state, const patches::Patch& sound);

// The chip parameters as they are now, as a sound.
patches::Patch currentSound (juce::AudioProcessorValueTreeState& state);

// What the editor does with sound files: load one (dropped or chosen), save the current sound
// or every factory sound, and say what happened in a short-lived footer message. Files are read
// and written here, on the message thread; the audio thread only sees the parameters change.
class SoundFileActions
{
public:
    static constexpr juce::uint32 messageMilliseconds = 4000;

    SoundFileActions (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                      juce::Component& owner);

    // Loads the file's first voice. A file that cannot be read changes nothing.
    bool load (const juce::File& file);
    // Reads the file's first voice and hands it to `use` in place of the controls; the footer
    // says "Loaded NAME (FORMAT) " + where. A file that cannot be read changes nothing.
    bool loadInto (const juce::File& file, const std::function<void (const patches::Patch&)>& use, const juce::String& where);

    // Whether a hovering file looks like one we can read (by its name; nothing is read).
    static bool isSoundFile (const juce::String& path);

    // The program box's right-click menu; the owner's own items (with their actions) go last.
    void showMenu (juce::Component& target, const juce::PopupMenu& ownerItems = {});

    void showMessage (const juce::String& text);
    juce::String message() const; // empty once it has expired
    // Called by the owner's timer; true when a message has just expired.
    bool tick();

    // Where the footer message is drawn, inside the owner.
    juce::Rectangle<int> messageArea() const;

private:
    void chooseAndLoad();
    void chooseAndSave (patches::Format format);
    void chooseFolderForFactory (patches::Format format);
    void saveFactorySounds (const juce::File& folder, patches::Format format);
    void repaintMessage();

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    juce::Component& owner;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String text;
    juce::uint32 shownUntil = 0;
};
} // namespace fmui
