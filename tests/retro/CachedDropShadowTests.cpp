#include "CachedDropShadow.h"

#include <gtest/gtest.h>

#include <functional>

// A knob's shadow drawn from the cache must be juce::DropShadow's to the bit: under a partial
// clip, at a fractional position, on a dense display, when the same knob comes round again and
// after another shape has been drawn in between.
TEST (CachedDropShadow, IsJuceDropShadowToTheBit)
{
    struct Case
    {
        juce::Rectangle<float> ellipse;
        juce::Rectangle<int> clip;
        float scale;
    };

    const Case cases[] = {
        { { 20.0f, 18.0f, 40.5f, 40.5f }, { 0, 0, 120, 100 }, 1.0f },
        { { 20.0f, 18.0f, 40.5f, 40.5f }, { 0, 0, 120, 100 }, 1.0f },    // the same knob: from the cache
        { { 20.0f, 18.0f, 40.5f, 40.5f }, { 30, 40, 25, 20 }, 1.0f },    // a repaint of part of it
        { { 7.25f, 9.75f, 22.0f, 22.0f }, { 0, 0, 120, 100 }, 1.0f },
        { { 20.0f, 18.0f, 40.5f, 40.5f }, { 0, 0, 120, 100 }, 1.0f },    // back to the first
        { { 10.0f, 10.0f, 30.0f, 30.0f }, { 0, 0, 60, 50 }, 2.0f },
        { { 50.0f, 50.0f, 0.5f, 0.5f }, { 0, 0, 120, 100 }, 1.0f },     // too small to cast anything
    };

    const juce::DropShadow shadow (juce::Colours::black.withAlpha (0.6f), 8, { 0, 3 });
    retro::CachedDropShadow cached (shadow);
    juce::Random random (11);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ellipse.toString() + " clip " + c.clip.toString() + " x" + juce::String (c.scale));
        juce::Image under (juce::Image::RGB, 260, 220, true, juce::SoftwareImageType());
        for (int y = 0; y < under.getHeight(); ++y)
            for (int x = 0; x < under.getWidth(); ++x)
                under.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));

        const auto draw = [&] (const std::function<void (juce::Graphics&)>& shadowDraw)
        {
            auto image = under.createCopy();
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.reduceClipRegion (c.clip);
            shadowDraw (g);
            return image;
        };

        const auto direct = draw ([&] (juce::Graphics& g)
        {
            juce::Path path;
            path.addEllipse (c.ellipse);
            shadow.drawForPath (g, path);
        });
        const auto first = draw ([&] (juce::Graphics& g) { cached.drawForEllipse (g, c.ellipse); });
        const auto again = draw ([&] (juce::Graphics& g) { cached.drawForEllipse (g, c.ellipse); });

        int differing = 0;
        for (int y = 0; y < direct.getHeight(); ++y)
            for (int x = 0; x < direct.getWidth(); ++x)
                if (direct.getPixelAt (x, y) != first.getPixelAt (x, y) || direct.getPixelAt (x, y) != again.getPixelAt (x, y))
                    ++differing;
        EXPECT_EQ (differing, 0);
    }
}
