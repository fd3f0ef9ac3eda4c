#include "RegisterView.h"
#include "VezivurEZProcessor.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace widgettest;

namespace
{

constexpr int viewWidth = 306; // the register view at the editor's default size
constexpr int viewHeight = 196;

struct WidgetRegisterView : ::testing::Test
{
    retro::FMLookAndFeel lookAndFeel { editorAccents };
    VezivurEZProcessor processor;
    fmui::RegisterView view { processor, lookAndFeel };
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // One audio block: the processor writes the changed parameters into the chip and the snapshot.
    void processBlock() { processor.processBlock (buffer, midi); }

    fmui::RegisterRows rows() const { return fmui::registerRows (processor.registerSnapshot); }
};

} // namespace

TEST (WidgetRegisterRows, HexByteIsTwoUpperCaseDigits)
{
    const std::pair<int, const char*> cases[] = { { 0, "00" }, { 7, "07" }, { 0x0A, "0A" }, { 0x3C, "3C" }, { 0xAB, "AB" }, { 0xFF, "FF" } };

    for (const auto& [v, text] : cases)
        EXPECT_EQ (fmui::hexByte ((uint8_t) v), text);
}

// The standalone app without an audio device never prepares the processor: the view must still
// show the bytes the patch writer will send, and follow the sound, without touching the chip.
TEST_F (WidgetRegisterView, WithoutAudioTheViewShowsTheCurrentSound)
{
    const auto expectSameRows = [] (const fmui::RegisterRows& a, const fmui::RegisterRows& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ (a[i].label, b[i].label) << "row " << i + 1;
            EXPECT_EQ (a[i].value, b[i].value) << "row " << i + 1;
        }
    };

    // The first program, as a processor that has played shows it.
    VezivurEZProcessor playing;
    playing.prepareToPlay (48000.0, 256);
    playing.processBlock (buffer, midi);
    expectSameRows (rows(), fmui::registerRows (playing.registerSnapshot));

    set ("alg", 1.0f);
    set ("op2_mul", 9.0f);
    processor.showPatchWhileStopped();
    const auto changed = rows();

    processor.prepareToPlay (48000.0, 256);
    processBlock();
    const auto played = rows();
    expectSameRows (changed, played);
    EXPECT_EQ (played[1].value.substring (5, 6), "9"); // MUL, the low digit

    // Once audio runs, only the patch writer fills the snapshot.
    set ("op2_mul", 3.0f);
    processor.showPatchWhileStopped();
    EXPECT_EQ (rows()[1].value.substring (5, 6), "9");
}

TEST_F (WidgetRegisterView, ColumnsAreOperatorsOneToFour)
{
    processor.prepareToPlay (48000.0, 256);

    // A different value per operator in every operator register, through the real patch writer.
    for (int op = 0; op < 4; ++op)
    {
        set (operatorParameterId (op, "tl"), (float) (op + 1));
        set (operatorParameterId (op, "mul"), (float) (op + 11));
        set (operatorParameterId (op, "dt"), 0.0f);
        set (operatorParameterId (op, "ar"), (float) (op + 20));
        set (operatorParameterId (op, "ks"), 0.0f);
        set (operatorParameterId (op, "d1r"), (float) (op + 1));
        set (operatorParameterId (op, "am"), op == 2 ? 1.0f : 0.0f);
        set (operatorParameterId (op, "d2r"), (float) (op + 5));
        set (operatorParameterId (op, "sl"), (float) op);
        set (operatorParameterId (op, "rr"), (float) (op + 1));
        set (operatorParameterId (op, "ssg"), (float) op);
    }

    set ("alg", 4.0f);
    set ("fb", 4.0f);
    set ("ams", 3.0f);
    set ("pms", 7.0f);
    set ("lfoOn", 1.0f);
    set ("lfoFreq", 3.0f);
    processBlock();

    const auto r = rows();
    EXPECT_EQ (r[1].value, "0B  0C  0D  0E  ");
    EXPECT_EQ (r[2].value, "01  02  03  04  ");
    EXPECT_EQ (r[3].value, "14  15  16  17  ");
    EXPECT_EQ (r[4].value, "01  02  83  04  ");
    EXPECT_EQ (r[5].value, "05  06  07  08  ");
    EXPECT_EQ (r[6].value, "01  12  23  34  ");
    EXPECT_EQ (r[7].value, "00  08  09  0A  ");
    EXPECT_EQ (r[8].label, "$B0 ALG/FB  24");
    EXPECT_EQ (r[8].value, "$B4 LR/LFO F7");
    EXPECT_EQ (r[9].label, "$22 LFO     0B");
}

