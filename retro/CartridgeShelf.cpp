/*
 * Groups the factory presets into families and shows them as a shelf of cartridges, or one
 * family's cartridge beside a list of its sounds. The member openFamily decides which view is
 * live: negative for the shelf, otherwise the index of the open family. Painting and hit-testing
 * take their rectangles from the same bounds methods, so a layout change reaches both.
 * hitTestContent turns a point into an item number whose meaning depends on the view, and
 * contentClicked reads it back, either switching view or passing a program number to onSelect.
 */
#include "CartridgeShelf.h"

#include "FactoryPresets.h"
#include "FamilyIcons.h"
#include "PixelFont.h"
#include "RetroPalette.h"

#include <cmath>
#include <cstring>

namespace retro
{

namespace
{

constexpr int cartridgeTop = 58;
constexpr int cartridgeGap = 18;
constexpr double cartridgeAspect = 0.72; // width / height of a cartridge
constexpr int listTop = 66;
constexpr int rowPitch = 34;
constexpr int rowHeight = 30;
constexpr int maxRowWidth = 520;
constexpr int hoverLift = 4;
constexpr int hoverMargin = 12;
constexpr int hoverTickMs = 33;

// The label's light and dark ends and the side stripe are mixed from the family colour by these
// rules and deliberately not snapped, so the gradient between them stays smooth.
juce::uint8 brightenChannel (juce::uint8 c, double amount) noexcept
{
    // Divides the distance to white by 1 + amount, so 255 stays 255 and nothing overflows for
    // amounts of zero or more: 55 at 0.3 gives 255 - 200 / 1.3, cut to 101.
    return (juce::uint8) (255.0 - (255.0 - c) / (1.0 + amount));
}

juce::Colour brightened (juce::Colour c, double amount) noexcept
{
    return juce::Colour (brightenChannel (c.getRed(), amount), brightenChannel (c.getGreen(), amount),
                         brightenChannel (c.getBlue(), amount));
}

juce::Colour darkened (juce::Colour c, double amount) noexcept
{
    // Scales towards black and truncates: 200 at 0.7 gives 117. As with brightened, the result is
    // opaque whatever alpha came in.
    const auto channel = [amount] (juce::uint8 v) { return (juce::uint8) (v / (1.0 + amount)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()));
}

// An index without a program yields program 0, so a family with more names than programs can still
// be painted without reading past the array.
int programAt (const ShelfFamily& family, int i) noexcept
{
    return juce::isPositiveAndBelow (i, family.programs.size()) ? family.programs.getUnchecked (i) : 0;
}

const juce::String& backLinkText()
{
    static const juce::String text ("< VOLVER A LOS CARTUCHOS");
    return text;
}

} // namespace

//==============================================================================
juce::Array<ShelfFamily> makeShelfFamilies (const std::function<juce::String (int)>& programName)
{
    // A family is a run of neighbouring presets with the same name, so the table must keep each
    // family together: names A, A, B, A would give three cartridges. The table index doubles as
    // the program number.
    juce::Array<ShelfFamily> result;
    const char* previousFamily = nullptr;

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto& preset = factoryPresets[(size_t) i];

        // Families are told apart by their text, not by where the table keeps it.
        if (previousFamily == nullptr || std::strcmp (previousFamily, preset.familyName) != 0)
            result.add ({ juce::String::fromUTF8 (preset.familyName), {}, {} });

        previousFamily = preset.familyName;

        // Taken after the add above, which may move the array's storage. The first pass always
        // adds a family, so the index is valid.
        auto& family = result.getReference (result.size() - 1);
        family.programs.add (i);
        family.names.add (programName ? programName (i) : juce::String::fromUTF8 (preset.presetName));
    }

    return result;
}

// Returns the index of the space nearest the middle, or -1 if the name has none. "GUITAR AND BASS"
// has 15 characters and a middle of 7, so the space at 6 beats the one at 10.
int cartridgeNameSplitIndex (const juce::String& name)
{
    const auto half = name.length() / 2;
    int best = -1;
    int index = 0;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p, ++index)
    {
        // Strictly nearer only: walking forwards, the earlier of two equally near spaces stays.
        if (*p == ' ' && (best < 0 || std::abs (index - half) < std::abs (best - half)))
            best = index;
    }

    return best;
}

