#include "CrtOverlay.h"
#include "RetroPalette.h"
#include "RetroTestImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace retrotest;

namespace
{

struct LevelCase
{
    int in, out;
};

} // namespace

TEST (RetroPalette, QuantiseLevelRangeEdgesAndTiesGoDown)
{
    // Both ends of every input range; 26, 130, 158 and 189 are exact ties.
    const LevelCase cases[] = { { 0, 0 },     { 26, 0 },     { 27, 52 },    { 69, 52 },   { 70, 87 },   { 101, 87 },
                                { 102, 116 }, { 130, 116 }, { 131, 144 }, { 158, 144 }, { 159, 172 }, { 189, 172 },
                                { 190, 206 }, { 230, 206 }, { 231, 255 }, { 255, 255 } };

    for (const auto& c : cases)
        EXPECT_EQ (retro::quantiseLevel ((juce::uint8) c.in), c.out) << "input " << c.in;
}

TEST (RetroPalette, QuantiseLevelIsAlwaysANearestLevel)
{
    for (int v = 0; v < 256; ++v)
    {
        const int q = retro::quantiseLevel ((juce::uint8) v);
        int nearest = 255;

        for (auto level : retro::ConsoleLevels)
            nearest = juce::jmin (nearest, std::abs (v - int (level)));

        EXPECT_EQ (std::abs (v - q), nearest) << "input " << v;
    }
}

TEST (RetroPalette, ColourHelpersSnapChannelsAndHandleAlpha)
{
    EXPECT_EQ (retro::quantiseColour (juce::Colour (0x80FF7F01u)).getARGB(), 0x80FF7400u);
    EXPECT_EQ (retro::retroColour (255, 255, 172).getARGB(), 0xFFFFFFACu);
    EXPECT_EQ (retro::retroColour (206, 87, 0).getARGB(), 0xFFCE5700u);
    EXPECT_EQ (retro::retroColour (101, 26, 190).getARGB(), 0xFF5700CEu);

    EXPECT_EQ (retro::familyColour (0).getARGB(), 0xFF3457CEu);
    EXPECT_EQ (retro::familyColour (6).getARGB(), 0xFFAC3400u);
    EXPECT_EQ (retro::familyColour (-3), retro::familyColour (0));
    EXPECT_EQ (retro::familyColour (12), retro::familyColour (7));
}

TEST (RetroPalette, DitherLevelChoosesByThreshold)
{
    struct Case
    {
        int v;
        float threshold;
        int out;
    };

    const Case cases[] = {
        { 26, 0.125f, 52 },  { 26, 0.625f, 0 },   // halfway between 0 and 52
        { 70, 0.375f, 87 },  { 70, 0.625f, 52 },  // 18/35 of the way from 52 to 87
        { 0, 0.125f, 0 },    { 52, 0.875f, 52 },  // levels stay put
        { 255, 0.875f, 255 }, { 300, 0.5f, 255 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (retro::ditherLevel (c.v, c.threshold), c.out) << "v " << c.v << " threshold " << c.threshold;
}

TEST (RetroPalette, GridLinesAreCentredInTheArea)
{
    // 100 wide at spacing 22 leaves 12 spare: lines at 6, 28, 50, 72, 94. 60 high leaves 16: 8, 30, 52.
    auto image = blankImage (120, 70);
    {
        juce::Graphics g (image);
        retro::drawGridBackground (g, { 10.0f, 5.0f, 100.0f, 60.0f }, 22.0f, 0.0f);
    }

    const auto line = juce::Colour (0xFF333333u);
    const auto black = juce::Colour (0xFF000000u);
    const int rowBetweenLines = 5 + 20;
    const int columnBetweenLines = 10 + 20;

    for (int x = 10; x < 110; ++x)
    {
        const auto isLine = x == 16 || x == 38 || x == 60 || x == 82 || x == 104;
        EXPECT_EQ (image.getPixelAt (x, rowBetweenLines), isLine ? line : black) << "x " << x;
    }

    for (int y = 5; y < 65; ++y)
    {
        const auto isLine = y == 13 || y == 35 || y == 57;
        EXPECT_EQ (image.getPixelAt (columnBetweenLines, y), isLine ? line : black) << "y " << y;
    }

    EXPECT_FALSE (isSet (image, 9, 30));
    EXPECT_FALSE (isSet (image, 110, 30));
}

TEST (RetroPalette, GridIsClippedToItsRoundedCorners)
{
    auto image = blankImage (100, 100);
    {
        juce::Graphics g (image);
        retro::drawGridBackground (g, { 0.0f, 0.0f, 100.0f, 100.0f }, 10.0f, 14.0f);
    }

    EXPECT_FALSE (isSet (image, 0, 0));
    EXPECT_FALSE (isSet (image, 99, 99));
    EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 255);
}

TEST (RetroPalette, CrtOverlayDarkensEveryThirdRowAndTheCorners)
{
    auto image = blankImage (90, 90);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        retro::drawCrtOverlay (g, { 0.0f, 0.0f, 90.0f, 90.0f }, 0.0f);
    }

    const auto brightness = [&image] (int x, int y) { return image.getPixelAt (x, y).getBrightness(); };

    // Scanlines at rows 1, 4, 7, ...
    EXPECT_LT (brightness (45, 46), brightness (45, 45));
    EXPECT_LT (brightness (45, 46), brightness (45, 47));
    EXPECT_LT (brightness (45, 49), brightness (45, 48));

    // The vignette is strongest at the corners, absent at the centre.
    EXPECT_LT (brightness (1, 0), brightness (45, 45));
    EXPECT_LT (brightness (89, 89), brightness (45, 45));
}

