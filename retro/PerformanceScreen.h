#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "OverlayFrame.h"
#include "PerformanceSettings.h"

#include <array>
#include <cstdint>
#include <functional>

namespace retro
{

// A full-window overlay with the settings of how the instrument is played, one row each: the two
// numbers (velocity and glide) step with < and > and follow a drag along their bar or on the
// number itself (right or up for more), the choices
// are rows of lamps of which a click lights one. Every change goes straight out through the
// setter; what the screen shows comes from the getter, read when the owner refreshes it and on a
// timer while it is visible, since MIDI controllers change some settings behind its back.
//
// In multi mode the rows share the width with the six parts (MIDI channel n on FM channel n): a
// light while a part sounds, its sound's name, mute and solo. One part is selected; the rows of
// what a part owns (velocity, voice mode, glide, stereo) then show and set that part's settings
// and say so, the others stay the whole instrument's. The parts are reached through PartAccess,
// like the settings through the getter and setter. GM mode has no parts here: its sixteen MIDI
// channels have a screen of their own, behind the "GM…" button.
class PerformanceScreen : public OverlayFrame
{
public:
    using Getter = std::function<performance::Settings()>;
    using Setter = std::function<void (const performance::Settings&)>;

    // The rows, top to bottom: the instrument's first, then those a part owns in multi mode.
    enum Row { modeRow, drumsRow, ch3Row, psgRow, sustainRow, ccMapRow, velocityRow, voiceModeRow, glideRow, stereoRow, numRows };

    static constexpr int numParts = 6;

    // What the screen needs of multi mode's parts; any of them may be empty (the screen then
    // shows fresh parts and part 1 selected).
    struct PartAccess
    {
        std::function<int()> selected;
        std::function<void (int part)> select;
        std::function<performance::PartSettings (int part)> settings;
        std::function<void (int part, const performance::PartSettings&)> setSettings;
        std::function<juce::String (int part)> name;
        std::function<uint8_t()> sounding; // bit n: part n + 1's channel sounds
    };

    // The parts as last read.
    struct PartsShown
    {
        std::array<performance::PartSettings, (size_t) numParts> settings {};
        std::array<juce::String, (size_t) numParts> names;
        int selected = 0;
        uint8_t sounding = 0;

        bool operator== (const PartsShown&) const = default;
    };

    // What the mouse is over, as stored in the hover item: a control of a row
    // (row * rowItemStride + one of the control kinds) or one of these.
    static constexpr int hoverDrumsButton = firstHeaderItem;
    static constexpr int hoverPsgButton = firstHeaderItem - 1;
    static constexpr int hoverGmButton = firstHeaderItem - 2;
    static constexpr int rowItemStride = 100;
    static constexpr int stepDownItem = 0;  // "<"
    static constexpr int stepUpItem = 1;    // ">"
    static constexpr int barItem = 2;       // the bar of a number
    static constexpr int valueItem = 3;     // the number itself
    static constexpr int firstOptionItem = 10; // + option index, for a choice
    // A part of the list: partItemBase + part * partItemStride + one of these.
    static constexpr int partItemBase = 1000;
    static constexpr int partItemStride = 10;
    static constexpr int partSelectItem = 0;
    static constexpr int partMuteItem = 1;
    static constexpr int partSoloItem = 2;

    static constexpr int refreshIntervalMs = 100;

    PerformanceScreen (Getter getSettings, Setter setSettings);
    ~PerformanceScreen() override;

    // Called by the "DRUMS…", "PSG…" and "GM…" buttons; optional.
    std::function<void()> onOpenDrums;
    std::function<void()> onOpenPsg;
    std::function<void()> onOpenGm;

    void setPartAccess (PartAccess access);

    // Reads the settings (and the parts) through the getters; repaints only when something
    // differs from what is shown.
    void refresh() override;
    const performance::Settings& getShownSettings() const noexcept { return shown; }
    const PartsShown& getShownParts() const noexcept { return parts; }
    bool isMulti() const noexcept { return shown.mode == performance::Mode::multi; }

    static bool isNumberRow (int row) noexcept { return row == velocityRow || row == glideRow; }
    // The rows that set the selected part's settings in multi mode.
    static bool isPartRow (int row) noexcept
    {
        return row == velocityRow || row == voiceModeRow || row == glideRow || row == stereoRow;
    }
    static juce::String rowName (int row);
    // The options of a choice row, in the order they are drawn; none for a number row. A part
    // has one voice, so in multi mode the voice mode row offers MONO and LEGATO only.
    static juce::StringArray optionNames (int row, bool multi = false);
    // The text a number row shows for its value ("45 %", "250 MS").
    static juce::String numberText (int row, int value);

    // The next value a number row steps to from value, up (direction > 0) or down: velocity
    // moves in fives, glide in tens up to 100 ms, fifties up to a second and 250s beyond. An
    // off-grid value steps to the nearest grid value in that direction, and the ends hold.
    static int steppedValue (int row, int value, int direction) noexcept;