//==============================================================================
CartridgeShelf::CartridgeShelf (juce::Array<ShelfFamily> shelfFamilies, std::function<void (int)> selectProgram,
                                std::function<juce::uint32()> clock)
    : OverlayFrame ("CARTUCHOS", hoverTickMs),
      families (std::move (shelfFamilies)),
      onSelect (std::move (selectProgram)),
      millisecondClock (std::move (clock))
{
    // Calling an empty std::function throws, so a missing clock is replaced before drawCartridge
    // can use it.
    if (! millisecondClock)
        millisecondClock = [] { return juce::Time::getMillisecondCounter(); };
}

CartridgeShelf::~CartridgeShelf()
{
}

// An index out of range gives a shared empty family, so callers can loop over the result without
// checking; being static, it outlives the returned reference.
const ShelfFamily& CartridgeShelf::familyAt (int i) const noexcept
{
    static const ShelfFamily empty;
    return juce::isPositiveAndBelow (i, families.size()) ? families.getReference (i) : empty;
}

// Both sizes stop at zero when the window is smaller than its margins. The 84 px taken from the
// height are the 58 above the cartridges and 26 below.
int CartridgeShelf::contentWidth() const noexcept { return juce::jmax (0, getWidth() - 60); }
int CartridgeShelf::contentHeight() const noexcept { return juce::jmax (0, getHeight() - 84); }

// The left edge of the sound list, relative to the content area: the big cartridge's column
// plus a gap.
int CartridgeShelf::listLeft() const noexcept
{
    // A content width of 600 gives 192 + 20 = 212. The cap at w keeps the row width from going
    // negative.
    const auto w = contentWidth();
    return juce::jmin (w, w * 32 / 100 + 20);
}

juce::Rectangle<int> CartridgeShelf::getCartridgeBounds (int i) const
{
    const auto w = contentWidth();
    const auto h = contentHeight();

    if (openFamily < 0)
    {
        // Four columns, two rows, 18 px gaps; as tall as the height allows unless the width
        // limits it first, and centred in the content area.
        const auto e = juce::jmin ((int) (((w - 3 * cartridgeGap) / 4) / cartridgeAspect),
                                   (h - cartridgeGap) / 2);
        // For a 600 by 400 content area the width allows a height of 188 and the height 191, so
        // cartridges are 135 by 188. In a tiny window the sizes can turn negative; paintContent
        // skips those.
        const auto c = (int) (e * cartridgeAspect);
        const auto x = (i % 4) * (c + cartridgeGap) + (w - 4 * c - 3 * cartridgeGap) / 2 + contentLeft;
        const auto y = (h - (2 * e + cartridgeGap)) / 2 + (i / 4) * (e + cartridgeGap) + cartridgeTop;
        return { x, y, c, e };
    }

    // The other cartridges get an empty rectangle while a family is open, which is how
    // paintContent's loop leaves them out.
    if (i != openFamily)
        return {};

    // The open family's cartridge fills a column of about a third of the width.
    const auto p = juce::jmin (w, w * 32 / 100);
    const auto e = juce::jmin ((int) (p / cartridgeAspect), h);
    const auto c = (int) (e * cartridgeAspect);
    return { contentLeft + (p - c) / 2, cartridgeTop + (h - e) / 2, c, e };
}

juce::Rectangle<int> CartridgeShelf::getListRowBounds (int k) const
{
    // Row 0 is the link back to the shelf, so sound n sits in row n + 1: the first sound starts at
    // 66 + 34 = 100.
    const auto l = listLeft();
    return { l + contentLeft, listTop + rowPitch * k, juce::jmin (contentWidth() - l, maxRowWidth), rowHeight };
}

// Empty when no cartridge is hovered or a family is open, and refresh then repaints nothing. The
// 12 px margin covers the 4 px lift and the shadow, which reaches up to 6 px beyond the cartridge.
juce::Rectangle<int> CartridgeShelf::getHoverRepaintArea() const
{
    const auto hovered = getHoverItem();
    if (openFamily >= 0 || hovered < 0)
        return {};

    const auto r = getCartridgeBounds (hovered);
    return { r.getX() - hoverMargin, r.getY() - hoverMargin,
             juce::jmax (0, r.getWidth() + 2 * hoverMargin), juce::jmax (0, r.getHeight() + 2 * hoverMargin) };
}