TEST (RetroPalette, CrtOverlayOfAZeroHeightAreaDrawsNothing)
{
    auto image = blankImage (20, 20);
    {
        juce::Graphics g (image);
        retro::drawCrtOverlay (g, { 0.0f, 10.0f, 20.0f, 0.0f }, 0.0f);
    }

    EXPECT_TRUE (setBounds (image).isEmpty());
}

// The live views draw the overlay through CrtOverlay, which composes it once into an image: every
// pixel must come out as drawCrtOverlay draws it, whatever lies under it, wherever the component
// sits, and after the size changes. Composing the layers first rounds differently from blending
// them one by one (which truncates three times and ends up to three levels darker on a scanline,
// a few more in a corner's antialiased edge); around the view nothing may change at all, and
// where the overlay is drawn directly (fractional areas, high density) nothing may differ.
TEST (RetroPalette, CachedCrtOverlayMatchesTheOverlay)
{
    struct Case
    {
        juce::Rectangle<float> area;
        float corner;
        juce::Point<int> origin; // where the component sits in the window
        float scale;             // the display's pixel density
        int tolerance;           // levels per channel, premultiplied
    };

    const Case cases[] = {
        { { 0.0f, 0.0f, 214.0f, 93.0f }, 4.0f, { 0, 0 }, 1.0f, 6 },
        { { 0.0f, 0.0f, 214.0f, 93.0f }, 4.0f, { 97, 141 }, 1.0f, 6 },    // the same view again: from the cache
        { { 0.0f, 0.0f, 161.0f, 250.0f }, 4.0f, { 17, 9 }, 1.0f, 6 },    // a new size
        { { 0.0f, 0.0f, 161.0f, 250.0f }, 9.0f, { 17, 9 }, 1.0f, 6 },    // a new corner
        { { 3.0f, 5.0f, 77.0f, 31.0f }, 14.0f, { 1, 2 }, 1.0f, 6 },
        { { 0.0f, 0.0f, 2.0f, 1.0f }, 0.0f, { 0, 0 }, 1.0f, 6 },
        { { 0.0f, 0.0f, 40.5f, 30.25f }, 4.0f, { 3, 3 }, 1.0f, 0 },      // not whole pixels: drawn directly
        { { 0.0f, 0.0f, 120.0f, 60.0f }, 4.0f, { 10, 20 }, 2.0f, 0 },    // high density: drawn directly
        { { 0.0f, 10.0f, 20.0f, 0.0f }, 0.0f, { 0, 0 }, 1.0f, 0 },       // empty
    };

    retro::CrtOverlay overlay;
    juce::Random random (7);

    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.area.toString() + " corner " + juce::String (c.corner) + " at " + c.origin.toString() + " x"
                          + juce::String (c.scale) + (format == juce::Image::RGB ? " RGB" : " ARGB"));
            juce::Image under (format, 320, 300, true, juce::SoftwareImageType());
            for (int y = 0; y < under.getHeight(); ++y)
                for (int x = 0; x < under.getWidth(); ++x)
                    under.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));

            const auto draw = [&] (const std::function<void (juce::Graphics&)>& overlayDraw)
            {
                auto image = under.createCopy();
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (c.scale));
                g.setOrigin (c.origin);
                g.setColour (juce::Colours::red); // whatever colour the component drew with last
                overlayDraw (g);
                return image;
            };

            const auto direct = draw ([&] (juce::Graphics& g) { retro::drawCrtOverlay (g, c.area, c.corner); });
            const auto cached = draw ([&] (juce::Graphics& g) { overlay.draw (g, c.area, c.corner); });
            const auto again = draw ([&] (juce::Graphics& g) { overlay.draw (g, c.area, c.corner); });

            const auto inside = ((c.area + c.origin.toFloat()) * c.scale).getSmallestIntegerContainer();
            int worst = 0, touchedOutside = 0, unstable = 0;
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                {
                    // Compared as stored (premultiplied): unpremultiplying a faint pixel of an
                    // ARGB window would magnify a level of rounding into dozens.
                    const auto d = direct.getPixelAt (x, y), k = cached.getPixelAt (x, y);
                    const auto dp = d.getPixelARGB(), kp = k.getPixelARGB();
                    for (const auto channel : { &juce::PixelARGB::getRed, &juce::PixelARGB::getGreen, &juce::PixelARGB::getBlue, &juce::PixelARGB::getAlpha })
                        worst = std::max (worst, std::abs ((int) (dp.*channel)() - (int) (kp.*channel)()));
                    if (! inside.contains (x, y) && k != under.getPixelAt (x, y))
                        ++touchedOutside;
                    if (again.getPixelAt (x, y) != k)
                        ++unstable;
                }
            EXPECT_LE (worst, c.tolerance);
            EXPECT_EQ (touchedOutside, 0);
            EXPECT_EQ (unstable, 0);
        }
}

