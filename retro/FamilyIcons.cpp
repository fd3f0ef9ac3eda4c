/*
 * Draws eight small vector pictures, converts them to hard-edged palette pixels and paints them at
 * whole-number scales. drawFamilyIcon looks in a process-wide cache and on a miss calls
 * makeFamilyIcon, which chains drawFamilyIconArt and pixelateIcon. The picture functions work in
 * one 48 x 48 coordinate space and are chosen by their position in familyArt. Within a picture,
 * later shapes cover earlier ones, so the calls run from back to front and cannot be reordered
 * freely. The cache is filled without a lock, so drawFamilyIcon has to be called from one thread.
 */
#include "FamilyIcons.h"

#include "RetroPalette.h"

#include <cmath>

namespace retro
{

namespace
{

using juce::Colour;
using juce::Graphics;
using juce::Path;

// The value is read as alpha, red, green, blue from the top byte down: 0xB2FFCE90 has alpha 178 of
// 255, about 70 % opaque.
Colour argb (juce::uint32 value) { return Colour (value); }

// The gradient stays the current fill until the next setColour or gradient call, so one call can
// serve several shapes. Its points are absolute picture coordinates, not relative to the shape
// being filled.
void linear (Graphics& g, Colour from, float x1, float y1, Colour to, float x2, float y2)
{
    g.setGradientFill (juce::ColourGradient (from, x1, y1, to, x2, y2, false));
}

// A gradient that runs across x only (vertical bands), as on necks and pistons.
void acrossX (Graphics& g, Colour from, float x1, Colour to, float x2)
{
    linear (g, from, x1, 0.0f, to, x2, 0.0f);
}

// A gradient that runs down y only (horizontal bands).
void downY (Graphics& g, Colour from, float y1, Colour to, float y2)
{
    linear (g, from, 0.0f, y1, to, 0.0f, y2);
}

// Joins the points in the order given. That order also sets the direction of the outline, which
// matters when the result is merged into a path with other shapes.
Path polygon (std::initializer_list<juce::Point<float>> points)
{
    Path p;
    auto first = true;

    for (auto point : points)
    {
        if (first)
            p.startNewSubPath (point);
        else
            p.lineTo (point);

        first = false;
    }

    p.closeSubPath();
    return p;
}

//==============================================================================
// 0: basses, an electric bass guitar lying diagonally.
void drawBass (Graphics& g)
{
    // Turns everything that follows by about 35 degrees anticlockwise around the centre. The parts
    // are laid out upright and may start above the picture: the top of the head at (24, -7) lands
    // near (6, -1). The transform is not undone here, because drawFamilyIconArt gives this drawing
    // a Graphics of its own.
    g.addTransform (juce::AffineTransform::rotation (-0.62f, 24.0f, 24.0f));

    acrossX (g, argb (0xFFCE9057), 22.0f, argb (0xFF743400), 27.0f);
    g.fillRect (juce::Rectangle<float> (22.0f, 0.0f, 4.0f, 28.0f));
    g.setColour (argb (0xB2FFCE90));
    g.fillRect (juce::Rectangle<float> (22.0f, 0.0f, 0.8f, 28.0f));

    linear (g, argb (0xFF573434), 19.0f, -7.0f, argb (0xFF340000), 19.0f, 1.0f);
    g.fillRoundedRectangle (19.5f, -7.0f, 9.0f, 8.0f, 2.0f);
    g.setColour (argb (0xFFE6E6FF));

    // Two rows of pegs mirrored about x = 24: the left ones span 16.8 to 19.8, the right ones 28.2
    // to 31.2.
    for (auto y : { -6.0f, -2.5f })
    {
        g.fillEllipse (16.8f, y, 3.0f, 3.0f);
        g.fillEllipse (28.2f, y, 3.0f, 3.0f);
    }

    // The three ellipses overlap and are filled in one call, so a single gradient runs over the
    // whole body without seams.
    Path body;
    body.addEllipse (11.0f, 25.0f, 26.0f, 20.0f);
    body.addEllipse (10.0f, 19.0f, 9.0f, 12.0f);
    body.addEllipse (28.0f, 17.0f, 8.0f, 13.0f);
    linear (g, argb (0xFFFF7457), 12.0f, 18.0f, argb (0xFF740000), 36.0f, 46.0f);
    g.fillPath (body);
    g.setColour (argb (0x8CFFCEAC));
    g.fillEllipse (14.0f, 27.0f, 6.0f, 10.0f);

    linear (g, juce::Colours::white, 16.0f, 28.0f, argb (0xFFACACCE), 30.0f, 40.0f);
    g.fillEllipse (16.5f, 29.0f, 13.0f, 10.0f);

    g.setColour (argb (0xFF14141E));
    g.fillRoundedRectangle (19.5f, 30.5f, 9.0f, 2.4f, 1.0f);
    g.fillRoundedRectangle (19.5f, 35.0f, 9.0f, 2.4f, 1.0f);
    g.setColour (argb (0xFFCECEE6));
    g.fillRect (juce::Rectangle<float> (19.5f, 40.0f, 9.0f, 2.0f));

    // The strings come last so that they cross the neck, pickups and bridge. They start at x =
    // 22.6, 23.5, 24.4 and 25.3, and the last ends at 25.8, just inside the neck's right edge at
    // 26.
    g.setColour (argb (0xCCFFFFE6));

    for (int i = 0; i < 4; ++i)
        g.fillRect (juce::Rectangle<float> (22.6f + 0.9f * (float) i, -1.0f, 0.5f, 42.0f));
}

// 1: keyboards, a synthesizer with a display, two lamps, knobs and a keyboard.
void drawKeyboard (Graphics& g)
{
    downY (g, argb (0xFF9090AC), 13.0f, argb (0xFF282846), 40.0f);
    g.fillRoundedRectangle (2.0f, 13.0f, 44.0f, 26.0f, 3.0f);

    g.setColour (argb (0xFF141428));
    g.fillRect (juce::Rectangle<float> (5.0f, 16.0f, 38.0f, 6.0f));
    g.setColour (argb (0xFFFF3434));
    g.fillEllipse (7.0f, 17.5f, 3.0f, 3.0f);
    g.setColour (argb (0xFF34FF74));
    g.fillEllipse (11.0f, 17.5f, 3.0f, 3.0f);

    // A new gradient is set for each knob because its coordinates must move along with x. The
    // fifth knob starts at 37.8 and ends at 41.8, inside the dark strip that ends at 43.
    for (int i = 0; i < 5; ++i)
    {
        const auto x = 17.0f + 5.2f * (float) i;
        linear (g, argb (0xFFE6E6FF), x, 17.0f, argb (0xFF575774), x + 4.0f, 21.0f);
        g.fillEllipse (x, 17.0f, 4.0f, 4.0f);
    }

    // Seven white keys on whole pixels so that the dark gaps between them survive pixelation.
    downY (g, juce::Colours::white, 24.0f, argb (0xFFACACCE), 37.0f);

    for (int i = 0; i < 7; ++i)
        g.fillRect (juce::Rectangle<float> (6.0f + 5.0f * (float) i, 24.0f, 4.0f, 13.0f));

    // Index 2 is left out below to give a group of two and a group of three. Key i covers the gap
    // to the right of white key i: for i = 0 it spans 8.5 to 11.5 over the gap from 10 to 11.
    downY (g, argb (0xFF46465A), 24.0f, juce::Colours::black, 31.0f);

    for (int i : { 0, 1, 3, 4, 5 })
        g.fillRect (juce::Rectangle<float> (8.5f + 5.0f * (float) i, 24.0f, 3.0f, 7.5f));

    // Shading along the white keys' left edges where no black key sits between them.
    g.setColour (argb (0xCCACACCE));

    for (int i : { 2, 6 })
        g.fillRect (juce::Rectangle<float> (6.0f + 5.0f * (float) i, 24.5f, 0.6f, 6.0f));
}

// 2: brass and winds, a horn with three valves, a flared bell and a mouthpiece.
void drawHorn (Graphics& g)
{
    // The tube loop goes down first, so the pipe, bell and valves drawn later cover parts of it.
    g.setColour (argb (0xFFCE9000));
    g.drawRoundedRectangle (10.0f, 23.0f, 20.0f, 10.0f, 4.0f, 2.6f);

    const auto brassLight = argb (0xFFFFF090);
    const auto brassDark = argb (0xFFAC7400);

    downY (g, brassLight, 20.0f, brassDark, 25.0f);
    g.fillRect (juce::Rectangle<float> (6.0f, 20.0f, 25.0f, 4.0f));
    g.fillRect (juce::Rectangle<float> (1.0f, 20.5f, 6.0f, 3.0f));
    g.fillEllipse (0.0f, 19.5f, 3.0f, 5.0f);

    // The outline is mirrored about y = 22. It opens from 5 units high at x = 29, tucked under the
    // end of the pipe at x = 31, to 29 units high at x = 45.5.
    Path bell;
    bell.startNewSubPath (29.0f, 19.5f);
    bell.cubicTo (38.0f, 19.5f, 43.0f, 16.0f, 45.5f, 7.5f);
    bell.lineTo (45.5f, 36.5f);
    bell.cubicTo (43.0f, 28.0f, 38.0f, 24.5f, 29.0f, 24.5f);
    bell.closeSubPath();
    linear (g, brassLight, 30.0f, 10.0f, brassDark, 40.0f, 34.0f);
    g.fillPath (bell);

    // This narrow ellipse has the same top and height as the bell's open end and is centred on x =
    // 45.5, so it turns the straight edge into a round rim.
    linear (g, argb (0xFFFFFFCE), 44.0f, 8.0f, argb (0xFFCE9000), 47.0f, 36.0f);
    g.fillEllipse (43.5f, 7.5f, 4.0f, 29.0f);

    for (auto x : { 13.0f, 18.5f, 24.0f })
    {
        acrossX (g, brassLight, x, brassDark, x + 3.0f);
        g.fillRect (juce::Rectangle<float> (x, 11.0f, 3.0f, 20.0f));

        // The cap reaches 0.8 units past the left of the casing and 1 past the right, and is drawn
        // after it to cover its top end.
        linear (g, juce::Colours::white, x - 1.0f, 9.0f, argb (0xFF747490), x + 4.0f, 12.0f);
        g.fillRoundedRectangle (x - 0.8f, 9.0f, 4.8f, 3.2f, 1.2f);
    }

    g.setColour (argb (0xB2FFFFE6));
    g.fillRect (juce::Rectangle<float> (6.0f, 20.6f, 24.0f, 0.8f));
}

// 3: strings and pads, a violin.
void drawViolin (Graphics& g)
{
    // The ellipses overlap only between y = 24 and 27, which leaves the narrow waist between the
    // upper and lower halves.
    Path body;
    body.addEllipse (14.0f, 12.0f, 20.0f, 15.0f);
    body.addEllipse (11.0f, 24.0f, 26.0f, 21.0f);
    linear (g, argb (0xFFE69034), 12.0f, 12.0f, argb (0xFF571E00), 36.0f, 46.0f);
    g.fillPath (body);

    g.setColour (argb (0x73FFE6AC));
    g.fillEllipse (15.0f, 14.0f, 5.0f, 9.0f);
    g.fillEllipse (13.5f, 27.0f, 5.0f, 12.0f);

    g.setColour (argb (0xFF280A00));
    g.drawLine (17.5f, 27.0f, 18.5f, 35.0f, 1.2f);
    g.drawLine (30.5f, 27.0f, 29.5f, 35.0f, 1.2f);

    // One gradient serves both the fingerboard and the tailpiece, since both sit around x = 22 to
    // 26.
    acrossX (g, argb (0xFF46465A), 22.0f, juce::Colours::black, 26.0f);
    g.fillRect (juce::Rectangle<float> (22.0f, 3.0f, 4.0f, 28.0f));
    g.fillRoundedRectangle (21.0f, 37.0f, 6.0f, 7.0f, 2.0f);

    g.setColour (argb (0xFFFFE6AC));
    g.fillRect (juce::Rectangle<float> (18.5f, 33.5f, 11.0f, 1.8f));

    linear (g, argb (0xFFCE7434), 21.0f, 0.0f, argb (0xFF571E00), 27.0f, 6.0f);
    g.fillEllipse (21.0f, -1.0f, 6.0f, 6.0f);

    g.setColour (argb (0xD9E6E6FF));

    for (int i = 0; i < 4; ++i)
        g.fillRect (juce::Rectangle<float> (22.5f + 0.9f * (float) i, 3.0f, 0.35f, 35.0f));
}

// 4: leads, a pair of beamed notes.
void drawNotes (Graphics& g)
{
    Path notes;

    for (auto head : { juce::Rectangle<float> (5.0f, 30.0f, 14.0f, 10.0f),
                       juce::Rectangle<float> (26.0f, 26.0f, 14.0f, 10.0f) })
    {
        // The tilt is applied to a separate path for each head. Applied to notes itself, it would
        // turn the heads already added a second time.
        Path ellipse;
        ellipse.addEllipse (head);
        ellipse.applyTransform (juce::AffineTransform::rotation (-0.4f, head.getCentreX(), head.getCentreY()));
        notes.addPath (ellipse);
    }

    // Stems rise from the right side of each head into one slanted beam; all sub-paths run
    // clockwise so that the overlaps fill as one shape.
    notes.addRectangle (16.2f, 12.0f, 2.6f, 23.0f);
    // Each stem ends at the centre height of its head, y = 35 and 31, and starts below the beam's
    // upper edge, so neither joint shows a gap.
    notes.addRectangle (37.2f, 7.0f, 2.6f, 24.0f);
    // Listing these corners the other way round would cancel the winding where the beam crosses
    // the stems and cut holes there.
    notes.addPath (polygon ({ { 16.2f, 11.0f }, { 39.8f, 5.0f }, { 39.8f, 11.0f }, { 16.2f, 17.0f } }));

    linear (g, argb (0xFFACFFFF), 6.0f, 4.0f, argb (0xFF0057AC), 40.0f, 44.0f);
    g.fillPath (notes);

    g.setColour (argb (0xB2FFFFFF));
    g.fillEllipse (8.0f, 31.5f, 4.0f, 2.5f);
    g.fillEllipse (29.0f, 27.5f, 4.0f, 2.5f);
    g.fillRect (juce::Rectangle<float> (16.6f, 15.0f, 0.8f, 16.0f));
}

// 5: bells, a hand bell with a lip, a clapper and a bow on top.
void drawBell (Graphics& g)
{
    // The curves are mirrored about x = 24, as in 34.5 against 13.5 and 43 against 5. The flat
    // lower edge at y = 40 is hidden afterwards by the lip ellipse.
    Path body;
    body.startNewSubPath (24.0f, 9.5f);
    body.cubicTo (31.0f, 9.5f, 34.0f, 14.0f, 34.5f, 21.0f);
    body.cubicTo (35.0f, 29.0f, 37.0f, 35.0f, 43.0f, 40.0f);
    body.lineTo (5.0f, 40.0f);
    body.cubicTo (11.0f, 35.0f, 13.0f, 29.0f, 13.5f, 21.0f);
    body.cubicTo (14.0f, 14.0f, 17.0f, 9.5f, 24.0f, 9.5f);
    body.closeSubPath();
    linear (g, argb (0xFFFFF0AC), 10.0f, 8.0f, argb (0xFF905700), 40.0f, 40.0f);
    g.fillPath (body);

    Path shine;
    shine.startNewSubPath (18.0f, 12.0f);
    shine.cubicTo (16.5f, 16.0f, 16.5f, 24.0f, 15.5f, 30.0f);
    g.setColour (argb (0xA6FFFFFF));
    g.strokePath (shine, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    downY (g, argb (0xFFCE9000), 36.0f, argb (0xFF743400), 41.0f);
    g.fillEllipse (5.0f, 35.5f, 38.0f, 5.0f);

    g.setColour (argb (0xFF341E00));
    g.fillEllipse (21.0f, 38.5f, 6.0f, 6.0f);

    // The bow: two loops and a knot, all running clockwise so the overlaps fill as one shape.
    Path bow;
    // The left loop runs from y = 7 round to y = 6 and the right loop from 6 round to 7. Starting
    // the right one at 7 would reverse its direction and break the shared fill under the knot.
    bow.startNewSubPath (24.0f, 7.0f);
    bow.cubicTo (20.0f, 10.0f, 14.0f, 10.5f, 14.0f, 5.5f);
    bow.cubicTo (14.0f, 0.5f, 20.0f, 1.5f, 24.0f, 6.0f);
    bow.closeSubPath();
    bow.startNewSubPath (24.0f, 6.0f);
    bow.cubicTo (28.0f, 1.5f, 34.0f, 0.5f, 34.0f, 5.5f);
    bow.cubicTo (34.0f, 10.5f, 28.0f, 10.0f, 24.0f, 7.0f);
    bow.closeSubPath();
    bow.addEllipse (22.0f, 4.0f, 4.0f, 4.0f);
    linear (g, argb (0xFFFF5757), 14.0f, 2.0f, argb (0xFF900000), 34.0f, 9.0f);
    g.fillPath (bow);
}

// 6: drums, a snare drum with two crossed sticks.
void drawDrum (Graphics& g)
{
    g.setColour (argb (0xFFCE9057));
    // The sticks are painted before the drum because their lower ends at y = 17 are meant to
    // disappear under the head, which is painted last.
    g.drawLine (12.0f, 1.0f, 30.0f, 17.0f, 2.6f);
    g.drawLine (36.0f, 1.0f, 18.0f, 17.0f, 2.6f);
    g.setColour (argb (0xFFFFE6AC));
    g.fillEllipse (10.5f, 0.0f, 3.0f, 3.0f);
    g.fillEllipse (34.5f, 0.0f, 3.0f, 3.0f);

    // Built directly because linear() takes only two colours. The stops are fractions of the
    // 38-unit width: 0.35 falls at x = 18.3 and 0.5 at x = 24, so the highlight sits left of and
    // at the middle.
    juce::ColourGradient shell (argb (0xFF740000), 5.0f, 0.0f, argb (0xFF740000), 43.0f, 0.0f, false);
    shell.addColour (0.35, argb (0xFFFF5757));
    shell.addColour (0.5, argb (0xFFFFACAC));
    g.setGradientFill (shell);
    g.fillRect (juce::Rectangle<float> (5.0f, 22.0f, 38.0f, 15.0f));
    // The ellipse is centred on the rectangle's lower edge at y = 37, which rounds the bottom of
    // the shell with the same gradient.
    g.fillEllipse (5.0f, 31.0f, 38.0f, 12.0f);

    // Gives five rods at x = 8, 16, 24, 32 and 40; the last ends at 42.4, inside the shell's edge
    // at 43.
    for (int r = 0; r <= 32; r += 8)
    {
        const auto x = (float) r + 8.0f;
        acrossX (g, juce::Colours::white, x, argb (0xFF747490), x + 2.5f);
        g.fillRect (juce::Rectangle<float> (x, 24.0f, 2.4f, 13.0f));
    }

    g.setColour (argb (0xFFCECEE6));
    g.drawEllipse (5.0f, 31.0f, 38.0f, 12.0f, 1.8f);

    downY (g, juce::Colours::white, 15.0f, argb (0xFFACACCE), 28.0f);
    g.fillEllipse (5.0f, 16.0f, 38.0f, 12.0f);
    g.setColour (argb (0xFFE6E6FF));
    g.drawEllipse (5.0f, 16.0f, 38.0f, 12.0f, 2.0f);
}

// 7: effects, a lightning bolt with four sparkles.
void drawBolt (Graphics& g)
{
    const auto bolt = polygon ({ { 30.0f, 1.0f }, { 11.0f, 26.0f }, { 22.0f, 26.0f }, { 15.0f, 47.0f },
                                 { 39.0f, 17.0f }, { 27.0f, 17.0f }, { 35.0f, 1.0f } });
    linear (g, argb (0xFFFFFFCE), 14.0f, 2.0f, argb (0xFFFF7400), 34.0f, 46.0f);
    g.fillPath (bolt);

    g.setColour (argb (0xCCFFFFFF));
    g.drawLine (29.0f, 3.0f, 15.0f, 24.0f, 1.2f);

    struct Sparkle { float cx, cy, r; };
    g.setColour (juce::Colours::white);

    for (auto s : { Sparkle { 7.0f, 9.0f, 5.0f }, Sparkle { 41.0f, 33.0f, 4.0f },
                    Sparkle { 41.0f, 7.0f, 3.0f }, Sparkle { 8.0f, 38.0f, 3.0f } })
    {
        // The eight corners alternate between tips at distance r and notches moved by q on both
        // axes. For r = 5, q is 1.25; a larger share of r would make the star fatter.
        const auto q = s.r / 4.0f;
        g.fillPath (polygon ({ { s.cx, s.cy - s.r }, { s.cx + q, s.cy - q }, { s.cx + s.r, s.cy },
                               { s.cx + q, s.cy + q }, { s.cx, s.cy + s.r }, { s.cx - q, s.cy + q },
                               { s.cx - s.r, s.cy }, { s.cx - q, s.cy - q } }));
    }
}

using ArtFunction = void (*) (Graphics&);
// The order is the public family index, and the last entry is also the fallback for unknown
// indexes. The count of 8 is repeated in iconCache and in the limits used by drawFamilyIconArt and
// drawFamilyIcon, so a new picture means changing all of them.
constexpr std::array<ArtFunction, 8> familyArt { drawBass, drawKeyboard, drawHorn, drawViolin,
                                                 drawNotes, drawBell, drawDrum, drawBolt };

// The image starts cleared. pixelateIcon depends on that, because it skips faint pixels and
// expects them to stay transparent.
juce::Image blankIcon()
{
    // Software pixels: the conversion reads and writes them one by one, and the cache may outlive
    // any native graphics context.
    return juce::Image (juce::Image::ARGB, familyIconSize, familyIconSize, true, juce::SoftwareImageType());
}

// The darkened, console-snapped colour of an outline pixel next to a solid neighbour.
Colour outlineColourFor (Colour neighbour)
{
    // Keeps 5/16 of each channel and drops the fraction, so 255 becomes 79 and 200 becomes 62.
    const auto darken = [] (juce::uint8 v) { return (juce::uint8) ((float) v * 0.3125f); };
    const Colour dark (darken (neighbour.getRed()), darken (neighbour.getGreen()), darken (neighbour.getBlue()),
                       neighbour.getAlpha());

    // Scaling the brightness in HSV darkens further without shifting hue or saturation. A full
    // channel of 255, already down to 79, ends near 47 before the snap to console colours.
    const auto shaded = Colour::fromHSV (dark.getHue(), dark.getSaturation(),
                                         juce::jmin (1.0f, dark.getBrightness() * 0.6f), neighbour.getFloatAlpha());
    return quantiseColour (shaded);
}

std::array<juce::Image, 8>& iconCache()
{
    // Created on the first call. The slots start as invalid images, which is how drawFamilyIcon
    // recognises one that has yet to be made.
    static std::array<juce::Image, 8> cache;
    return cache;
}

} // namespace

juce::Image drawFamilyIconArt (int index)
{
    auto art = blankIcon();
    Graphics g (art);
    // Everything outside 0 to 6 takes entry 7, negative values included, so the table is never
    // read out of bounds.
    familyArt[(size_t) (index >= 0 && index <= 6 ? index : 7)] (g);
    return art;
}

// Works in two passes: the first snaps the solid pixels and records them in mask, the second gives
// the empty pixels beside them an outline. The second needs the finished mask, since it also looks
// right and down.
juce::Image pixelateIcon (const juce::Image& source)
{
    constexpr auto size = familyIconSize;
    auto output = blankIcon();
    std::array<juce::uint8, size * size> mask {};

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const auto c = source.getPixelAt (x, y);
            const auto a = (int) c.getAlpha();

            // The limit itself is dropped: alpha 109 stays transparent and 110 becomes solid. This
            // also keeps zero alpha away from the division below.
            if (a <= iconSolidAlpha)
                continue;

            // The colour read back is already straight; dividing by the coverage once more
            // brightens the anti-aliased rim, which keeps edges from turning muddy when snapped.
            const auto threshold = iconDitherThresholds[(size_t) ((x & 1) + 2 * (y & 1))];
            // With alpha 128, a channel of 80 becomes 159, while 200 would become 398 and is held
            // at 255. The threshold depends on the pixel's place in a 2 x 2 tile, so flat areas
            // between two console levels turn into a pattern.
            const auto snap = [a, threshold] (juce::uint8 v)
            {
                const auto u = juce::jlimit (0, 255, (int) std::lround ((double) v / ((double) a / 255.0)));
                return (juce::uint8) ditherLevel (u, threshold);
            };

            // The three-channel colour is fully opaque, so a half-covered rim pixel becomes as
            // solid as the inside.
            output.setPixelAt (x, y, Colour (snap (c.getRed()), snap (c.getGreen()), snap (c.getBlue())));
            mask[(size_t) (y * size + x)] = 1;
        }
    }

