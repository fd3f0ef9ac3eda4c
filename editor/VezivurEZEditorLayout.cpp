// Where everything sits and what the window paints under its controls. The layout takes fixed
// pixel sizes from the window's edges and gives what is left to the operator panels, so a larger
// window gives the knobs more room instead of scaling the pixel art.

#include "VezivurEZEditor.h"

#include "AlgorithmDiagrams.h"
#include "EditorPainting.h"
#include "PixelFont.h"
#include "RetroPalette.h"

#include <cmath>

void VezivurEZEditor::layoutKnob (LabelledKnob& knob, juce::Rectangle<int> r)
{
    knob.title.setBounds (r.removeFromTop (16));

    constexpr int textBoxHeight = 19;
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, juce::jmax (40, r.getWidth() - 2), textBoxHeight);

    // The knob is as large as the cell allows but stays round: its side is the smaller of the
    // width and the height above the value box.
    const auto side = juce::jmin (r.getHeight() - textBoxHeight, r.getWidth());
    knob.slider.setBounds (r.withSizeKeepingCentre (r.getWidth(), side + textBoxHeight));
}

void VezivurEZEditor::resized()
{
    const auto bounds = getLocalBounds();

    // Footer: the language switch in the middle of the bottom strip.
    {
        auto footer = bounds;
        tooltips.langSwitch.setBounds (footer.removeFromBottom (22).withSizeKeepingCentre (60, 17));
    }

    auto area = bounds.reduced (22, 18);
    area.removeFromBottom (10);

    headerArea = area.removeFromTop (86);
    area.removeFromTop (8);

    // Header: logo at the left; output and bend knobs and the DAC switch at the right; the shelf
    // button and the program navigation after the logo.
    {
        auto inner = headerArea.reduced (10, 4);
        logoArea = inner.removeFromLeft (juce::jmin (inner.getWidth() / 3, 330));
        inner.removeFromLeft (10);

        layoutKnob (gainKnob, inner.removeFromRight (70));
        inner.removeFromRight (4);
        layoutKnob (bendKnob, inner.removeFromRight (62));
        inner.removeFromRight (10);
        ladderButton.setBounds (inner.removeFromRight (104).withSizeKeepingCentre (104, 30));
        inner.removeFromRight (12);

        shelfButton.setBounds (inner.removeFromLeft (132).withSizeKeepingCentre (132, 30));
        inner.removeFromLeft (10);

        auto nav = inner.removeFromLeft (380);
        constexpr int navHeight = 30;
        const auto navY = nav.getY() + (nav.getHeight() - navHeight) / 2;
        const auto next = nav.removeFromRight (30);
        nextButton.setBounds (next.getX(), navY, next.getWidth(), navHeight);
        nav.removeFromRight (4);
        const auto prev = nav.removeFromLeft (30);
        prevButton.setBounds (prev.getX(), navY, prev.getWidth(), navHeight);
        nav.removeFromLeft (4);
        presetBox.setBounds (nav.getX(), navY, nav.getWidth(), navHeight);
    }

    // The overlays cover the whole window.
    if (shelf != nullptr)
        shelf->setBounds (bounds);
    if (performanceScreen != nullptr)
        performanceScreen->setBounds (bounds);
    if (drumScreen != nullptr)
        drumScreen->setBounds (bounds);
    if (psgScreen != nullptr)
        psgScreen->setBounds (bounds);
    if (gmScreen != nullptr)
        gmScreen->setBounds (bounds);
    if (bootScreen != nullptr)
        bootScreen->setBounds (bounds);

    // Top row: ALGORITHM, LFO and CHIP REGISTERS side by side.
    {
        auto top = area.removeFromTop (juce::jmax (200, area.getHeight() * 36 / 100));
        area.removeFromTop (8);

        registersArea = top.removeFromRight (juce::jmin (top.getWidth() * 30 / 100, 330));
        top.removeFromRight (8);
        lfoArea = top.removeFromRight (juce::jmin (top.getWidth() * 28 / 100, 230));
        top.removeFromRight (8);
        algorithmArea = top;
    }

    {
        auto i = algorithmArea.reduced (12, 8);
        algorithmTitle.setBounds (i.removeFromTop (18));
        layoutKnob (feedbackKnob, i.removeFromRight (86).withSizeKeepingCentre (86, juce::jmin (i.getHeight(), 110)));
        i.removeFromRight (6);
        algorithmSelector->setBounds (i);
    }

    {
        auto i = lfoArea.reduced (12, 8);
        lfoTitle.setBounds (i.removeFromTop (18));

        auto row = i.removeFromTop (30);
        lfoOnButton.setBounds (row.removeFromLeft (18).withSizeKeepingCentre (16, 16));
        lfoOnLabel.setBounds (row.removeFromLeft (30));
        lfoRateBox.setBounds (row.reduced (0, 2));

        i.removeFromTop (6);
        auto knobs = i.withSizeKeepingCentre (i.getWidth(), juce::jmin (i.getHeight(), 110));
        const auto left = knobs.removeFromLeft (knobs.getWidth() / 2);
        layoutKnob (amsKnob, left.reduced (4, 0));
        layoutKnob (pmsKnob, knobs.reduced (4, 0));
    }

    {
        auto i = registersArea.reduced (12, 8);
        registersTitle.setBounds (i.removeFromTop (18));
        registerView->setBounds (i);
    }

    // Operator row: four equal columns with 8 px gaps.
    const auto columnWidth = (area.getWidth() - 24) / 4;

    for (auto& op : operators)
    {
        const auto p = area.removeFromLeft (columnWidth);
        area.removeFromLeft (8);
        op.area = p;

        auto i = p.reduced (12, 6);
        op.roleLabel.setBounds (i.removeFromTop (22));
        i.removeFromTop (2);

        op.envelope->setBounds (i.removeFromTop (juce::jmax (44, i.getHeight() / 5)));
        i.removeFromTop (4);

        auto bottom = i.removeFromBottom (26);
        op.amButton.setBounds (bottom.removeFromLeft (18).withSizeKeepingCentre (16, 16));
        op.amLabel.setBounds (bottom.removeFromLeft (30));
        op.ssgBox.setBounds (bottom.reduced (0, 1));
        i.removeFromBottom (4);

        // Three by three: AR D1R SL / D2R RR TL / KS MUL DT.
        const auto rowHeight = i.getHeight() / 3;
        const auto cellWidth = i.getWidth() / 3;

        for (size_t r = 0; r < 3; ++r)
        {
            auto row = i.removeFromTop (rowHeight);
            for (size_t c = 0; c < 3; ++c)
                layoutKnob (op.knobs[3 * r + c], row.removeFromLeft (cellWidth).reduced (3, 1));
        }
    }
}

