// What the refresh tick asks the window to redraw: nothing while idle but the marker's blink,
// the views whose picture changed, and an operator panel when its role changed.

#include "EditorTestSupport.h"

#include "RecordingPeer.h"

#include <algorithm>
#include <cstdlib>

using editortest::setFromHost;

namespace
{

struct RecordedEditor
{
    RecordedEditor()
    {
        retro::bootShown = true;
        processor.prepareToPlay (48000.0, 512);
        setFromHost (processor, "alg", 0.0f);
        runBlock();
        editor = std::make_unique<VezivurEZEditor> (processor);
        window = std::make_unique<RecordedWindow> (*editor);
        editor->timerCallback();
        peer().performAnyPendingRepaintsNow();
    }

    ~RecordedEditor()
    {
        window.reset();
        editor.reset();
    }

    RecordingPeer& peer() { return window->peer(); }
    EditorTestAccess access() { return EditorTestAccess (*editor); }

    void runBlock()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // The area invalidated since the last paint, then painted.
    juce::RectangleList<int> tick()
    {
        editor->timerCallback();
        auto invalid = peer().pending;
        peer().performAnyPendingRepaintsNow();
        return invalid;
    }

    VezivurEZProcessor processor;
    std::unique_ptr<VezivurEZEditor> editor;
    std::unique_ptr<RecordedWindow> window;
};

juce::Rectangle<int> markerCell (EditorTestAccess& a)
{
    auto& selector = a.algorithmSelector();
    return selector.getCellBounds (selector.getSelected()).getSmallestIntegerContainer() + selector.getPosition();
}

bool within (const juce::RectangleList<int>& region, juce::Rectangle<int> area)
{
    for (const auto& r : region)
        if (! area.contains (r))
            return false;
    return true;
}

} // namespace

TEST (EditorRepaint, AnIdleTickRedrawsAtMostTheBlinkingMarker)
{
    RecordedEditor r;
    auto a = r.access();

    for (int i = 0; i < 40; ++i)
    {
        const auto invalid = r.tick();
        EXPECT_TRUE (within (invalid, markerCell (a))) << i << " " << invalid.getBounds().toString();
        juce::Thread::sleep (20);
    }
}

TEST (EditorRepaint, TheMarkerBlinksWhileTheTimerRuns)
{
    RecordedEditor r;
    auto a = r.access();

    // Within 800 ms of ticks the marker turns at least once, and only its cell is redrawn.
    bool blinked = false;
    for (int i = 0; i < 40 && ! blinked; ++i)
    {
        juce::Thread::sleep (20);
        const auto invalid = r.tick();
        blinked = ! invalid.isEmpty();
        if (blinked)
        {
            EXPECT_EQ (invalid.getBounds(), markerCell (a));
        }
    }
    EXPECT_TRUE (blinked);
}

TEST (EditorRepaint, AnEnvelopeChangeRedrawsThatEnvelope)
{
    RecordedEditor r;
    auto a = r.access();

    setFromHost (r.processor, "op2_ar", 5.0f);
    r.peer().performAnyPendingRepaintsNow(); // the knob's own repaint, which its binding asked for
    const auto invalid = r.tick();

    const auto view = a.op (1).envelope->getBounds();
    EXPECT_TRUE (invalid.containsRectangle (view)) << invalid.getBounds().toString();
    for (int t : { 0, 2, 3 })
        EXPECT_FALSE (invalid.intersectsRectangle (a.op (t).envelope->getBounds())) << t;
    EXPECT_FALSE (invalid.intersectsRectangle (a.registerView().getBounds()));

    // Drawn once: the next tick leaves it alone.
    EXPECT_FALSE (r.tick().intersectsRectangle (view));
}

