#include "FamilyIcons.h"
#include "RetroPalette.h"
#include "RetroTestImage.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace retrotest;

namespace
{

bool isConsoleLevel (juce::uint8 v)
{
    return std::find (retro::ConsoleLevels.begin(), retro::ConsoleLevels.end(), v) != retro::ConsoleLevels.end();
}

juce::Image iconSource (std::initializer_list<std::pair<juce::Point<int>, juce::Colour>> pixels)
{
    auto image = blankImage (48, 48);

    for (const auto& [point, colour] : pixels)
        image.setPixelAt (point.x, point.y, colour);

    return image;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

} // namespace

TEST (RetroFamilyIcons, EveryIconIsTransparentOrOpaqueConsoleColours)
{
    for (int index = 0; index < 8; ++index)
    {
        const auto icon = retro::makeFamilyIcon (index);
        ASSERT_EQ (icon.getWidth(), 48);
        ASSERT_EQ (icon.getHeight(), 48);

        int solid = 0;

        for (int y = 0; y < 48; ++y)
        {
            for (int x = 0; x < 48; ++x)
            {
                const auto c = icon.getPixelAt (x, y);

                if (c.getAlpha() == 0)
                    continue;

                ++solid;
                ASSERT_EQ (c.getAlpha(), 255) << "icon " << index << " at " << x << "," << y;
                ASSERT_TRUE (isConsoleLevel (c.getRed()) && isConsoleLevel (c.getGreen()) && isConsoleLevel (c.getBlue()))
                    << "icon " << index << " at " << x << "," << y << ": " << c.toDisplayString (true);
            }
        }

        // A real picture, not an empty or flooded canvas.
        EXPECT_GT (solid, 300) << "icon " << index;
        EXPECT_LT (solid, 48 * 48) << "icon " << index;
    }
}

TEST (RetroFamilyIcons, OutOfRangeIndicesDrawTheEffectsIcon)
{
    const auto effects = retro::makeFamilyIcon (7);
    EXPECT_TRUE (sameImages (retro::makeFamilyIcon (-1), effects));
    EXPECT_TRUE (sameImages (retro::makeFamilyIcon (42), effects));
    EXPECT_FALSE (sameImages (retro::makeFamilyIcon (6), effects));
}

TEST (RetroFamilyIcons, AlphaAbove109BecomesSolid)
{
    const auto icon = retro::pixelateIcon (iconSource ({ { { 10, 10 }, juce::Colour::fromRGBA (255, 255, 255, 109) },
                                                         { { 30, 30 }, juce::Colour::fromRGBA (255, 255, 255, 110) } }));

    EXPECT_EQ (icon.getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_FALSE (isSet (icon, 11, 10)); // a dropped pixel grows no outline
    EXPECT_EQ (icon.getPixelAt (30, 30), juce::Colours::white);
}

TEST (RetroFamilyIcons, DitherFollowsTheTwoByTwoThresholds)
{
    // 130 lies halfway between 116 and 144: thresholds 0.125 (top left) and 0.375 (bottom right)
    // go up, 0.625 (top right) and 0.875 (bottom left) go down.
    const juce::Colour grey (130, 130, 130);
    const auto icon = retro::pixelateIcon (iconSource ({ { { 20, 20 }, grey }, { { 21, 20 }, grey },
                                                         { { 20, 21 }, grey }, { { 21, 21 }, grey } }));

    EXPECT_EQ (icon.getPixelAt (20, 20), juce::Colour (144, 144, 144));
    EXPECT_EQ (icon.getPixelAt (21, 20), juce::Colour (116, 116, 116));
    EXPECT_EQ (icon.getPixelAt (20, 21), juce::Colour (116, 116, 116));
    EXPECT_EQ (icon.getPixelAt (21, 21), juce::Colour (144, 144, 144));
}

TEST (RetroFamilyIcons, HalfTransparentPixelsAreLightenedBeforeSnapping)
{
    // A straight value of 86 at half coverage is treated as about 172.
    const auto icon = retro::pixelateIcon (iconSource ({ { { 8, 8 }, juce::Colour::fromRGBA (86, 86, 86, 128) } }));
    EXPECT_EQ (icon.getPixelAt (8, 8), juce::Colour (172, 172, 172));
}

TEST (RetroFamilyIcons, OutlineTouchesDirectNeighboursOnly)
{
    const auto icon = retro::pixelateIcon (iconSource ({ { { 20, 20 }, juce::Colours::white } }));
    const auto outline = juce::Colour (52, 52, 52); // white x 0.3125, 60 % brightness, snapped

    const auto expected = std::vector<std::string> { ".....", "..#..", ".###.", "..#..", "....." };
    EXPECT_EQ (pixelRows (icon, { 18, 18, 5, 5 }), expected);
    EXPECT_EQ (setBounds (icon), juce::Rectangle<int> (19, 19, 3, 3));

    for (auto p : { juce::Point<int> (21, 20), { 19, 20 }, { 20, 21 }, { 20, 19 } })
        EXPECT_EQ (icon.getPixelAt (p.x, p.y), outline);
}

TEST (RetroFamilyIcons, OutlineTakesTheFirstNeighbourInOrder)
{
    // (11, 10) touches blue on its right and red on its left; the right neighbour comes first.
    // (10, 11) touches red above only.
    const auto icon = retro::pixelateIcon (iconSource ({ { { 10, 10 }, juce::Colour (255, 0, 0) },
                                                         { { 12, 10 }, juce::Colour (0, 0, 255) } }));

    EXPECT_EQ (icon.getPixelAt (11, 10), juce::Colour (0, 0, 52));
    EXPECT_EQ (icon.getPixelAt (10, 11), juce::Colour (52, 0, 0));
}

TEST (RetroFamilyIcons, OutlineStopsAtTheImageEdge)
{
    const auto icon = retro::pixelateIcon (iconSource ({ { { 0, 0 }, juce::Colours::white },
                                                         { { 47, 47 }, juce::Colours::white } }));

    EXPECT_EQ (pixelRows (icon, { 0, 0, 2, 2 }), (std::vector<std::string> { "##", "#." }));
    EXPECT_EQ (pixelRows (icon, { 46, 46, 2, 2 }), (std::vector<std::string> { ".#", "##" }));
}

TEST (RetroFamilyIcons, DrawnCentredAtWholeScaleWithHardShadow)
{
    struct Case
    {
        juce::Rectangle<int> area;
        int scale;
        juce::Point<int> topLeft;
    };

    const Case cases[] = {
        { { 20, 10, 100, 150 }, 2, { 22, 37 } },  // scale 2, 96 x 96
        { { 60, 60, 30, 30 }, 1, { 51, 51 } },    // too small: scale 1, overflowing the area
        { { 0, 0, 200, 150 }, 3, { 28, 3 } },
    };

    for (int index : { 1, 6 })
    {
        const auto icon = retro::makeFamilyIcon (index);

        for (const auto& c : cases)
        {
            auto image = blankImage (220, 220);
            {
                juce::Graphics g (image);
                retro::drawFamilyIcon (g, index, c.area);
            }

            const auto s = c.scale;
            int shadowPixels = 0;

            for (int iy = 0; iy < 48; ++iy)
            {
                for (int ix = 0; ix < 48; ++ix)
                {
                    const auto iconPixel = icon.getPixelAt (ix, iy);
                    const auto x = c.topLeft.x + ix * s;
                    const auto y = c.topLeft.y + iy * s;

                    // Every icon pixel is an s x s block of exactly its colour.
                    if (iconPixel.getAlpha() == 255)
                    {
                        ASSERT_EQ (image.getPixelAt (x, y), iconPixel) << "icon " << index << " at " << ix << "," << iy;
                        ASSERT_EQ (image.getPixelAt (x + s - 1, y + s - 1), iconPixel);
                        continue;
                    }

                    // Uncovered pixels show the shadow of the pixel two up and two left, or nothing.
                    const auto castsShadow = ix >= 2 && iy >= 2 && icon.getPixelAt (ix - 2, iy - 2).getAlpha() == 255;
                    const auto drawn = image.getPixelAt (x, y);

                    if (castsShadow)
                    {
                        ++shadowPixels;
                        ASSERT_EQ (drawn.getAlpha(), 0x73) << "icon " << index << " at " << ix << "," << iy;
                        ASSERT_EQ (drawn.getBrightness(), 0.0f);
                    }
                    else
                    {
                        ASSERT_EQ (drawn.getAlpha(), 0) << "icon " << index << " at " << ix << "," << iy;
                    }
                }
            }

            EXPECT_GT (shadowPixels, 0);
        }
    }
}
