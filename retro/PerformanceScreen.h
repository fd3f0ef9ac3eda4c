#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "PerformanceSettings.h"

#include <array>
#include <functional>

namespace retro
{

// A full-window overlay with the settings of how the instrument is played, one row each: the two
// numbers (velocity and glide) step with < and > and follow a drag along their bar or on the
// number itself (right or up for more), the choices
// are rows of lamps of which a click lights one. Every change goes straight out through the
// setter; what the screen shows comes from the getter, read when the owner refreshes it and on a
// timer while it is visible, since MIDI controllers change some settings behind its back.
class PerformanceScreen : public juce::Component,
                          public juce::TooltipClient,
                          private juce::Timer
{
public:
    using Getter = std::function<performance::Settings()>;
    using Setter = std::function<void (const performance::Settings&)>;

    // The rows, top to bottom.
    enum Row { velocityRow, voiceModeRow, glideRow, sustainRow, ccMapRow, stereoRow, numRows };

    // What the mouse is over, as stored in the hover item: a control of a row
    // (row * rowItemStride + one of the control kinds) or one of these.
    static constexpr int hoverNothing = -1;
    static constexpr int hoverCloseButton = -100;
    static constexpr int rowItemStride = 100;
    static constexpr int stepDownItem = 0;  // "<"
    static constexpr int stepUpItem = 1;    // ">"
    static constexpr int barItem = 2;       // the bar of a number
    static constexpr int valueItem = 3;     // the number itself
    static constexpr int firstOptionItem = 10; // + option index, for a choice

    static constexpr int refreshIntervalMs = 100;

    PerformanceScreen (Getter getSettings, Setter setSettings);
    ~PerformanceScreen() override;

    // Called to close the screen (the close button or Escape); optional.
    std::function<void()> onClose;

    // Reads the settings through the getter; repaints only when they differ from those shown.
    void refresh();
    const performance::Settings& getShownSettings() const noexcept { return shown; }

    static bool isNumberRow (int row) noexcept { return row == velocityRow || row == glideRow; }
    static juce::String rowName (int row);
    // The options of a choice row, in the order they are drawn; none for a number row.
    static juce::StringArray optionNames (int row);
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

    // Sets one row from the latest settings and writes them out if they changed.
    void setRowValue (int row, int value);
    void stepRow (int row, int direction);

    // Layout, computed from the current size on every call.
    juce::Rectangle<int> getRowBounds (int row) const;
    juce::Rectangle<int> getStepperBounds (int row, int direction) const; // numbers only
    juce::Rectangle<int> getValueBounds (int row) const;                  // numbers only
    juce::Rectangle<int> getBarBounds (int row) const;                    // numbers only
    juce::Rectangle<int> getOptionBounds (int row, int option) const;     // choices only
    juce::Rectangle<int> getCloseButtonBounds() const;

    int getHoverItem() const noexcept { return hoverItem; }
    int hitTestItem (juce::Point<int> position) const;

    // The hover tip of one row. BrakkaTooltips sets the text in the current language; the screen
    // shows the tip of the row under the mouse.
    struct RowTip
    {
        juce::String text;
        void setTooltip (const juce::String& newText) { text = newText; }
        const juce::String& getTooltip() const noexcept { return text; }
    };

    RowTip& getRowTip (int row) noexcept { return tips[(size_t) juce::jlimit (0, numRows - 1, row)]; }
    // The tip of the row at a position, its name included; empty elsewhere.
    juce::String getTooltipAt (juce::Point<int> position) const;
    juce::String getTooltip() override { return getTooltipAt (getMouseXYRelative()); }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void write (const performance::Settings& s);
    void setBarFromPosition (int row, int x);
    void drawNumberRow (juce::Graphics& g, int row);
    void drawChoiceRow (juce::Graphics& g, int row);
    int contentWidth() const noexcept;

    Getter readSettings;
    Setter writeSettings;
    performance::Settings shown;
    int hoverItem = hoverNothing;
    int draggingRow = -1;
    bool draggingValue = false;     // a drag that started on the number: relative, not absolute
    double dragStartFraction = 0.0;
    std::array<RowTip, (size_t) numRows> tips;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceScreen)
};

} // namespace retro