//==============================================================================
int CartridgeShelf::hitTestContent (juce::Point<int> position) const
{
    const auto mx = position.x;
    const auto my = position.y;

    if (openFamily < 0)
    {
        auto item = hoverNothing;

        for (int i = 0; i < families.size(); ++i)
            if (getCartridgeBounds (i).contains (position))
                item = i;

        return item;
    }

    // All rows share their left edge and width, so row 0 serves for the horizontal test of each.
    const auto row = getListRowBounds (0);
    const auto insideColumn = row.getX() <= mx && mx < row.getRight();
    auto item = hoverNothing;

    if (insideColumn && listTop <= my && my < listTop + rowHeight)
        item = hoverBackLink;

    const auto& family = familyAt (openFamily);

    for (int i = 0; i < family.programs.size(); ++i)
    {
        // Must match getListRowBounds (i + 1). The ends are half-open and rows are 30 px high on a
        // 34 px pitch, so the 4 px between two rows hit nothing.
        const auto top = listTop + rowPitch * (i + 1);

        if (insideColumn && top <= my && my < top + rowHeight)
            item = soundRowBase + i;
    }

    return item;
}

void CartridgeShelf::mouseMove (const juce::MouseEvent& e)
{
    // The base goes first so that the hand set below is not replaced by a cursor the base chooses.
    OverlayFrame::mouseMove (e);

    // The big cartridge of the family view leads back to the shelf: a hand over it too.
    if (getHoverItem() == hoverNothing && openFamily >= 0 && getCartridgeBounds (openFamily).contains (e.getPosition()))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void CartridgeShelf::mouseDown (const juce::MouseEvent& e)
{
    // The big cartridge works as a second way back, as the eye goes to it first.
    if (openFamily >= 0 && hitTestItem (e.getPosition()) == hoverNothing && getCartridgeBounds (openFamily).contains (e.getPosition()))
    {
        // Has to run before the view changes, because mouseMove looks at the big cartridge only
        // while a family is open.
        mouseMove (e);
        openFamilyView (-1);
        return;
    }

    OverlayFrame::mouseDown (e);
}

// On the shelf an item is a family index; in a family it is the back link or soundRowBase plus a
// position in the list. These numbers must stay in step with hitTestContent.
void CartridgeShelf::contentClicked (int item, const juce::MouseEvent&)
{
    if (openFamily < 0)
    {
        if (item >= 0)
            openFamilyView (item);
        return;
    }

    if (item == hoverBackLink)
    {
        openFamilyView (-1);
        return;
    }

    if (item >= soundRowBase)
    {
        // Clicking the current sound again reloads it, undoing any tweaks made since.
        const auto program = programAt (familyAt (openFamily), item - soundRowBase);
        // Recorded here as well as reported, since paintContent marks the row whose program equals
        // currentProgram.
        currentProgram = program;

        if (onSelect)
            onSelect (program);

        repaint();
    }
}

void CartridgeShelf::escapePressed()
{
    // Escape goes back one level at a time: from a family to the shelf, and from the shelf out.
    if (openFamily < 0)
    {
        close();
        return;
    }

    // The hover stays as it was until the mouse next moves.
    openFamily = -1;
    setTitle ("CARTUCHOS");
    repaint();
}

// A negative family returns to the shelf. The hover is cleared because the same item number means
// something else in the other view.
void CartridgeShelf::openFamilyView (int family)
{
    openFamily = family;
    setHoverItem (hoverNothing);
    setTitle (family >= 0 ? toPixelCase (familyAt (family).name) : juce::String ("CARTUCHOS"));
    repaint();
}

void CartridgeShelf::refresh()
{
    // The bobbing icon is the only animation; the frame ticks only while the shelf is visible.
    const auto area = getHoverRepaintArea();

    if (! area.isEmpty())
        repaint (area);
}

//==============================================================================
void CartridgeShelf::paintContent (juce::Graphics& g)
{
    const auto inFamilyView = openFamily >= 0;
    const auto hoverItem = getHoverItem();

    for (int i = 0; i < families.size(); ++i)
    {
        const auto r = getCartridgeBounds (i);

        if (r.getWidth() > 0 && r.getHeight() > 0)
            drawCartridge (g, i, r, ! inFamilyView && hoverItem == i);
    }

    if (inFamilyView)
    {
        const auto left = listLeft() + contentLeft;
        const auto linkColour = hoverItem == hoverBackLink ? highlightYellow() : mutedLavender();
        const auto shadowAlpha = juce::jlimit (0, 255, juce::roundToInt (linkColour.getAlpha() * 0.8));
        // The shadow goes first, one step right and down at 80 % of the link's alpha (255 gives
        // 204), so the link itself covers it.
        drawPixelGlyphs (g, backLinkText(), { left, 74 }, { 1, 1 }, 2, retroBlack.withAlpha ((juce::uint8) shadowAlpha));
        drawPixelGlyphs (g, backLinkText(), { left, 74 }, {}, 2, linkColour);

        const auto& family = familyAt (openFamily);

        for (int i = 0; i < family.names.size(); ++i)
        {
            const auto row = getListRowBounds (i + 1);
            const auto isCurrent = programAt (family, i) == currentProgram;
            const auto isHovered = hoverItem == soundRowBase + i;

            // The current sound keeps its family-coloured bar even under the mouse; hovering then
            // shows only in the yellow text.
            if (isCurrent)
            {
                g.setColour (familyColour (openFamily).withAlpha ((juce::uint8) 0x8C));
                g.fillRect (row);
            }
            else if (isHovered)
            {
                g.setColour (retroWhite.withAlpha ((juce::uint8) 0x1A));
                g.fillRect (row);
            }

            drawPixelText (g, (isCurrent ? "> " : "  ") + family.names[i],
                           { row.getX() + 8, row.getY(), juce::jmax (0, row.getWidth() - 16), rowHeight }, 2,
                           isHovered ? highlightYellow() : retroWhite, juce::Justification::centredLeft, true);
        }
    }
}

void CartridgeShelf::drawCartridge (juce::Graphics& g, int i, juce::Rectangle<int> r, bool hovered)
{
    // Only the drawing is lifted. Hit-testing keeps the resting bounds, so a cartridge does not
    // slip away from a mouse at its lower edge.
    if (hovered)
        r.setY (r.getY() - hoverLift);

    const auto fc = familyColour (i);
    const auto& family = familyAt (i);

    g.setColour (retroBlack.withAlpha ((juce::uint8) 0x99));
    g.fillRect (r.getX() + 5, r.getY() + 6, r.getWidth(), r.getHeight());
    g.setColour (retroBlack);
    g.fillRect (r);

    // The ridged top of the cartridge with the maker's name, as moulded into the plastic.
    const auto t = juce::jmin (r.getHeight(), juce::jmax (18, r.getHeight() / 9));
    // The strip is a ninth of the height but at least 18 px: a height of 188 gives 20 and the
    // small brand text, 266 gives 29 and the double size.
    const juce::Rectangle<int> strip (r.getX(), r.getY(), r.getWidth(), t);
    const auto bodyY = r.getY() + t;
    const auto b = r.getHeight() - t;

    drawGridBackground (g, strip.toFloat(), 5.0f, 0.0f);

    const juce::Rectangle<int> brandArea (r.getX() + 6, r.getY(), juce::jmax (0, r.getWidth() - 12), t);
    const auto brandScale = t > 25 ? 2 : 1;
    drawPixelText (g, "BRAKKALABS", brandArea, brandScale, retroWhite, juce::Justification::centredLeft, true);
    drawPixelText (g, "FM", brandArea, brandScale, retroColour (255, 172, 87), juce::Justification::centredRight, true);

    const auto s = juce::jmin (r.getWidth(), juce::jmax (5, r.getWidth() / 22));
    g.setColour (brightened (fc, 0.3));
    g.fillRect (r.getX(), bodyY, s, b);

    const auto lx = r.getX() + s;
    const auto lw = r.getWidth() - s;

    // The name panel along the bottom of the label.
    const auto p = juce::jmin (b, juce::jmax (40, b / 4));
    // Measured up from the bottom edge, a quarter of the body but at least 40 px; the label gets
    // what is left. A body of 168 splits into 42 and 126.
    const juce::Rectangle<int> panel (lx, bodyY + b - p, lw, p);
    g.setColour (retroColour (0, 0, 52));
    g.fillRect (panel);

    const auto lh = b - p;
    const juce::Rectangle<int> label (lx, bodyY, lw, lh);

    const auto tx = lx + 6;
    const auto tw = juce::jmax (0, lw - 12);
    const auto inner = juce::jmax (0, p - 4);
    const auto nh = inner * 7 / 10;
    const auto name = toPixelCase (family.name);
    const auto split = cartridgeNameSplitIndex (name);

    // The name is split only if it is too wide at scale 2 and has a space to break at; otherwise
    // it stays on one line, at scale 1 if need be.
    if (pixelTextWidth (name, 2) > tw && split >= 0)
    {
        // Two lines beat a name shrunk to scale 1 on the shelf's narrower cartridges.
        const auto line1 = name.substring (0, split);
        const auto line2 = name.substring (split + 1);
        const auto half = nh / 2;
        // One scale for both lines, set by the wider, so the halves of a name never differ in
        // size.
        const auto scale = juce::jmax (pixelTextWidth (line1, 2), pixelTextWidth (line2, 2)) <= tw ? 2 : 1;
        drawPixelText (g, line1, { tx, panel.getY() + 2, tw, half }, scale, retroWhite, juce::Justification::centred, true);
        drawPixelText (g, line2, { tx, panel.getY() + 2 + half, tw, nh - half }, scale, retroWhite,
                       juce::Justification::centred, true);
    }
    else
    {
        drawPixelText (g, name, { tx, panel.getY() + 2, tw, nh }, pixelTextWidth (name, 2) <= tw ? 2 : 1, retroWhite,
                       juce::Justification::centred, true);
    }

    drawPixelText (g, juce::String (family.programs.size()) + " SONIDOS", { tx, panel.getY() + 2 + nh, tw, inner - nh },
                   1, mutedLavender(), juce::Justification::centred, true);

    // The label: the family colour running from light to dark, with faint sun rays behind the icon.
    g.setGradientFill (juce::ColourGradient (brightened (fc, 0.4), (float) lx, (float) bodyY,
                                             darkened (fc, 0.7), (float) lx, (float) (bodyY + lh), false));
    g.fillRect (label);

    {
        // Restores the clip at the closing brace; without it the icon and the frame drawn later
        // would be cut to the label.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (label);
        g.setColour (retroWhite.withAlpha ((juce::uint8) 0x14));

        const auto cx = (float) (lx + lw / 2);
        const auto cy = (float) (bodyY + lh / 2);
        const auto radius = (float) lw * 1.5f;

        for (int k = 0; k < 12; ++k)
        {
            // Twelve rays start 30 degrees apart and each spans 0.22 radians, about 12.6 degrees,
            // leaving wider gaps between them. Their ends run past the label's sides and the clip
            // trims them.
            const auto a = (float) k * juce::MathConstants<float>::twoPi / 12.0f;
            const auto a2 = a + 0.22f;
            juce::Path ray;
            ray.addTriangle (cx, cy, cx + std::cos (a) * radius, cy + std::sin (a) * radius,
                             cx + std::cos (a2) * radius, cy + std::sin (a2) * radius);
            g.fillPath (ray);
        }
    }

    const auto d = lw / 8;
    juce::Rectangle<int> iconArea (lx + d, bodyY + d, juce::jmax (0, lw - 2 * d), juce::jmax (0, lh - 2 * d));

    if (hovered)
    {
        const auto iconPixel = juce::jmax (1, juce::jmin (iconArea.getWidth(), iconArea.getHeight()) / familyIconSize);
        const auto now = (double) millisecondClock();
        // Swings between 0 and 3 whole icon pixels, upwards only, about once every 1.26 seconds (2
        // pi / 5). Whole steps keep the movement on the icon's own pixel grid.
        const auto bob = (int) std::lround (std::sin (now / 1000.0 * 5.0) * 1.5 + 1.5);
        iconArea.translate (0, -bob * iconPixel);
    }

    drawFamilyIcon (g, i, iconArea);

    // Drawn last so the frame lies over the strip, stripe, panel and label, which all reach the
    // cartridge's edge.
    g.setColour (hovered ? highlightYellow() : retroColour (87, 87, 116));
    g.drawRect (r, hovered ? 3 : 2);
}

} // namespace retro
