#include "AlgorithmSelector.h"

#include "PixelFont.h"
#include "RetroPalette.h"

#include <cmath>

namespace fmui
{

namespace
{

float max0 (float v) noexcept { return juce::jmax (0.0f, v); }

juce::Colour alphaOf (juce::Colour c, int alpha) noexcept { return c.withAlpha ((juce::uint8) alpha); }

} // namespace

AlgorithmSelector::AlgorithmSelector (juce::RangedAudioParameter& alg, const BrakkaLookAndFeel& lf)
    : lookAndFeel (lf),
      binding (alg, [this] (float value) { parameterChanged (value); })
{
    binding.sendInitialUpdate();
}

void AlgorithmSelector::parameterChanged (float plainValue)
{
    // A non-number can only come from a broken host; show algorithm 1 rather than guess.
    const auto v = std::isfinite (plainValue) ? juce::jlimit (-1.0f, 8.0f, plainValue) : 0.0f;

    // Halves round away from zero, so 2.5 shows algorithm 4 whatever the rounding mode.
    selected = juce::jlimit (0, 7, (int) std::lround (v));
    repaint();
}

juce::Rectangle<float> AlgorithmSelector::getCellBounds (int i) const noexcept
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    return { (float) (i % 4) * w * 0.25f, (float) (i / 4) * h * 0.5f, w * 0.25f, h * 0.5f };
}

void AlgorithmSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;

    for (int i = 0; i < 8; ++i)
    {
        const auto cell = getCellBounds (i);

        if (p.x >= cell.getX() && p.y >= cell.getY() && p.x < cell.getRight() && p.y < cell.getBottom())
        {
            // One gesture per click; the binding does nothing when the value is already set,
            // so a click on the current algorithm leaves no empty step in the host's undo list.
            binding.setValueAsCompleteGesture ((float) i);
            return;
        }
    }
}

AlgorithmSelector::CellGeometry AlgorithmSelector::cellGeometry (int i, float width, float height) noexcept
{
    const auto cw = width * 0.25f;
    const auto ch = height * 0.5f;
    const auto x = (float) (i % 4) * cw + 3.0f;
    const auto y = (float) (i / 4) * ch + 3.0f;
    const auto w = max0 (cw - 6.0f);
    const auto h = max0 (ch - 6.0f);

    CellGeometry geometry {};
    geometry.inset = { x, y, w, h };
    geometry.stripHeight = juce::jmin (h, 15.0f);

    const auto diagramHeight = h - geometry.stripHeight;
    const auto s = juce::jmin (diagramHeight / 2.6f, w / 5.2f);
    const auto colStep = (w - s) / 3.0f;
    const auto rowStep = diagramHeight - 1.4f * s;
    geometry.boxSize = s;

    const auto& diagram = algorithmDiagrams[(size_t) juce::jlimit (0, 7, i)];

    for (size_t k = 0; k < 4; ++k)
    {
        const auto& position = diagram.position[k];
        // The 0.92 pulls the last column in a little so box 4 keeps clear of the cell's edge.
        geometry.boxTopLeft[k] = { x + 0.1f * s + colStep * position.x * 0.92f,
                                   y + 0.25f * s + rowStep * position.y };
    }

    return geometry;
}

void AlgorithmSelector::paint (juce::Graphics& g)
{
    paintAt (g, juce::Time::getMillisecondCounter());
}

