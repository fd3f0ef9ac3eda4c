// Where every child and panel of the editor sits at the smallest, default and largest sizes.

#include "EditorTestSupport.h"

using editortest::Fixture;
using R = juce::Rectangle<int>;

namespace
{

// Checks one labelled knob: the title and slider bounds given by the caller, and the value box
// that every such knob shares, placed below, 19 px high and open to typing.
void expectKnob (EditorTestAccess::LabelledKnob& knob, R title, R slider)
{
    EXPECT_EQ (knob.title.getBounds(), title);
    EXPECT_EQ (knob.slider.getBounds(), slider);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    // The box is 2 px narrower than the slider but at least 40 px wide: a 62 px slider gives 60,
    // and the minimum takes over below 42.
    EXPECT_EQ (knob.slider.getTextBoxWidth(), juce::jmax (40, slider.getWidth() - 2));
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 19);
    EXPECT_TRUE (knob.slider.isTextBoxEditable());
}

} // namespace

TEST (EditorLayout, OpensAtTheDefaultSizeWithinItsLimits)
{
    Fixture f;
    EXPECT_EQ (f.editor->getWidth(), 1200);
    EXPECT_EQ (f.editor->getHeight(), 780);
    EXPECT_TRUE (f.editor->isResizable());

    // The constrainer holds the limits that dragging and setBoundsConstrained() obey.
    auto* constrainer = f.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1100);
    EXPECT_EQ (constrainer->getMinimumHeight(), 740);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1150);
    EXPECT_NE (editortest::cornerGrip (*f.editor), nullptr);
}

TEST (EditorLayout, DefaultSizeHeader)
{
    Fixture f;
    auto a = f.access();
    f.editor->setSize (1200, 780);

    // Centred at the bottom: 570 + 60 / 2 = 600, half the width, with its top 20 px above the
    // window's lower edge.
    EXPECT_EQ (a.tooltips().langSwitch.getBounds(), R (570, 760, 60, 17));
    // The content keeps a margin of 22 px at each side, so 1200 - 44 = 1156.
    EXPECT_EQ (a.headerArea(), R (22, 18, 1156, 86));
    EXPECT_EQ (a.logoArea(), R (32, 22, 330, 78));
    // The left group runs on from here: the button ends at 504, a 10 px gap leads to the previous
    // button, and 4 px gaps separate the arrows from the list. From 514 to 894 the navigation
    // takes 380 px.
    EXPECT_EQ (a.shelfButton().getBounds(), R (372, 46, 132, 30));
    EXPECT_EQ (a.prevButton().getBounds(), R (514, 46, 30, 30));
    EXPECT_EQ (a.presetBox().getBounds(), R (548, 46, 312, 30));
    EXPECT_EQ (a.nextButton().getBounds(), R (864, 46, 30, 30));
    EXPECT_EQ (a.ladderButton().getBounds(), R (918, 46, 104, 30));
    // The title is 16 px high and the slider starts right under it, 22 + 16 = 38. The gain knob
    // ends at 1168, 10 px inside the header's right edge.
    expectKnob (a.bendKnob(), R (1032, 22, 62, 16), R (1032, 38, 62, 62));
    expectKnob (a.gainKnob(), R (1098, 22, 70, 16), R (1098, 38, 70, 62));
}

TEST (EditorLayout, DefaultSizeTopRow)
{
    Fixture f;
    auto a = f.access();

    // The three panels share the 1156 px with 8 px gaps: 581 + 8 + 229 + 8 + 330. Changing one
    // width means changing a neighbour too.
    EXPECT_EQ (a.algorithmArea(), R (22, 112, 581, 230));
    EXPECT_EQ (a.algorithmTitle().getBounds(), R (34, 120, 557, 18));
    // The selector and the feedback knob split the inner width of 557 as 465 + 6 + 86.
    EXPECT_EQ (a.algorithmSelector().getBounds(), R (34, 138, 465, 196));
    expectKnob (a.feedbackKnob(), R (505, 181, 86, 16), R (505, 197, 86, 94));

    EXPECT_EQ (a.lfoArea(), R (611, 112, 229, 230));
    EXPECT_EQ (a.lfoTitle().getBounds(), R (623, 120, 205, 18));
    EXPECT_EQ (a.lfoOnButton().getBounds(), R (624, 145, 16, 16));
    EXPECT_EQ (a.lfoOnLabel().getBounds(), R (641, 138, 30, 30));
    EXPECT_EQ (a.lfoRateBox().getBounds(), R (671, 140, 157, 26));
    expectKnob (a.amsKnob(), R (627, 199, 94, 16), R (627, 215, 94, 94));
    expectKnob (a.pmsKnob(), R (729, 199, 95, 16), R (729, 215, 95, 94));

    EXPECT_EQ (a.registersArea(), R (848, 112, 330, 230));
    EXPECT_EQ (a.registersTitle().getBounds(), R (860, 120, 306, 18));
    EXPECT_EQ (a.registerView().getBounds(), R (860, 138, 306, 196));
}

