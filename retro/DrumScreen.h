#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "DrumKit.h"
#include "OverlayFrame.h"

#include <array>
#include <functional>
#include <memory>

namespace retro
{

// A full-window overlay with the nine pads of channel 6's drum kit in a grid: each with its
// name, the General MIDI note that plays it and the WAV file it plays, or BUILT-IN. A WAV file
// goes on a pad by dropping it there (the owner routes the drop, see padAt) or from the pad's
// menu (a right or left click), which also puts the built-in sound back. The screen keeps no pads
// of its own: the file names come from the getter, read on opening, after every action and on a
// timer while it is visible; the loading is the owner's.
class DrumScreen : public OverlayFrame
{
public:
    using PadFileName = std::function<juce::String (int pad)>; // "" = the built-in sound

    static constexpr int numPads = performance::numPads;
    static constexpr int columns = 3;
    static constexpr int refreshIntervalMs = 250;

    // The pad menu's item ids.
    static constexpr int loadItemId = 1;
    static constexpr int builtInItemId = 2;

    explicit DrumScreen (PadFileName padFileName);
    ~DrumScreen() override;

    // A file chosen from a pad's menu; the owner loads it and says how that went.
    std::function<void (int pad, const juce::File& file)> onLoadFile;
    // "Use built-in sound" from a pad's menu.
    std::function<void (int pad)> onUseBuiltIn;
    // Whether channel 6 plays the kit now; when it says no, the screen reminds the player where
    // to switch it on. Optional.
    std::function<bool()> isKitPlaying;

    // The line that states what a pad takes.
    static juce::String limitText();
    // "NOTE 36" for the kick.
    static juce::String noteText (int pad);

    // Reads the pads' file names; repaints only when they changed.
    void refresh() override;
    const std::array<juce::String, (size_t) numPads>& getShownFileNames() const noexcept { return shownNames; }

    // Layout, computed from the current size on every call.
    juce::Rectangle<int> getPadBounds (int pad) const;
    juce::Rectangle<int> getLimitBounds() const;

    // The pad at a position, or -1: where a dropped WAV file goes.
    int padAt (juce::Point<int> position) const;

    // The pad a file being dragged would land on, framed until cleared with -1.
    void setDropPad (int pad);
    int getDropPad() const noexcept { return dropPad; }

    // A pad's menu, each item with its action: "Load WAV…" (a file chooser, then onLoadFile) and
    // "Use built-in sound" (onUseBuiltIn; greyed while the pad plays its own sound already).
    juce::PopupMenu padMenu (int pad);

    // The hover tips: the pads', and the limit line's. BrakkaTooltips sets the text.
    struct Tip
    {
        juce::String text;
        void setTooltip (const juce::String& newText) { text = newText; }
        const juce::String& getTooltip() const noexcept { return text; }
    };

    Tip& getPadTip() noexcept { return padTip; }
    Tip& getLimitTip() noexcept { return limitTip; }
    juce::String getTooltipAt (juce::Point<int> position) const override;

private:
    void paintContent (juce::Graphics& g) override;
    int hitTestContent (juce::Point<int> position) const override;
    void contentClicked (int pad, const juce::MouseEvent& e) override;
    void screenHidden() override { dropPad = -1; }
    void chooseFileFor (int pad);
    void drawPad (juce::Graphics& g, int pad);
    juce::Rectangle<int> gridBounds() const noexcept;

    PadFileName readFileName;
    std::array<juce::String, (size_t) numPads> shownNames;
    bool shownKitPlaying = true;
    int dropPad = -1;
    std::unique_ptr<juce::FileChooser> chooser;
    Tip padTip, limitTip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumScreen)
};

} // namespace retro
