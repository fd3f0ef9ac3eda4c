// Every control follows its parameter both ways, and the refresh tick keeps the operator roles
// in step with the algorithm.

#include "EditorTestSupport.h"

#include "AlgorithmDiagrams.h"
#include "FactoryPresets.h"
#include "ParameterLayout.h"

#include <thread>

using editortest::Fixture;
using editortest::plainValue;
using editortest::setFromHost;

namespace
{

const char* const knobSuffixes[] { "ar", "d1r", "sl", "d2r", "rr", "tl", "ks", "mul", "dt" };
const char* const knobTitles[] { "AR", "D1R", "SL", "D2R", "RR", "TL", "KS", "MUL", "DT" };

// A value other than the current one, inside the parameter's range.
float otherValue (juce::RangedAudioParameter& p)
{
    const auto range = p.getNormalisableRange();
    const auto current = p.convertFrom0to1 (p.getValue());
    const auto candidate = range.snapToLegalValue (range.start + (range.end - range.start) * 0.75f);
    return candidate != current ? candidate : range.snapToLegalValue (range.start);
}

} // namespace

TEST (EditorBindings, KnobsCarryTheirTitlesAndFollowTheHost)
{
    Fixture f;
    auto a = f.access();
    auto& p = *f.processor;

    const std::pair<EditorTestAccess::LabelledKnob*, const char*> globals[] {
        { &a.gainKnob(), "gain" }, { &a.bendKnob(), "bendRange" }, { &a.feedbackKnob(), "fb" },
        { &a.amsKnob(), "ams" }, { &a.pmsKnob(), "pms" },
    };
    const char* globalTitles[] { "OUTPUT", "BEND", "FEEDBACK", "AMS", "PMS" };

    for (size_t i = 0; i < std::size (globals); ++i)
    {
        auto& knob = *globals[i].first;
        const juce::String id (globals[i].second);
        SCOPED_TRACE (id);
        EXPECT_EQ (knob.title.getText(), globalTitles[i]);
        EXPECT_EQ (knob.title.getColour(), juce::Colour (0xFFCECEFFu));
        EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        ASSERT_NE (knob.binding, nullptr);

        const auto value = otherValue (editortest::parameter (p, id));
        setFromHost (p, id, value);
        EXPECT_NEAR (knob.slider.getValue(), value, 1.0e-4);
    }

    for (int t = 0; t < 4; ++t)
        for (size_t k = 0; k < 9; ++k)
        {
            auto& knob = a.op (t).knobs[k];
            const auto id = operatorParameterId (t, knobSuffixes[k]);
            SCOPED_TRACE (id);
            EXPECT_EQ (knob.title.getText(), knobTitles[k]);
            ASSERT_NE (knob.binding, nullptr);

            auto& param = editortest::parameter (p, id);
            const auto value = otherValue (param);
            setFromHost (p, id, value);
            // A choice parameter ("dt") drives its slider by index, which is its plain value.
            EXPECT_NEAR (knob.slider.getValue(), value, 1.0e-4);
        }
}

TEST (EditorBindings, MovingAControlWritesItsParameter)
{
    Fixture f;
    auto a = f.access();
    auto& p = *f.processor;

    a.op (2).knobs[5].slider.setValue (77.0, juce::sendNotificationSync); // op3 TL
    EXPECT_EQ (plainValue (p, "op3_tl"), 77.0f);

    a.feedbackKnob().slider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (p, "fb"), 2.0f);

    a.gainKnob().slider.setValue (-6.5, juce::sendNotificationSync);
    EXPECT_NEAR (plainValue (p, "gain"), -6.5f, 1.0e-4f);

    const auto ladderBefore = plainValue (p, "ladder") > 0.5f;
    a.ladderButton().setToggleState (! ladderBefore, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (p, "ladder") > 0.5f, ! ladderBefore);

    a.lfoOnButton().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (p, "lfoOn"), 1.0f);

    a.op (0).amButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (p, "op1_am"), 1.0f);

    a.lfoRateBox().setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (p, "lfoFreq"), 5.0f);

    a.op (3).ssgBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (p, "op4_ssg"), 3.0f);
}

