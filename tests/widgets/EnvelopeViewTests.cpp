#include "EnvelopeView.h"
#include "VezivurEZProcessor.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace widgettest;

namespace
{

constexpr int viewWidth = 259; // operator 1's envelope view at the editor's default size
constexpr int viewHeight = 73;

struct WidgetEnvelopeView : ::testing::Test
{
    VezivurEZProcessor processor;

    void set (int op, const char* suffix, float value)
    {
        auto* parameter = processor.parameters.getParameter (operatorParameterId (op, suffix));
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setEnvelope (int op, const fmui::EnvelopeValues& v)
    {
        set (op, "ar", v.ar);
        set (op, "d1r", v.d1r);
        set (op, "sl", v.sl);
        set (op, "d2r", v.d2r);
        set (op, "rr", v.rr);
        set (op, "tl", v.tl);
    }
};

// Centres of the runs of bright curve pixels along a row.
std::vector<float> brightRuns (const juce::Image& image, int y)
{
    std::vector<float> centres;
    int start = -1;

    for (int x = 0; x <= image.getWidth(); ++x)
    {
        const auto bright = x < image.getWidth() && image.getPixelAt (x, y).getGreen() > 150;

        if (bright && start < 0)
            start = x;

        if (! bright && start >= 0)
        {
            centres.push_back ((float) (start + x) * 0.5f);
            start = -1;
        }
    }

    return centres;
}

// The worked example: instant attack, no first decay, sustain at the top held flat, release 8.
const fmui::EnvelopeValues organ { 31, 0, 0, 0, 8, 0 };

} // namespace

TEST (WidgetEnvelopePoints, FollowTheSegmentRules)
{
    struct Case
    {
        const char* name;
        fmui::EnvelopeValues v;
        float width;
        std::array<float, 10> xy; // five points, x then y
    };

    const Case cases[] = {
        // Rises over the 3 px minimum, flat for W/4.5 + W/4, down over the width of rate 17.
        { "worked example", organ, 259, { 0, 69, 3, 4, 60.5556f, 4, 125.3056f, 4, 146.2348f, 69 } },
        // D2R > 0 slopes towards half-way between the sustain level and the floor.
        { "second decay", { 31, 0, 6, 10, 8, 0 }, 259, { 0, 69, 3, 4, 60.5556f, 30, 102.6758f, 62.5f, 123.6051f, 69 } },
        // ... never below the floor.
        { "second decay capped", { 31, 0, 12, 5, 8, 0 }, 259, { 0, 69, 3, 4, 60.5556f, 56, 111.8323f, 69, 132.7616f, 69 } },
        // TL 127 puts the peak on the floor.
        { "silent", { 31, 0, 0, 0, 8, 127 }, 259, { 0, 69, 3, 69, 60.5556f, 69, 125.3056f, 69, 146.2348f, 69 } },
        { "half level", { 10, 5, 3, 0, 2, 64 }, 259, { 0, 69, 30.0859f, 36.7559f, 66.7121f, 43.2047f, 131.4621f, 43.2047f, 168.0884f, 69 } },
        // The release never runs past W - 2.
        { "release cut", { 0, 0, 0, 0, 0, 0 }, 12, { 0, 69, 2.6667f, 4, 5.3333f, 4, 8.3333f, 4, 10, 69 } },
    };

    for (const auto& c : cases)
    {
        const auto points = fmui::envelopePoints (c.v, c.width, (float) viewHeight);

        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_NEAR (points[i].x, c.xy[2 * i], 1.0e-3) << c.name << ", point " << i;
            EXPECT_NEAR (points[i].y, c.xy[2 * i + 1], 1.0e-3) << c.name << ", point " << i;
        }
    }
}