TEST (EditorRepaint, NewRegisterBytesRedrawTheRegisterView)
{
    RecordedEditor r;
    auto a = r.access();

    setFromHost (r.processor, "fb", 1.0f);
    r.peer().performAnyPendingRepaintsNow();
    EXPECT_FALSE (r.tick().intersectsRectangle (a.registerView().getBounds())); // not written yet

    r.runBlock(); // the audio thread writes the new feedback into $B0
    auto& view = a.registerView();
    const auto invalid = r.tick();
    const auto row = fmui::RegisterView::rowShowing (0xB0);
    EXPECT_TRUE (invalid.containsRectangle (view.rowRepaintArea (row) + view.getPosition()));
    // Only that row: not the header, not the operator rows.
    EXPECT_FALSE (invalid.intersectsRectangle (view.rowRepaintArea (0) + view.getPosition()));
    EXPECT_FALSE (invalid.intersectsRectangle (view.rowRepaintArea (4) + view.getPosition()));
    EXPECT_FALSE (r.tick().intersectsRectangle (view.getBounds()));

    // The window holds exactly what redrawing the whole view gives.
    const auto partly = r.peer().image.createCopy();
    view.repaint();
    r.peer().performAnyPendingRepaintsNow();
    int differing = 0;
    for (int y = 0; y < partly.getHeight(); ++y)
        for (int x = 0; x < partly.getWidth(); ++x)
            differing += partly.getPixelAt (x, y) != r.peer().image.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// The window redraws only what changed, so whatever the dirty region, the pixels inside it must
// be the whole picture's and nothing outside it may be touched: the background is copied in
// strips and the register view skips rows the clip misses. (JUCE's renderer itself rounds some
// antialiased pixels along a clip edge one level differently, so two levels are allowed.)
TEST (EditorRepaint, APartialRedrawMatchesTheWholePicture)
{
    RecordedEditor r;
    auto& editor = *r.editor;
    const auto unpainted = juce::Colours::magenta;

    const auto paint = [&] (const juce::RectangleList<int>& region)
    {
        juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), false, juce::SoftwareImageType());
        image.clear (image.getBounds(), unpainted);
        juce::Graphics g (image);
        g.reduceClipRegion (region);
        editor.paintEntireComponent (g, true);
        return image;
    };

    const auto whole = paint (editor.getLocalBounds());

    // Scattered pieces, and a band a few pixels high through the middle of the register rows.
    juce::RectangleList<int> region;
    juce::Random random (11);
    for (int i = 0; i < 24; ++i)
        region.add ({ random.nextInt (editor.getWidth()), random.nextInt (editor.getHeight()),
                      1 + random.nextInt (90), 1 + random.nextInt (70) });
    const auto registers = r.access().registerView().getBounds();
    region.add (registers.withTrimmedTop (registers.getHeight() / 2 + 3).withHeight (3));

    const auto partial = paint (region);
    int worstInside = 0, touchedOutside = 0, unpaintedInWhole = 0;
    for (int y = 0; y < whole.getHeight(); ++y)
        for (int x = 0; x < whole.getWidth(); ++x)
        {
            const auto p = partial.getPixelAt (x, y);
            unpaintedInWhole += whole.getPixelAt (x, y) == unpainted ? 1 : 0;
            if (region.containsPoint (x, y))
            {
                const auto w = whole.getPixelAt (x, y);
                worstInside = std::max ({ worstInside, std::abs (p.getRed() - w.getRed()), std::abs (p.getGreen() - w.getGreen()),
                                          std::abs (p.getBlue() - w.getBlue()) });
            }
            else
                touchedOutside += p != unpainted ? 1 : 0;
        }
    EXPECT_EQ (unpaintedInWhole, 0); // the editor is opaque: every pixel is drawn
    EXPECT_LE (worstInside, 2);
    EXPECT_EQ (touchedOutside, 0);
}

// The other voices' channels, key-ons and pitches are not shown: playing notes redraws nothing.
TEST (EditorRepaint, RegistersTheViewDoesNotShowRedrawNothing)
{
    RecordedEditor r;
    auto a = r.access();
    for (int address : { 0x28, 0xA0, 0xA4, 0x41, 0x4E, 0xB1, 0x31 })
    {
        SCOPED_TRACE (address);
        EXPECT_EQ (fmui::RegisterView::rowShowing (address), -1);
        r.processor.registerSnapshot[(size_t) address].store ((uint8_t) (r.processor.registerSnapshot[(size_t) address].load() ^ 0x5A));
        EXPECT_FALSE (r.tick().intersectsRectangle (a.registerView().getBounds()));
    }
}

TEST (EditorRepaint, ARoleChangeRedrawsOnlyThatPanel)
{
    RecordedEditor r;
    auto a = r.access();

    // Algorithm 1 to 5: operator 2 becomes a carrier, the others keep their roles.
    setFromHost (r.processor, "alg", 4.0f);
    const auto invalid = r.tick();

    EXPECT_TRUE (invalid.containsRectangle (a.op (1).area));
    for (int t : { 0, 2, 3 })
        EXPECT_FALSE (invalid.intersectsRectangle (a.op (t).area)) << t;

    // And it is drawn with the accent outline.
    const auto& image = r.peer().image;
    const auto edge = image.getPixelAt (a.op (1).area.getCentreX(), a.op (1).area.getY());
    EXPECT_GT (edge.getRed(), 150);
    EXPECT_LT (edge.getBlue(), 90);
}

TEST (EditorRepaint, TheBackgroundStaysSharpOnADenseDisplay)
{
    editortest::Fixture f;
    auto a = f.access();
    const auto image = f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 2.0f);
    ASSERT_EQ (image.getWidth(), 2400);
    ASSERT_EQ (image.getHeight(), 1560);

    // A hairline outline is one device pixel on a double-density display: the row just inside
    // it is panel black, not a blurred half of the line.
    const auto& area = a.op (3).area;
    const auto x = 2 * area.getCentreX();
    const auto edge = image.getPixelAt (x, 2 * area.getY());
    const auto inside = image.getPixelAt (x, 2 * area.getY() + 2);
    EXPECT_GT (edge.getBrightness(), 0.5f) << edge.toDisplayString (true);
    EXPECT_LT (inside.getBrightness(), 0.15f) << inside.toDisplayString (true);
}