TEST (EditorLayout, DefaultSizeOperatorPanels)
{
    Fixture f;
    auto a = f.access();

    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE (t);
        // Each panel is 283 px wide with an 8 px gap, so the step is 291 and the fourth ends at 22
        // + 873 + 283 = 1178, level with the header.
        const auto dx = 291 * t;
        auto& op = a.op (t);

        EXPECT_EQ (op.area, R (22 + dx, 350, 283, 402));
        EXPECT_EQ (op.roleLabel.getBounds(), R (34 + dx, 356, 259, 22));
        EXPECT_EQ (op.envelope->getBounds(), R (34 + dx, 380, 259, 73));
        EXPECT_EQ (op.amButton.getBounds(), R (35 + dx, 725, 16, 16));
        EXPECT_EQ (op.amLabel.getBounds(), R (52 + dx, 720, 30, 26));
        EXPECT_EQ (op.ssgBox.getBounds(), R (82 + dx, 721, 211, 24));

        // AR D1R SL / D2R RR TL / KS MUL DT, each cell 80 x 84.
        const int xs[] { 37, 123, 209 };
        // Both steps are 86 px: 80 + 6 across and 84 + 2 down. The last row ends at 714, above the
        // AM and SSG row.
        const int ys[] { 458, 544, 630 };
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                SCOPED_TRACE (3 * r + c);
                // The index runs row by row: row 1, column 2 is knob 5, TL. The 84 px of a cell
                // are 16 for the title and 68 for the slider.
                expectKnob (op.knobs[(size_t) (3 * r + c)], R (xs[c] + dx, ys[r], 80, 16), R (xs[c] + dx, ys[r] + 16, 80, 68));
            }
    }
}

TEST (EditorLayout, SmallestSize)
{
    Fixture f;
    auto a = f.access();
    f.editor->setSize (1100, 740);

    EXPECT_EQ (a.tooltips().langSwitch.getBounds(), R (520, 720, 60, 17));
    EXPECT_EQ (a.headerArea(), R (22, 18, 1056, 86));
    EXPECT_EQ (a.logoArea(), R (32, 22, 330, 78));
    // The same 8 px gaps at the smaller width: 520 + 8 + 204 + 8 + 316 = 1056.
    EXPECT_EQ (a.algorithmArea(), R (22, 112, 520, 216));
    EXPECT_EQ (a.lfoArea(), R (550, 112, 204, 216));
    EXPECT_EQ (a.registersArea(), R (762, 112, 316, 216));
    EXPECT_EQ (a.op (0).area, R (22, 336, 258, 376));

    // The step is 258 + 8 = 266, and the panels end at 336 + 376 = 712, which leaves 28 px at the
    // bottom as at the default size.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ (a.op (t).area, R (22 + 266 * t, 336, 258, 376)) << t;

    // The header's right-hand controls keep their sizes; the program list gives up the room.
    EXPECT_EQ (a.gainKnob().slider.getBounds(), R (998, 38, 70, 62));
    EXPECT_EQ (a.bendKnob().slider.getBounds(), R (932, 38, 62, 62));
    EXPECT_EQ (a.ladderButton().getBounds(), R (818, 46, 104, 30));
    EXPECT_EQ (a.shelfButton().getBounds(), R (372, 46, 132, 30));
    EXPECT_EQ (a.prevButton().getBounds(), R (514, 46, 30, 30));
    EXPECT_EQ (a.nextButton().getBounds(), R (776, 46, 30, 30));
    // The window is 100 px narrower than the default. The list gives up 88 of them, 312 to 224,
    // and the gap before the ladder button the other 12, 24 to 12.
    EXPECT_EQ (a.presetBox().getBounds(), R (548, 46, 224, 30));
}

