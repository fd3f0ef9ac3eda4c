/*
 * Checks what a host sees of the plug-in's parameters: their order, ids, names, default texts,
 * ranges, choice texts and rounding. Two tables hold the expected list, one for the globals and
 * one that is walked four times, once per operator. The tests that need a processor construct
 * their own and never prepare it or play audio, so they depend only on the state its constructor
 * leaves.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
struct Expected
{
    const char* id;
    const char* name;
    // Display text, not the stored number: "5" for the algorithm is the choice at index 4.
    const char* defaultText;
};

// Host order, names and the default value as the host shows it.
const Expected globals[] {
    { "alg", "Algorithm", "5" },
    { "fb", "Feedback", "4" },
    { "lfoOn", "LFO on", "Off" },
    { "lfoFreq", "LFO rate", "3.98 Hz" },
    { "ams", "Tremolo depth (AMS)", "0" },
    { "pms", "Vibrato depth (PMS)", "0" },
    { "ladder", "DAC distortion (MD1)", "On" },
    { "gain", "Output", "9.0" },
    { "bendRange", "Pitch bend range", "2" },
};

// Row order matters: with 9 globals in front, operator n (from 0) starts at index 9 + 11 * n, so
// moving a row shifts the expected place of the rows it passes in all four operators.
const Expected operatorFields[] {
    { "ar", "Attack", "31" },        { "d1r", "Decay 1", "0" },        { "sl", "Sustain level", "0" },
    { "d2r", "Decay 2", "0" },       { "rr", "Release", "8" },         { "tl", "Level (0 = loud)", "127" },
    { "ks", "Key scale", "0" },      { "mul", "Multiple", "1" },       { "dt", "Detune", "0" },
    { "am", "AM on", "Off" },        { "ssg", "SSG-EG", "off" },
};
} // namespace

TEST (Parameters, HostSeesAll53InOrderWithNamesAndDefaults)
{
    VezivurEZProcessor proc;
    const auto& list = proc.getParameters();
    ASSERT_EQ (list.size(), 53);

    // A failed ASSERT in here leaves only the lambda, so the remaining parameters are still
    // checked.
    const auto check = [&] (int index, const juce::String& id, const juce::String& name, const juce::String& text)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), id) << index;
        EXPECT_EQ (p->getName (100), name) << index;
        // getDefaultValue() is normalised to 0..1; getText() turns it back into the plain value's
        // text.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), text) << id;
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getLabel(), id == "gain" ? "dB" : "") << id;
    };

    int index = 0;
    for (const auto& g : globals)
        check (index++, g.id, g.name, g.defaultText);
    for (int op = 0; op < 4; ++op)
        for (const auto& f : operatorFields)
        {
            // Operators 1-3 start at the quietest level and only operator 4 at full level.
            const juce::String text = (juce::String (f.id) == "tl" && op == 3) ? "0" : f.defaultText;
            check (index++, operatorParameterId (op, f.id), "Op" + juce::String (op + 1) + " " + f.name, text);
        }

    // Fixed indices guard the loops above: 9 is the first operator field, and 9 + 3 * 11 + 10 = 52
    // is the last.
    EXPECT_EQ (list[9]->getName (100), "Op1 Attack");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (list[52])->getParameterID(), "op4_ssg");
}

TEST (Parameters, ClassesAndRanges)
{
    VezivurEZProcessor proc;
    // getParameter() returns null for an unknown id, so a renamed parameter crashes here instead
    // of failing an expectation.
    const auto range = [&] (const char* id) { return proc.parameters.getParameter (id)->getNormalisableRange(); };

    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (proc.parameters.getParameter ("alg")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (proc.parameters.getParameter ("fb")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (proc.parameters.getParameter ("ladder")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (proc.parameters.getParameter ("gain")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (proc.parameters.getParameter ("op3_dt")), nullptr);

    const struct { const char* id; float end; } ints[] {
        { "fb", 7 }, { "ams", 3 }, { "pms", 7 }, { "bendRange", 12 }, { "op1_ar", 31 }, { "op2_d1r", 31 },
        { "op3_sl", 15 }, { "op4_d2r", 31 }, { "op1_rr", 15 }, { "op2_tl", 127 }, { "op3_ks", 3 }, { "op4_mul", 15 },
    };
    for (const auto& r : ints)
    {
        EXPECT_EQ (range (r.id).start, 0.0f) << r.id;
        EXPECT_EQ (range (r.id).end, r.end) << r.id;
    }
    EXPECT_EQ (range ("gain").start, -24.0f);
    EXPECT_EQ (range ("gain").end, 18.0f);
    EXPECT_FLOAT_EQ (range ("gain").interval, 0.1f);
    EXPECT_EQ (range ("gain").skew, 1.0f);
}

TEST (Parameters, ValueTextsOfChoices)
{
    VezivurEZProcessor proc;
    // The cast must succeed, so this works only for choice parameters.
    const auto texts = [&] (const char* id)
    { return dynamic_cast<juce::AudioParameterChoice*> (proc.parameters.getParameter (id))->choices; };

    EXPECT_EQ (texts ("alg"), juce::StringArray ({ "1", "2", "3", "4", "5", "6", "7", "8" }));
    EXPECT_EQ (texts ("lfoFreq"), juce::StringArray ({ "3.98 Hz", "5.56 Hz", "6.02 Hz", "6.37 Hz", "6.88 Hz",
                                                       "9.63 Hz", "48.1 Hz", "72.2 Hz" }));
    EXPECT_EQ (texts ("op2_dt"), juce::StringArray ({ "0", "+1", "+2", "+3", "-0", "-1", "-2", "-3" }));
    EXPECT_EQ (texts ("op4_ssg"), juce::StringArray ({ "off", "\\\\\\\\", "\\___", "\\/\\/", "\\---", "////",
                                                       "/---", "/\\/\\", "/___" }));
    // The C++ literal doubles each backslash; the host must receive four characters, not eight.
    EXPECT_EQ (texts ("op1_ssg")[1].length(), 4);
}

TEST (Parameters, GainSnapsToTenthsOfADecibel)
{
    VezivurEZProcessor proc;
    // Steps of 0.1 put 3.14 on 3.1; the tolerance allows for 0.1 having no exact float form.
    setPlain (proc, "gain", 3.14f);
    EXPECT_NEAR (plain (proc, "gain"), 3.1f, 1.0e-5f);
    auto* gain = proc.parameters.getParameter ("gain");
    EXPECT_EQ (gain->getCurrentValueAsText(), "3.1");
    // Values past the end stop at the range's limit of 18 dB.
    setPlain (proc, "gain", 100.0f);
    EXPECT_EQ (plain (proc, "gain"), 18.0f);
}

// The index counts from 0, the number in the id from 1.
TEST (Parameters, OperatorParameterId)
{
    EXPECT_EQ (operatorParameterId (0, "ar"), "op1_ar");
    EXPECT_EQ (operatorParameterId (2, "d1r"), "op3_d1r");
    EXPECT_EQ (operatorParameterId (3, "ssg"), "op4_ssg");
}
