#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace retro
{

// True once a boot screen has run to its end or been clicked away in this process; never reset,
// so only the first editor of a session plays the animation. Message thread only.
extern bool bootShown;

// The two-second start-up animation shown over the first editor of a process: a grid fades in,
// the maker's artwork sharpens from coarse pixels, the name is uncovered from the top, the
// subtitle and a blinking feature line follow, and the whole screen fades out. A click skips it.
class BootScreen : public juce::Component,
                   public juce::Timer
{
public:
    static constexpr double durationMs = 2000.0;
    static constexpr int frameIntervalMs = 16;
    static constexpr int artworkSize = 140;   // the artwork's box, in screen pixels
    static constexpr int blockHeight = 300;   // the height reserved for artwork and texts

    // artwork: the maker's drawing, of which only the alpha channel is shown; may be null.
    // clock: the high-resolution millisecond counter the animation runs on; empty means the
    // system's. Tests and picture tools pass their own to step through the timeline.
    explicit BootScreen (juce::Image artwork, std::function<double()> clock = {});
    ~BootScreen() override;

    // Called once, when the animation ends or is skipped, after the screen has hidden itself.
    // The owner must not delete the screen from inside this call.
    std::function<void()> onFinished;

    // Progress through the animation: 0 at construction, 1 after two seconds.
    double getProgress() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void timerCallback() override;

    // The timeline as pure functions of the progress p.
    static float gridOpacity (double p) noexcept;          // min(3p, 1)
    static float screenAlpha (double p) noexcept;          // 1, then down to 0 over the last 18 %
    static int artworkPixelSize (double p) noexcept;       // k: screen pixels per artwork pixel, 24 down to 1
    static int artworkResolution (double p) noexcept;      // n: the artwork is shown as n x n pixels
    static int nameRevealHeight (double p) noexcept;       // rows of the 48-high name box uncovered
    static bool subtitleVisible (double p) noexcept;
    static bool featureLineVisible (double p) noexcept;    // blinks, 60 % on in every 1/6 of the run

private:
    void finish();
    const juce::Image& artworkAt (int resolution);

    juce::Image artwork;
    std::function<double()> millisecondClock;
    double startTime = 0.0;
    bool finished = false;

    juce::Image scaledArtwork; // the artwork at the resolution last drawn
    int scaledResolution = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BootScreen)
};

} // namespace retro