void AlgorithmSelector::paintAt (juce::Graphics& g, juce::uint32 milliseconds)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto showMarker = isMarkerVisible (milliseconds);

    for (int i = 0; i < 8; ++i)
    {
        const auto geometry = cellGeometry (i, width, height);
        const auto cell = geometry.inset;
        const auto sel = i == selected;

        g.setColour (sel ? alphaOf (BrakkaLookAndFeel::accent, 0x24) : BrakkaLookAndFeel::trackColour);
        g.fillRoundedRectangle (cell, 5.0f);

        if (sel)
        {
            g.setColour (BrakkaLookAndFeel::accent);
            g.drawRoundedRectangle (cell, 5.0f, 1.6f);
        }
        else
        {
            g.setColour (alphaOf (BrakkaLookAndFeel::outlineColour, 0x59));
            g.drawRoundedRectangle (cell, 5.0f, 1.0f);
        }

        // The algorithm number sits in a strip along the bottom of the cell.
        const auto th = geometry.stripHeight;
        const auto strip = juce::Rectangle<float> (cell.getX(), cell.getBottom() - th, cell.getWidth(), th).toNearestInt();
        retro::drawPixelText (g, juce::String (i + 1), strip, 2,
                              sel ? retro::retroWhite : retro::retroColour (116, 116, 172),
                              juce::Justification::centred, true);

        if (sel && showMarker)
        {
            const auto markerX = strip.getX() + strip.getWidth() / 2 - 26;
            const juce::Rectangle<int> markerArea (markerX, strip.getY(),
                                                   juce::jmax (strip.getRight() - markerX, 0), strip.getHeight());
            retro::drawPixelText (g, ">", markerArea, 2, retro::retroColour (255, 206, 52),
                                  juce::Justification::centredLeft, true);
        }

        const auto& diagram = algorithmDiagrams[(size_t) i];
        const auto s = geometry.boxSize;
        const auto centreOf = [&geometry, s] (int k)
        {
            return geometry.boxTopLeft[(size_t) k] + juce::Point<float> (s * 0.5f, s * 0.5f);
        };

        // Links run from centre to centre but stop at the box edges: the heard operators' boxes
        // are translucent, and a line showing through them would cross the operator number.
        if (diagram.numLinks > 0)
        {
            juce::Graphics::ScopedSaveState saved (g);

            juce::Path outsideBoxes;
            outsideBoxes.addRectangle (cell);

            for (const auto& topLeft : geometry.boxTopLeft)
                outsideBoxes.addRoundedRectangle (topLeft.x, topLeft.y, s, s, 2.5f);

            outsideBoxes.setUsingNonZeroWinding (false);
            g.reduceClipRegion (outsideBoxes);

            g.setColour (alphaOf (BrakkaLookAndFeel::outlineColour, 0xCC));

            for (int l = 0; l < diagram.numLinks; ++l)
            {
                const auto& link = diagram.links[(size_t) l];
                g.drawLine ({ centreOf (link.from), centreOf (link.to) }, 1.3f);
            }
        }

        // Operator 1 feeds back on itself in every algorithm: a loop out of its right side,
        // over the top and back down into the box.
        const auto b1 = geometry.boxTopLeft[0];
        juce::Path loop;
        loop.startNewSubPath (b1.x + s, b1.y + 0.3f * s);
        loop.lineTo (b1.x + 1.25f * s, b1.y + 0.3f * s);
        loop.lineTo (b1.x + 1.25f * s, b1.y - 0.18f * s);
        loop.lineTo (b1.x + 0.5f * s, b1.y - 0.18f * s);
        loop.lineTo (b1.x + 0.5f * s, b1.y);
        g.setColour (alphaOf (BrakkaLookAndFeel::accentHot, 0xCC));
        g.strokePath (loop, juce::PathStrokeType (1.0f));

        // A widget squeezed to nothing has no room for boxes (and a font needs a height).
        if (! (s > 0.0f))
            continue;

        g.setFont (lookAndFeel.getMonoFont (0.95f * s));

        for (size_t k = 0; k < 4; ++k)
        {
            const juce::Rectangle<float> box (geometry.boxTopLeft[k].x, geometry.boxTopLeft[k].y, s, s);
            const auto carrier = diagram.carrier[k];

            if (carrier)
                g.setColour (alphaOf (BrakkaLookAndFeel::recColour, sel ? 217 : 115));
            else
                g.setColour (BrakkaLookAndFeel::controlColour.brighter (0.2f));

            g.fillRoundedRectangle (box, 2.5f);

            g.setColour (carrier ? BrakkaLookAndFeel::recColour : BrakkaLookAndFeel::outlineColour);
            g.drawRoundedRectangle (box, 2.5f, 1.0f);

            g.setColour (BrakkaLookAndFeel::textColour);
            g.drawText (juce::String ((int) k + 1), box, juce::Justification::centred, true);
        }
    }
}

} // namespace fmui