TEST (EditorLayout, LargestSize)
{
    Fixture f;
    auto a = f.access();
    f.editor->setSize (1800, 1150);

    EXPECT_EQ (a.headerArea(), R (22, 18, 1756, 86));
    EXPECT_EQ (a.logoArea(), R (32, 22, 330, 78));
    EXPECT_EQ (a.algorithmArea().getHeight(), 363);
    EXPECT_EQ (a.lfoArea().getHeight(), 363);
    EXPECT_EQ (a.registersArea().getHeight(), 363);
    EXPECT_EQ (a.registersArea(), R (1448, 112, 330, 363));
    EXPECT_EQ (a.lfoArea(), R (1210, 112, 230, 363));
    // The algorithm panel takes nearly all the extra width: 1180 against 581, while the registers
    // stay at 330 and the LFO panel grows from 229 to 230.
    EXPECT_EQ (a.algorithmArea(), R (22, 112, 1180, 363));

    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (a.op (t).area, R (22 + 441 * t, 483, 433, 639)) << t;

    // The navigation keeps its 380 px; the rest of the header row stays empty.
    EXPECT_EQ (a.presetBox().getBounds(), R (548, 46, 312, 30));
    EXPECT_EQ (a.ladderButton().getBounds(), R (1518, 46, 104, 30));
    EXPECT_EQ (a.tooltips().langSwitch.getBounds(), R (870, 1130, 60, 17));
}

TEST (EditorLayout, OverlaysCoverTheWholeWindowAtEverySize)
{
    // Cleared before the editor is built, so that it creates its boot screen. The editor is made
    // by hand here, after the processor it refers to, and is destroyed before it.
    retro::bootShown = false;
    VezivurEZProcessor processor;
    VezivurEZEditor editor (processor);
    EditorTestAccess a (editor);
    ASSERT_NE (a.bootScreen(), nullptr);

    for (const auto size : { juce::Point<int> (1200, 780), juce::Point<int> (1100, 740), juce::Point<int> (1800, 1150) })
    {
        // Resizing after construction shows that both overlays follow the window and do not just
        // take its opening size.
        editor.setSize (size.x, size.y);
        EXPECT_EQ (a.shelf()->getBounds(), R (0, 0, size.x, size.y));
        EXPECT_EQ (a.bootScreen()->getBounds(), R (0, 0, size.x, size.y));
    }
    // Set again because the flag outlives this test and would affect editors built later.
    retro::bootShown = true;
}

TEST (EditorLayout, EveryChildLiesInsideTheWindowAtEverySize)
{
    Fixture f;

    for (const auto size : { juce::Point<int> (1200, 780), juce::Point<int> (1100, 740), juce::Point<int> (1800, 1150),
                             juce::Point<int> (1453, 911) })
    {
        f.editor->setSize (size.x, size.y);
        for (auto* child : f.editor->getChildren())
        {
            // Hidden children are skipped; their bounds do not matter until they are shown.
            if (child->isVisible())
            {
                EXPECT_TRUE (f.editor->getLocalBounds().contains (child->getBounds()))
                    << size.x << "x" << size.y << " " << child->getBounds().toString();
            }
        }
    }
}

TEST (EditorLayout, ResizingClampsToTheLimits)
{
    Fixture f;
    // This call goes through the constrainer, whereas the setSize() used in the other tests sets
    // the size as given.
    f.editor->setBoundsConstrained ({ 0, 0, 4000, 3000 });
    EXPECT_EQ (f.editor->getWidth(), 1800);
    EXPECT_EQ (f.editor->getHeight(), 1150);

    f.editor->setBoundsConstrained ({ 0, 0, 200, 100 });
    EXPECT_EQ (f.editor->getWidth(), 1100);
    EXPECT_EQ (f.editor->getHeight(), 740);
}

TEST (EditorLayout, CornerGripResizesWithinTheLimits)
{
    Fixture f;
    editortest::dragCorner (*f.editor, 150, 90);
    EXPECT_EQ (f.editor->getBounds().getWidth(), 1350);
    EXPECT_EQ (f.editor->getBounds().getHeight(), 870);
    // The operator panels stay 28 px above the bottom edge after a drag, so the layout was redone
    // for the new size.
    EXPECT_EQ (f.access().op (0).area.getBottom(), 870 - 28);

    // A drag far past a limit must stop at that limit: the largest size here, and from there the
    // smallest.
    editortest::dragCorner (*f.editor, 5000, 5000);
    EXPECT_EQ (f.editor->getWidth(), 1800);
    EXPECT_EQ (f.editor->getHeight(), 1150);

    editortest::dragCorner (*f.editor, -5000, -5000);
    EXPECT_EQ (f.editor->getWidth(), 1100);
    EXPECT_EQ (f.editor->getHeight(), 740);

    // The grip follows the corner.
    auto* corner = editortest::cornerGrip (*f.editor);
    // The grip's right and bottom edges must meet the window's, now 1100 by 740, or it could not
    // be grabbed at the corner.
    EXPECT_EQ (corner->getRight(), 1100);
    EXPECT_EQ (corner->getBottom(), 740);
}