TEST (EditorBindings, ButtonsAndListsFollowTheHost)
{
    Fixture f;
    auto a = f.access();
    auto& p = *f.processor;

    setFromHost (p, "ladder", 0.0f);
    EXPECT_FALSE (a.ladderButton().getToggleState());
    setFromHost (p, "ladder", 1.0f);
    EXPECT_TRUE (a.ladderButton().getToggleState());
    EXPECT_TRUE (a.ladderButton().getClickingTogglesState());

    setFromHost (p, "lfoOn", 1.0f);
    EXPECT_TRUE (a.lfoOnButton().getToggleState());

    ASSERT_EQ (a.lfoRateBox().getNumItems(), 8);
    EXPECT_EQ (a.lfoRateBox().getItemText (0), "3.98 Hz");
    EXPECT_EQ (a.lfoRateBox().getItemId (0), 1);
    setFromHost (p, "lfoFreq", 7.0f);
    EXPECT_EQ (a.lfoRateBox().getSelectedId(), 8);

    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE (t);
        auto& op = a.op (t);
        setFromHost (p, operatorParameterId (t, "am"), 1.0f);
        EXPECT_TRUE (op.amButton.getToggleState());
        setFromHost (p, operatorParameterId (t, "am"), 0.0f);
        EXPECT_FALSE (op.amButton.getToggleState());

        ASSERT_EQ (op.ssgBox.getNumItems(), 9);
        EXPECT_EQ (op.ssgBox.getItemText (0), "off");
        setFromHost (p, operatorParameterId (t, "ssg"), 8.0f);
        EXPECT_EQ (op.ssgBox.getSelectedId(), 9);

        EXPECT_EQ (op.amLabel.getText(), "AM");
        EXPECT_EQ (op.envelope->getOperatorIndex(), t);
    }

    setFromHost (p, "alg", 6.0f);
    EXPECT_EQ (a.algorithmSelector().getSelected(), 6);
}

TEST (EditorBindings, FixedTextsAndColours)
{
    Fixture f;
    auto a = f.access();

    EXPECT_EQ (a.shelfButton().getButtonText(), "CARTUCHOS");
    EXPECT_EQ (a.prevButton().getButtonText(), "<");
    EXPECT_EQ (a.nextButton().getButtonText(), ">");
    EXPECT_EQ (a.ladderButton().getButtonText(), "MD1 DAC");
    EXPECT_EQ (a.algorithmTitle().getText(), "ALGORITHM");
    EXPECT_EQ (a.lfoTitle().getText(), "LFO");
    EXPECT_EQ (a.registersTitle().getText(), "CHIP REGISTERS");
    EXPECT_EQ (a.lfoOnLabel().getText(), "ON");
    EXPECT_EQ (a.lfoOnLabel().findColour (juce::Label::textColourId), juce::Colour (0xFF7A87A3u));

    EXPECT_EQ (a.ladderButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF11131Au));
    EXPECT_EQ (a.ladderButton().findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xBFCE5734u));
    EXPECT_EQ (a.ladderButton().findColour (juce::TextButton::textColourOffId), juce::Colour (0xFF7A87A3u));
    EXPECT_EQ (a.ladderButton().findColour (juce::TextButton::textColourOnId), juce::Colour (0xFFFFFFFFu));
    EXPECT_EQ (a.shelfButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF343457u));

    // The theme's accents are in force for every widget that reads them.
    EXPECT_EQ (BrakkaLookAndFeel::accent, juce::Colour (0xFFFFAC57u));
    EXPECT_EQ (BrakkaLookAndFeel::accentDark, juce::Colour (0xFFCE5734u));
    EXPECT_EQ (BrakkaLookAndFeel::accentHot, juce::Colour (0xFFFF7434u));
    EXPECT_NE (dynamic_cast<retro::FMLookAndFeel*> (&a.presetBox().getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<retro::FMLookAndFeel*> (&a.op (3).knobs[8].slider.getLookAndFeel()), nullptr);
}

TEST (EditorBindings, EveryControlHasATooltipInTheCurrentLanguage)
{
    Fixture f;
    auto a = f.access();

    // Switch, 13 header/panel controls, shelf button, 12 per operator, the performance screen's
    // ten rows and seven other tips (part list, mute, solo, drums button, part rows, PSG and GM
    // buttons), the drum screen's two (pads, limit line), the PSG screen's thirteen (part, sound,
    // mute, solo, envelope and its eight settings) and the GM screen's seven (channel, mute,
    // solo, voices, bank line and its two buttons).
    EXPECT_EQ (a.tooltips().getEntries().size(), 1u + 13u + 1u + 4u * 12u + 10u + 7u + 2u + 13u + 7u);
    EXPECT_TRUE (a.presetBox().getTooltip().startsWith ("Factory sounds"));
    EXPECT_EQ (a.prevButton().getTooltip(), "Previous sound");
    EXPECT_TRUE (a.shelfButton().getTooltip().startsWith ("Browse the factory sounds"));
    EXPECT_TRUE (a.registerView().getTooltip().startsWith ("The bytes this sound writes"));
    EXPECT_TRUE (a.op (2).knobs[7].slider.getTooltip().startsWith ("MUL - frequency multiplier"));
    EXPECT_TRUE (a.op (1).envelope->getTooltip().startsWith ("Envelope of this operator"));
    EXPECT_TRUE (a.op (3).ssgBox.getTooltip().startsWith ("SSG-EG"));
    EXPECT_TRUE (a.performanceScreen()->getRowTip (retro::PerformanceScreen::glideRow).getTooltip().startsWith ("Glide: how long"));
    EXPECT_TRUE (a.performanceScreen()->getRowTip (retro::PerformanceScreen::modeRow).getTooltip().startsWith ("Mode: POLY"));
    EXPECT_TRUE (a.performanceScreen()->getExtraTip (retro::PerformanceScreen::soloTip).getTooltip().startsWith ("S - solo"));
    EXPECT_TRUE (a.drumScreen()->getPadTip().getTooltip().startsWith ("A drum pad"));
    EXPECT_TRUE (a.tooltips().langSwitch.isVisible());
    EXPECT_EQ (a.tooltips().langSwitch.getParentComponent(), f.editor.get());
}