    // The value a number row takes at a fraction (0..1) along its bar, and back. Glide runs on a
    // square law, so the short times a player mostly wants get most of the bar.
    static int valueAtFraction (int row, double fraction) noexcept;
    static double fractionOfValue (int row, int value) noexcept;

    // What a row shows: the value of a number row, the drawn option index of a choice row.
    static int rowValue (const performance::Settings& s, int row) noexcept;
    // s with one row set: a number limited to its range, an option index (drawn order) wrapped.
    static performance::Settings withRowValue (performance::Settings s, int row, int value) noexcept;
    // The same for a part's settings; rows a part does not own read 0 and change nothing.
    static int partRowValue (const performance::PartSettings& s, int row) noexcept;
    static performance::PartSettings withPartRowValue (performance::PartSettings s, int row, int value) noexcept;
    // What a row shows now: the selected part's value for a part row in multi mode.
    int shownRowValue (int row) const noexcept;

    // Sets one row from the latest settings and writes them out if they changed.
    void setRowValue (int row, int value);
    void stepRow (int row, int direction);

    // The part list's actions, as its clicks run them.
    void selectPart (int part);
    void toggleMute (int part);
    void toggleSolo (int part);

    // Layout, computed from the current size on every call.
    juce::Rectangle<int> getRowBounds (int row) const;
    juce::Rectangle<int> getStepperBounds (int row, int direction) const; // numbers only
    juce::Rectangle<int> getValueBounds (int row) const;                  // numbers only
    juce::Rectangle<int> getBarBounds (int row) const;                    // numbers only
    juce::Rectangle<int> getOptionBounds (int row, int option) const;     // choices only
    juce::Rectangle<int> getDrumsButtonBounds() const { return getHeaderButtonBounds (0); }
    juce::Rectangle<int> getPsgButtonBounds() const { return getHeaderButtonBounds (1); }
    juce::Rectangle<int> getGmButtonBounds() const { return getHeaderButtonBounds (2); }
    // The part list, multi mode only (empty otherwise).
    juce::Rectangle<int> getPartListBounds() const;
    juce::Rectangle<int> getPartRowBounds (int part) const;
    juce::Rectangle<int> getMuteBounds (int part) const;
    juce::Rectangle<int> getSoloBounds (int part) const;
    // The part whose row is at a position (multi mode), or -1: where a dropped sound goes.
    int partAt (juce::Point<int> position) const;

    // The part a file being dragged would land on, framed until cleared with -1.
    void setDropPart (int part);
    int getDropPart() const noexcept { return dropPart; }

    // The hover tip of one row. BrakkaTooltips sets the text in the current language; the screen
    // shows the tip of the row under the mouse.
    struct RowTip
    {
        juce::String text;
        void setTooltip (const juce::String& newText) { text = newText; }
        const juce::String& getTooltip() const noexcept { return text; }
    };

    RowTip& getRowTip (int row) noexcept { return tips[(size_t) juce::jlimit (0, numRows - 1, row)]; }

    // The tips of what is not a row. partRowsTip is added to a part row's own tip in multi mode.
    enum ExtraTip { partListTip, muteTip, soloTip, drumsButtonTip, partRowsTip, psgButtonTip, gmButtonTip, numExtraTips };
    RowTip& getExtraTip (ExtraTip which) noexcept { return extraTips[(size_t) juce::jlimit (0, numExtraTips - 1, (int) which)]; }
    // The tip of the row at a position, its name included; empty elsewhere.
    juce::String getTooltipAt (juce::Point<int> position) const override;

    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    // Where the rows go: full width, or beside the part list (multi mode) with smaller text.
    struct Layout
    {
        int top = 0, pitch = 0, height = 0, width = 0;
        int nameColumn = 0, optionPitch = 0, optionWidth = 0, valueWidth = 0, textScale = 3;
    };

    void paintContent (juce::Graphics& g) override;
    int hitTestContent (juce::Point<int> position) const override;
    void contentClicked (int item, const juce::MouseEvent& e) override;
    juce::MouseCursor cursorFor (int item) const override;
    void screenHidden() override;
    void write (const performance::Settings& s);
    void writePart (int part, const performance::PartSettings& s);
    void setBarFromPosition (int row, int x);
    void drawNumberRow (juce::Graphics& g, int row);
    void drawChoiceRow (juce::Graphics& g, int row);
    void drawPartList (juce::Graphics& g);
    int contentWidth() const noexcept;
    Layout layout() const noexcept;
    int partListWidth() const noexcept;

    Getter readSettings;
    Setter writeSettings;
    PartAccess partAccess;
    performance::Settings shown;
    PartsShown parts;
    int dropPart = -1;
    int draggingRow = -1;
    bool draggingValue = false;     // a drag that started on the number: relative, not absolute
    double dragStartFraction = 0.0;
    std::array<RowTip, (size_t) numRows> tips;
    std::array<RowTip, (size_t) numExtraTips> extraTips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceScreen)
};

} // namespace retro
