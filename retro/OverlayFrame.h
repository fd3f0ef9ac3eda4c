#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace retro
{

// What every full-window screen of the editor shares: the grid backdrop, the title in the top
// left, the close box in the top right (Escape does the same), text buttons in the header left
// of the close box, the CRT glass over everything, and a timer that reads the screen's values
// only while it can be seen (on opening, then every refreshPeriodMs).
//
// A screen draws and hit-tests its own content; the frame asks it through the virtual functions
// below, and keeps the hover item: the close box (-100), a header button (-101 and below),
// nothing (-1), or any other number, which is the screen's own item.
class OverlayFrame : public juce::Component,
                     public juce::TooltipClient,
                     private juce::Timer
{
public:
    static constexpr int hoverNothing = -1;
    static constexpr int hoverCloseButton = -100;
    // Header button k (0 = the one next to the close box) is hover item firstHeaderItem - k.
    static constexpr int firstHeaderItem = -101;

    OverlayFrame (juce::String screenTitle, int refreshPeriodMs);
    ~OverlayFrame() override;

    // Called to close the screen (the close box or Escape); optional.
    std::function<void()> onClose;

    // Reads what the screen shows through its getters; repaints only when something changed.
    virtual void refresh() {}
    // Whether the refresh timer runs (only while the screen is visible), and how often.
    bool isRefreshing() const { return isTimerRunning(); }
    int getRefreshInterval() const { return getTimerInterval(); }

    const juce::String& getTitle() const noexcept { return title; }
    juce::Rectangle<int> getCloseButtonBounds() const;
    // A header button, added right to left from the close box; returns its index.
    int addHeaderButton (const juce::String& text, int width, std::function<void()> action);
    juce::Rectangle<int> getHeaderButtonBounds (int index) const;
    // A disabled button is drawn greyed and ignores clicks; it keeps its place and its tip.
    void setHeaderButtonEnabled (int index, bool enabled);
    bool isHeaderButtonEnabled (int index) const noexcept;

    int getHoverItem() const noexcept { return currentHover; }
    // The frame's items first, then the screen's.
    int hitTestItem (juce::Point<int> position) const;

    // The tip of whatever is at a position; the screen's own by default, none elsewhere.
    virtual juce::String getTooltipAt (juce::Point<int> position) const;
    juce::String getTooltip() override { return getTooltipAt (getMouseXYRelative()); }

    // The colours the screens share with the rest of the editor's retro look.
    static const juce::Colour& highlightYellow();
    static const juce::Colour& mutedLavender();
    static const juce::Colour& frameGrey();
    static const juce::Colour& barAmber();
    static const juce::Colour& muteRed();

    // The text cut to fit a width at a pixel-font scale, an ellipsis marking the cut.
    static juce::String fitted (const juce::String& text, int scale, int width);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;

protected:
    static constexpr int contentLeft = 30;

    // The screen's part of painting, between the backdrop and header and the CRT glass.
    virtual void paintContent (juce::Graphics& g) = 0;
    // The screen's item at a position (zero or above), or hoverNothing.
    virtual int hitTestContent (juce::Point<int> position) const = 0;
    // A click on one of the screen's items.
    virtual void contentClicked (int item, const juce::MouseEvent& e) = 0;
    // The pointer over an item of the screen's.
    virtual juce::MouseCursor cursorFor (int item) const;
    // The screen was hidden: forget drags and drop highlights.
    virtual void screenHidden() {}
    // Escape closes the screen unless the screen has somewhere to go back to first.
    virtual void escapePressed() { close(); }

    static bool isContentItem (int item) noexcept { return item != hoverNothing && item > hoverCloseButton; }
    void setHoverItem (int item);
    void setTitle (const juce::String& newTitle);
    void close();

private:
    struct HeaderButton
    {
        juce::String text;
        int width = 0;
        std::function<void()> action;
        bool enabled = true;
    };

    void timerCallback() override { refresh(); }

    juce::String title;
    int refreshMs;
    int currentHover = hoverNothing;
    std::vector<HeaderButton> headerButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayFrame)
};

} // namespace retro
