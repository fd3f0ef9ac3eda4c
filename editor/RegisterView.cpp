#include "RegisterView.h"

#include "RetroPalette.h"

#include <cmath>
#include <vector>

namespace fmui
{

namespace
{

const juce::Colour screenColour { 0xFF002200u };

// The chip numbers its operator slots 1, 3, 2, 4, so operators 1..4 sit at these offsets.
constexpr std::array<int, 4> operatorOffsets { 0, 8, 4, 12 };

struct OperatorRegister
{
    int base;
    const char* name;
};

constexpr std::array<OperatorRegister, 7> operatorRegisters { {
    { 0x30, "DT/MUL" }, { 0x40, "TL" }, { 0x50, "KS/AR" }, { 0x60, "AM/D1R" },
    { 0x70, "D2R" }, { 0x80, "SL/RR" }, { 0x90, "SSG-EG" },
} };

uint8_t byteAt (const std::array<std::atomic<uint8_t>, 256>& snapshot, int address)
{
    // The audio thread may be storing this very byte; a stale value is fixed by the next repaint.
    return snapshot[(size_t) address].load (std::memory_order_relaxed);
}

} // namespace

juce::String hexByte (uint8_t v)
{
    return juce::String::toHexString ((int) v).toUpperCase().paddedLeft ('0', 2);
}

RegisterRows registerRows (const std::array<std::atomic<uint8_t>, 256>& snapshot)
{
    RegisterRows rows;
    size_t n = 0;

    rows[n++] = { "YM2612  CH1", "OP1 OP2 OP3 OP4", true };

    for (const auto& reg : operatorRegisters)
    {
        juce::String value;

        // Each byte and two spaces: four characters, the width of "OP1 " above it.
        for (const auto offset : operatorOffsets)
            value << hexByte (byteAt (snapshot, reg.base + offset)) << "  ";

        rows[n++] = { "$" + juce::String::toHexString (reg.base >> 4).toUpperCase() + "x " + reg.name, value, false };
    }

    // The fixed texts end in spaces so the bytes line up under a monospaced font.
    rows[n++] = { "$B0 ALG/FB  " + hexByte (byteAt (snapshot, 0xB0)), "$B4 LR/LFO " + hexByte (byteAt (snapshot, 0xB4)), false };
    rows[n++] = { "$22 LFO     " + hexByte (byteAt (snapshot, 0x22)), {}, false };

    return rows;
}

PsgRegisterRows psgRegisterRows (const VezivurEZProcessor::PsgRegisterImage& image)
{
    const auto period = [] (uint16_t v) { return juce::String::toHexString ((int) (v & 0x3ffu)).toUpperCase().paddedLeft ('0', 3); };
    const auto nibble = [] (int v) { return juce::String::toHexString (v & 0xf).toUpperCase(); };

    juce::String attenuations;
    for (const auto a : image.attenuations)
        attenuations << nibble (a) << " ";

    return { {
        { "SN76489 TONE", period (image.periods[0]) + " " + period (image.periods[1]) + " " + period (image.periods[2]), false },
        { "ATT " + attenuations.trimEnd(), "NOISE " + nibble (image.noise & 7), false },
    } };
}

RegisterView::RegisterView (VezivurEZProcessor& p, const BrakkaLookAndFeel& lf)
    : processor (&p), lookAndFeel (&lf)
{
}

float RegisterView::rowHeight (float viewHeight, int rows) noexcept
{
    return juce::jmax (0.0f, juce::jmin ((viewHeight - 8.0f) / (float) juce::jmax (1, rows), 16.0f));
}

int RegisterView::rowCount() const noexcept
{
    return processor->getPerformanceSettings().psg ? 12 : 10;
}

int RegisterView::rowShowing (int address) noexcept
{
    for (size_t r = 0; r < operatorRegisters.size(); ++r)
        for (const auto offset : operatorOffsets)
            if (address == operatorRegisters[r].base + offset)
                return (int) r + 1;

    if (address == 0xB0 || address == 0xB4)
        return 8;

    return address == 0x22 ? 9 : -1;
}

juce::Rectangle<int> RegisterView::rowRepaintArea (int row) const noexcept
{
    const auto rowH = rowHeight ((float) getHeight(), rowCount());

    // The text is 5% taller than its row and its glow sits 0.6 px lower; a margin of a tenth of
    // a row plus two pixels covers both with antialiasing, and stays clear of the glyphs two
    // rows away, which a partial repaint does not draw.
    if (rowH < 8.0f)
        return getLocalBounds();

    const auto margin = std::ceil (0.1f * rowH) + 2.0f;
    const auto top = 5.0f + (float) row * rowH;
    return juce::Rectangle<float>::leftTopRightBottom (0.0f, top - margin, (float) getWidth(), top + rowH + margin)
        .getSmallestIntegerContainer()
        .getIntersection (getLocalBounds());
}

void RegisterView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (screenColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (retro::retroColour (0, 87, 52));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.0f);

    const auto rows = rowCount();
    const auto rowH = rowHeight (h, rows);

    // Too small for any text: just the screen.
    if (rowH > 0.0f)
    {
        g.setFont (lookAndFeel->getMonoFont (rowH * 1.05f));

        const auto main = retro::retroColour (116, 255, 172);
        juce::Rectangle<float> text (10.0f, 5.0f, juce::jmax (w - 20.0f, 0.0f), juce::jmax (h - 10.0f, 0.0f));

        std::vector<RegisterRow> shownRows;
        for (const auto& row : registerRows (processor->registerSnapshot))
            shownRows.push_back (row);
        if (rows > 10)
            for (const auto& row : psgRegisterRows (processor->getPsgRegisters()))
                shownRows.push_back (row);

        int index = 0;
        for (const auto& row : shownRows)
        {
            const auto colour = row.header ? main.withAlpha ((juce::uint8) 0x80) : main;
            const auto r = text.removeFromTop (juce::jmin (rowH, text.getHeight()));

            // A host's automation repaints one row; laying out the others' text only for the clip
            // to discard it was most of that repaint. Nothing of a row reaches past its repaint area.
            if (! g.clipRegionIntersects (rowRepaintArea (index++)))
                continue;
            const auto split = juce::jmin (r.getWidth(), r.getWidth() * 0.42f);

            // A faint copy just below and right of the text, like phosphor bleeding on glass.
            g.setColour (colour.withAlpha ((juce::uint8) 0x40));
            g.drawText (row.label, juce::Rectangle<float> (r.getX() + 0.8f, r.getY() + 0.6f, split, r.getHeight()),
                        juce::Justification::centredLeft, true);
            g.drawText (row.value, juce::Rectangle<float> (r.getX() + split + 0.8f, r.getY() + 0.6f, r.getWidth() - split, r.getHeight()),
                        juce::Justification::centredLeft, true);

            g.setColour (colour);
            g.drawText (row.label, juce::Rectangle<float> (r.getX(), r.getY(), split, r.getHeight()),
                        juce::Justification::centredLeft, true);
            g.drawText (row.value, juce::Rectangle<float> (r.getX() + split, r.getY(), r.getWidth() - split, r.getHeight()),
                        juce::Justification::centredLeft, true);
        }
    }

    crtOverlay.draw (g, { 0.0f, 0.0f, w, h }, 4.0f);
}

} // namespace fmui