TEST_F (WidgetRegisterView, ShowsWhatTheProcessorWroteAfterAChange)
{
    processor.prepareToPlay (48000.0, 256);
    processBlock();
    const auto before = render (view, viewWidth, viewHeight);
    savePng (before, "register-view");

    // Operator 2's MUL lives at $38: the second column of the "$3x DT/MUL" row.
    const auto old = processor.registerSnapshot[0x38].load();
    set ("op2_mul", (float) ((old & 0x0F) == 9 ? 3 : 9));
    processBlock();

    const auto now = processor.registerSnapshot[0x38].load();
    ASSERT_NE (now, old);
    EXPECT_EQ (rows()[1].value.substring (4, 6), fmui::hexByte (now));

    const auto after = render (view, viewWidth, viewHeight);
    savePng (after, "register-view-changed");

    // Only that byte's pixels change: row 2 (5 + 16 .. 5 + 32, plus the shadow's offset), value
    // column from 10 + 0.42 x 286, fifth and sixth characters of a monospaced font.
    const auto font = lookAndFeel.getMonoFont (16.0f * 1.05f);
    const auto charWidth = juce::GlyphArrangement::getStringWidth (font, "0000000000") / 10.0f;
    const auto valueX = 10.0f + 0.42f * 286.0f;
    const auto changed = differenceBounds (before, after);

    ASSERT_FALSE (changed.isEmpty());
    EXPECT_GE (changed.getY(), 21);
    EXPECT_LE (changed.getBottom(), 38);
    EXPECT_GE ((float) changed.getX(), valueX + 4.0f * charWidth - 1.0f);
    EXPECT_LE ((float) changed.getRight(), valueX + 6.0f * charWidth + 3.0f);
}

TEST_F (WidgetRegisterView, RowsShrinkSoThatAllTenFit)
{
    EXPECT_FLOAT_EQ (fmui::RegisterView::rowHeight (196.0f), 16.0f);
    EXPECT_FLOAT_EQ (fmui::RegisterView::rowHeight (168.0f), 16.0f);
    EXPECT_FLOAT_EQ (fmui::RegisterView::rowHeight (120.0f), 11.2f);
    EXPECT_FLOAT_EQ (fmui::RegisterView::rowHeight (5.0f), 0.0f);

    processor.prepareToPlay (48000.0, 256);
    processBlock();

    // At 120 px the tenth row ("$22 LFO") still gets drawn: bright text below row nine.
    const auto image = render (view, viewWidth, 120);
    savePng (image, "register-view-short");
    const auto rowTop = (int) (5.0f + 9.0f * 11.2f);
    const auto countText = [&image] (int top, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 10; x < 120; ++x)
                if (image.getPixelAt (x, y).getGreen() > 110)
                    ++n;
        return n;
    };

    EXPECT_GT (countText (rowTop, 116), 30);
    EXPECT_EQ (countText (116, 120), 0);

    // Too small for text, the view still draws its screen without complaint.
    const auto tiny = render (view, 30, 6);
    EXPECT_GT (tiny.getPixelAt (15, 3).getAlpha(), 0);
}

// While a host automates, only the rows whose bytes changed are redrawn. Every byte the view shows
// must change pixels inside its row's repaint area only, and redrawing just that area must give
// exactly the picture a whole redraw gives, at the default size and at a short one.
TEST_F (WidgetRegisterView, ARowRepaintDrawsEverythingAChangedByteChanges)
{
    processor.prepareToPlay (48000.0, 256);
    processBlock();

    for (const int height : { viewHeight, 120 })
    {
        SCOPED_TRACE (height);
        const auto before = render (view, viewWidth, height);
        int shown = 0;

        for (int address = 0; address < 256; ++address)
        {
            const auto row = fmui::RegisterView::rowShowing (address);
            if (row < 0)
                continue;
            ++shown;
            SCOPED_TRACE (address);
            auto& byte = processor.registerSnapshot[(size_t) address];
            const auto old = byte.load();
            byte.store ((uint8_t) (old ^ 0xFF));

            const auto after = render (view, viewWidth, height);
            const auto area = view.rowRepaintArea (row);
            EXPECT_FALSE (differenceBounds (before, after).isEmpty());
            EXPECT_TRUE (area.contains (differenceBounds (before, after)));

            auto partly = before.createCopy();
            partly.clear (area);
            {
                juce::Graphics g (partly);
                g.reduceClipRegion (area);
                view.paintEntireComponent (g, true);
            }
            EXPECT_TRUE (sameImage (partly, after));

            byte.store (old);
        }
        EXPECT_EQ (shown, 31); // seven operator registers of four operators, $B0, $B4, $22
    }
}