    // createCopy is needed because a plain juce::Image assignment would share the same pixels.
    auto result = output.createCopy();

    // Outlines are read from the solid pixels of output and written into result only, so an
    // outline pixel never grows an outline of its own.
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            if (mask[(size_t) (y * size + x)] != 0)
                continue;

            // The first solid neighbour decides the colour. A pixel with solid neighbours to the
            // right and below is shaded from the right one.
            for (auto d : iconOutlineNeighbours)
            {
                const auto nx = x + d.x;
                const auto ny = y + d.y;

                // The range tests must come before the mask lookup: for x = -1 in row 1 the index
                // would be 47, the last pixel of row 0. Art that touches the picture's border gets
                // no outline on that side.
                if (nx < 0 || ny < 0 || nx >= size || ny >= size || mask[(size_t) (ny * size + nx)] == 0)
                    continue;

                result.setPixelAt (x, y, outlineColourFor (output.getPixelAt (nx, ny)));
                break;
            }
        }
    }

    return result;
}

// Renders afresh on every call; only drawFamilyIcon keeps the result.
juce::Image makeFamilyIcon (int index)
{
    return pixelateIcon (drawFamilyIconArt (index));
}

void drawFamilyIcon (Graphics& g, int index, juce::Rectangle<int> area)
{
    // Clamping differs from makeFamilyIcon for negative values: -1 draws icon 0 here but icon 7
    // there.
    const auto i = (size_t) juce::jlimit (0, 7, index);
    // A reference, so that the assignment below fills the cache slot itself.
    auto& icon = iconCache()[i];

    if (! icon.isValid())
        icon = makeFamilyIcon ((int) i);

    // An area of 100 x 150 gives scale 2 and a 96-pixel icon, placed 2 pixels from the left and 27
    // from the top. Below 48 pixels the scale stays at 1 and the icon sticks out evenly: a width
    // of 40 gives an offset of -4.
    const auto s = juce::jmax (1, juce::jmin (area.getWidth(), area.getHeight()) / familyIconSize);
    const auto size = familyIconSize * s;
    const auto x = area.getX() + (area.getWidth() - size) / 2;
    const auto y = area.getY() + (area.getHeight() - size) / 2;

    Graphics::ScopedSaveState saved (g);
    // Low quality picks the nearest pixel instead of blending, which keeps the enlarged pixels
    // sharp.
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);

    // The final true in the next call uses the icon only as a mask filled with this colour, at
    // about 45 % opacity. The shadow's square may reach 2 * s pixels beyond the area.
    g.setColour (retroBlack.withAlpha ((juce::uint8) 0x73));
    g.drawImage (icon, x + 2 * s, y + 2 * s, size, size, 0, 0, familyIconSize, familyIconSize, true);

    // drawImage uses the opacity of the current colour, so without this the icon would be as faint
    // as its shadow.
    g.setOpacity (1.0f);
    g.drawImage (icon, x, y, size, size, 0, 0, familyIconSize, familyIconSize);
}

} // namespace retro