//==============================================================================
TEST (EditorRefresh, RolesFollowTheAlgorithmWithinOneTick)
{
    Fixture f;
    auto a = f.access();
    auto& p = *f.processor;

    for (int alg = 0; alg < 8; ++alg)
    {
        setFromHost (p, "alg", (float) alg);
        f.editor->timerCallback();

        for (int t = 0; t < 4; ++t)
        {
            SCOPED_TRACE (juce::String (alg) + " " + juce::String (t));
            const auto carrier = fmui::isCarrier (alg, t);
            auto& op = a.op (t);
            EXPECT_EQ (op.roleLabel.getText(), carrier ? "CARRIER" : "MODULATOR");
            EXPECT_EQ (op.roleLabel.getColour(), carrier ? juce::Colour (0xFFFF5734u) : juce::Colour (0xFF7474ACu));
            EXPECT_EQ (op.roleLabel.justification, (int) juce::Justification::centredRight);
            EXPECT_EQ (op.envelope->carrier, carrier);
        }
    }
}

TEST (EditorRefresh, RolesAreRightBeforeTheFirstTick)
{
    retro::bootShown = true;
    VezivurEZProcessor processor;
    setFromHost (processor, "alg", 7.0f);
    VezivurEZEditor editor (processor);
    EditorTestAccess a (editor);

    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ (a.op (t).roleLabel.getText(), "CARRIER");
        EXPECT_TRUE (a.op (t).envelope->carrier);
    }
}

TEST (EditorRefresh, AutomationFromAnotherThreadReachesControlsAndRoles)
{
    Fixture f;
    auto a = f.access();
    auto& p = *f.processor;

    setFromHost (p, "alg", 0.0f);
    f.editor->timerCallback();
    ASSERT_EQ (a.op (1).roleLabel.getText(), "MODULATOR");

    // The host's automation thread: the controls catch up on the next refresh tick.
    std::thread automation ([&p]
                            {
                                setFromHost (p, "alg", 4.0f);
                                setFromHost (p, "op2_tl", 99.0f);
                            });
    automation.join();

    // That thread leaves the controls alone (no message loop runs here, so not even JUCE's
    // timer has ticked); the editor's refresh tick brings them in step.
    EXPECT_NE (a.op (1).knobs[5].slider.getValue(), 99.0);
    f.editor->timerCallback();

    EXPECT_EQ (a.op (1).knobs[5].slider.getValue(), 99.0);
    EXPECT_EQ (a.algorithmSelector().getSelected(), 4);
    EXPECT_EQ (a.op (1).roleLabel.getText(), "CARRIER");
    EXPECT_EQ (a.op (3).roleLabel.getText(), "CARRIER");
    EXPECT_EQ (a.op (0).roleLabel.getText(), "MODULATOR");
    EXPECT_TRUE (a.op (1).envelope->carrier);
}

TEST (EditorRefresh, AnOutOfRangeAlgorithmValueIsClamped)
{
    Fixture f;
    auto a = f.access();
    // The raw value can only be 0..7 through the parameter; force it to test the clamp.
    f.processor->parameters.getRawParameterValue ("alg")->store (11.7f);
    f.editor->timerCallback();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (a.op (t).roleLabel.getText(), "CARRIER");

    f.processor->parameters.getRawParameterValue ("alg")->store (-3.0f);
    f.editor->timerCallback();
    EXPECT_EQ (a.op (3).roleLabel.getText(), "CARRIER");
    EXPECT_EQ (a.op (0).roleLabel.getText(), "MODULATOR");
}