TEST_F (WidgetEnvelopeView, ReadsItsOwnOperator)
{
    fmui::EnvelopeView view (processor.parameters, 2);
    setEnvelope (2, { 7, 9, 11, 13, 3, 100 });
    setEnvelope (0, { 1, 2, 3, 4, 5, 6 });

    const auto v = view.readValues();
    EXPECT_EQ (v.ar, 7.0f);
    EXPECT_EQ (v.d1r, 9.0f);
    EXPECT_EQ (v.sl, 11.0f);
    EXPECT_EQ (v.d2r, 13.0f);
    EXPECT_EQ (v.rr, 3.0f);
    EXPECT_EQ (v.tl, 100.0f);
    EXPECT_EQ (view.getOperatorIndex(), 2);
    EXPECT_FALSE (view.carrier);
}

TEST_F (WidgetEnvelopeView, DrawsTheWorkedExample)
{
    fmui::EnvelopeView view (processor.parameters, 0);
    setEnvelope (0, organ);
    const auto image = render (view, viewWidth, viewHeight);
    savePng (image, "envelope-organ");

    // Rows clear of the scanlines (every third row from row 1), with the expected crossings of
    // the curve: the attack (0, 69) to (3, 4) and the release (125.3, 4) to (146.2, 69).
    const auto attackX = [] (float y) { return 3.0f * (69.0f - y) / 65.0f; };
    const auto releaseX = [] (float y) { return 125.3056f + 20.9293f * (y - 4.0f) / 65.0f; };

    for (int y : { 21, 36, 48, 60 })
    {
        const auto row = (float) y + 0.5f;

        // The attack hugs the left edge, where the glass is darkest: the brightest pixel there.
        int attack = 0;

        for (int x = 1; x < 8; ++x)
            if (image.getPixelAt (x, y).getGreen() > image.getPixelAt (attack, y).getGreen())
                attack = x;

        EXPECT_NEAR ((float) attack + 0.5f, attackX (row), 1.5f) << "row " << y;
        EXPECT_GT (image.getPixelAt (attack, y).getGreen(), 120) << "row " << y;

        // Further right, one bright run: the release.
        auto runs = brightRuns (image, y);
        runs.erase (std::remove_if (runs.begin(), runs.end(), [] (float x) { return x < 8.0f; }), runs.end());
        ASSERT_EQ (runs.size(), 1u) << "row " << y;
        EXPECT_NEAR (runs[0], releaseX (row) + 0.5f, 1.5f) << "row " << y;
    }

    // The flat top, from the end of the attack to the key-off point (dimmer towards the corner,
    // but well above the tinted area's 75 or so), and nothing beyond the release.
    for (int x = 6; x < 124; ++x)
        EXPECT_GT (image.getPixelAt (x, 3).getGreen(), 120) << "x " << x;

    for (int x = 150; x < viewWidth - 4; x += 3)
        for (int y : { 3, 36, 69 })
            EXPECT_LT (image.getPixelAt (x, y).getGreen(), 60) << x << ", " << y;

    // Under the curve the area is tinted, and the key-off marker is a brighter column at x = 125.
    EXPECT_GT (image.getPixelAt (80, 40).getGreen(), image.getPixelAt (200, 40).getGreen() + 20);
    EXPECT_GT (image.getPixelAt (125, 40).getGreen(), image.getPixelAt (121, 40).getGreen() + 15);
    EXPECT_NEAR (image.getPixelAt (126, 40).getGreen(), image.getPixelAt (121, 40).getGreen(), 3);
}

TEST_F (WidgetEnvelopeView, SilentOperatorIsDrawnFaintly)
{
    fmui::EnvelopeView view (processor.parameters, 1);

    setEnvelope (1, { 31, 0, 0, 0, 8, 126 });
    const auto nearlySilent = render (view, viewWidth, viewHeight);

    setEnvelope (1, { 31, 0, 0, 0, 8, 127 });
    const auto silent = render (view, viewWidth, viewHeight);
    savePng (silent, "envelope-silent");

    // Both curves lie along the floor; the silent one at a quarter of the strength.
    const auto loud = nearlySilent.getPixelAt (60, 68).getGreen();
    const auto faint = silent.getPixelAt (60, 68).getGreen();
    const auto screen = silent.getPixelAt (200, 68).getGreen();
    EXPECT_GT (loud, 150);
    EXPECT_GT (faint, screen + 15);
    EXPECT_LT (faint, loud - 60);
}