void VezivurEZEditor::paint (juce::Graphics& g)
{
    // Everything below the controls is redrawn only when it can look different: the refresh
    // tick invalidates the live views 20 times a second, and drawing the grid, rails and panels
    // under them each time would cost more than the views themselves. The image is kept at the
    // display's pixel density so it stays as sharp as drawing directly.
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const BackgroundKey key { getWidth(), getHeight(), scale, carrierMask (currentAlgorithm()), logoImage.isValid(),
                              BrakkaLookAndFeel::accent.getARGB() };

    if (! backgroundCache.isValid() || ! (key == backgroundKey))
    {
        backgroundKey = key;
        backgroundCache = {};

        const auto w = juce::roundToInt (std::ceil ((float) getWidth() * scale));
        const auto h = juce::roundToInt (std::ceil ((float) getHeight() * scale));

        if (w <= 0 || h <= 0)
            return;

        // Opaque: behind the window's rounded corners every host shows black anyway, and an
        // opaque image is copied rather than blended.
        backgroundCache = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        juce::Graphics cg (backgroundCache);
        cg.addTransform (juce::AffineTransform::scale (scale));
        paintBackground (cg, key.carriers);
    }

    if (scale == 1.0f)
    {
        // Drawn in strips, each a view into the cached image: for an image, JUCE's renderer makes
        // an edge table as large as the image and cuts every gap of the dirty region out of it line
        // by line, which for the scattered knobs and views of an automated tick cost more than the
        // copy itself. A strip's table holds only its own lines and gaps. At a scale of 1 the strips
        // are whole pixels, so every pixel is copied exactly as before.
        constexpr int stripHeight = 32;
        const auto dirty = g.getClipBounds().getIntersection (backgroundCache.getBounds());

        for (int y = dirty.getY(); y < dirty.getBottom(); y += stripHeight)
        {
            const juce::Rectangle<int> strip (dirty.getX(), y, dirty.getWidth(), juce::jmin (stripHeight, dirty.getBottom() - y));

            if (g.clipRegionIntersects (strip))
                g.drawImageAt (backgroundCache.getClippedImage (strip), strip.getX(), strip.getY());
        }
    }
    else
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (backgroundCache, juce::AffineTransform::scale (1.0f / scale));
    }
}

int VezivurEZEditor::carrierMask (int algorithm) noexcept
{
    int mask = 0;
    for (int t = 0; t < params::numOperators; ++t)
        if (fmui::isCarrier (algorithm, t))
            mask |= 1 << t;
    return mask;
}

void VezivurEZEditor::paintBackground (juce::Graphics& g, int carriers) const
{
    const auto bounds = getLocalBounds().toFloat();

    g.fillAll (juce::Colours::black);
    retro::drawGridBackground (g, bounds, 22.0f, 14.0f);
    fmui::drawSideRails (g, bounds);
    fmui::drawScrews (g, bounds, 12.0f);

    const auto panelOutline = juce::Colour (0x38FFFFFFu);
    for (const auto& r : { headerArea, algorithmArea, lfoArea, registersArea })
        fmui::drawPanel (g, r, panelOutline);

    // Carriers are the operators you hear; their panels are framed in the accent colour.
    const auto carrierOutline = BrakkaLookAndFeel::accent.withAlpha ((juce::uint8) 0xB2);

    for (int t = 0; t < params::numOperators; ++t)
    {
        const auto& r = operators[(size_t) t].area;
        fmui::drawPanel (g, r, (carriers & (1 << t)) != 0 ? carrierOutline : panelOutline);

        // Shares the top strip with the right-aligned role label.
        const juce::Rectangle<int> labelArea (r.getX() + 12, r.getY() + 6, juce::jmax (r.getWidth() - 24, 0),
                                              juce::jmin (juce::jmax (r.getHeight() - 12, 0), 22));
        retro::drawPixelText (g, "OP" + juce::String (t + 1), labelArea, 3, BrakkaLookAndFeel::accent,
                              juce::Justification::centredLeft, true);
    }

    fmui::drawLogoAndTitle (g, logoArea, logoImage);
    fmui::drawFooter (g, getWidth(), getHeight(), tooltips.langSwitch.getBounds(), lookAndFeel.getMonoFont (13.0f));
}
