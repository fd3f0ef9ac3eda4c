#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A window peer without a window: it collects the areas its component asks to repaint and, when
// told to, paints them the way JUCE's Linux peer does (one software-rendered pass over the whole
// component tree, clipped to the invalid region, into an image the size of the window). It lets
// a benchmark measure exactly what a refresh tick costs on screen, without a display.
class RecordingPeer final : public juce::ComponentPeer
{
public:
    explicit RecordingPeer (juce::Component& c) : juce::ComponentPeer (c, 0) {}

    juce::RectangleList<int> pending;
    juce::Image image;
    int pixelsPainted = 0;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    bool isShowing() const override { return true; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return true; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

    void repaint (const juce::Rectangle<int>& area) override
    {
        pending.add (area.getIntersection (bounds.withZeroOrigin()));
    }

    void performAnyPendingRepaintsNow() override
    {
        pixelsPainted = 0;
        if (pending.isEmpty())
            return;

        const auto size = bounds.withZeroOrigin();
        if (image.getBounds() != size)
            image = juce::Image (juce::Image::RGB, size.getWidth(), size.getHeight(), true, juce::SoftwareImageType());

        for (const auto& r : pending)
            pixelsPainted += r.getWidth() * r.getHeight();

        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, pending);
        pending.clear();
        handlePaint (context);
    }

private:
    juce::Rectangle<int> bounds;
};

// A top-level component that lives on a RecordingPeer.
class RecordedWindow final : public juce::Component
{
public:
    explicit RecordedWindow (juce::Component& content)
    {
        setOpaque (true);
        addAndMakeVisible (content);
        setSize (content.getWidth(), content.getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    ~RecordedWindow() override { removeFromDesktop(); }

    RecordingPeer& peer() { return *static_cast<RecordingPeer*> (getPeer()); }

    juce::ComponentPeer* createNewPeer (int, void*) override { return new RecordingPeer (*this); }
};
