#include "FactoryPresets.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <set>

TEST (FactoryTable, FamiliesAreContiguousAndValuesInRange)
{
    const std::pair<const char*, int> families[] {
        { "Bajos", 7 }, { "Teclados", 6 }, { "Bronces y vientos", 5 }, { "Cuerdas y colchones", 6 },
        { "Melodías", 7 }, { "Campanas", 5 }, { "Batería", 7 }, { "Efectos", 3 },
    };
    size_t index = 0;
    for (const auto& [family, size] : families)
        for (int i = 0; i < size; ++i, ++index)
            EXPECT_STREQ (factoryPresets[index].familyName, family) << index;
    EXPECT_EQ (index, factoryPresets.size());

    const int operatorMax[] { 31, 31, 31, 15, 15, 127, 3, 15, 7, 1, 15 };
    int lfoPrograms = 0;
    for (const auto& p : factoryPresets)
    {
        EXPECT_LE (p.values[0], 7);
        EXPECT_LE (p.values[1], 7);
        for (int op = 0; op < 4; ++op)
            for (int f = 0; f < 11; ++f)
            {
                const int v = p.values[(size_t) (2 + 11 * op + f)];
                EXPECT_GE (v, 0) << p.presetName;
                EXPECT_LE (v, operatorMax[f]) << p.presetName;
                if (f == 10)
                {
                    EXPECT_TRUE (v == 0 || v == 8 || v == 11 || v == 14) << p.presetName;
                }
            }
        lfoPrograms += p.values[46];
        if (p.values[46] == 0)
        {
            EXPECT_EQ (p.values[47] + p.values[48] + p.values[49], 0) << p.presetName;
        }
    }
    EXPECT_EQ (lfoPrograms, 13);
}

TEST (Programs, NamesAndRange)
{
    VezivurEZProcessor proc;
    EXPECT_EQ (proc.getNumPrograms(), 46);
    EXPECT_EQ (proc.getProgramName (0), "Bajo slap");
    EXPECT_EQ (proc.getProgramName (45), "Robot");
    EXPECT_EQ (proc.getProgramName (5), juce::String::fromUTF8 ("Bajo \xc3\xa1" "cido"));
    EXPECT_EQ (proc.getProgramName (5).length(), 10);
    EXPECT_EQ (proc.getProgramName (46), "");
    EXPECT_EQ (proc.getProgramName (-1), "");
    std::set<juce::String> names;
    for (int i = 0; i < 46; ++i)
        names.insert (proc.getProgramName (i));
    EXPECT_EQ (names.size(), 46u);
    EXPECT_FALSE (names.count (""));
}

TEST (Programs, NewInstanceStartsOnTheFirstProgram)
{
    VezivurEZProcessor proc;
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    EXPECT_EQ (plain (proc, "alg"), 0.0f);
    EXPECT_EQ (plain (proc, "fb"), 6.0f);
    EXPECT_EQ (plain (proc, "op1_tl"), 28.0f);
    EXPECT_EQ (plain (proc, "op4_d2r"), 3.0f);
    EXPECT_EQ (plain (proc, "op4_rr"), 9.0f);
    EXPECT_EQ (plain (proc, "op4_sl"), 2.0f);
    EXPECT_EQ (plain (proc, "gain"), 9.0f);
}

TEST (Programs, SelectingSetsEveryPatchSlot)
{
    VezivurEZProcessor proc;
    setPlain (proc, "gain", -3.0f);
    setPlain (proc, "ladder", 0.0f);
    setPlain (proc, "bendRange", 7.0f);

    const char* slotSuffixes[] { "ar", "d1r", "d2r", "rr", "sl", "tl", "ks", "mul", "dt", "am" };
    for (int index = 0; index < 46; ++index)
    {
        proc.setCurrentProgram (index);
        EXPECT_EQ (proc.getCurrentProgram(), index);
        const auto& v = factoryPresets[(size_t) index].values;
        EXPECT_EQ (plain (proc, "alg"), (float) v[0]);
        EXPECT_EQ (plain (proc, "fb"), (float) v[1]);
        EXPECT_EQ (plain (proc, "lfoOn"), (float) v[46]);
        EXPECT_EQ (plain (proc, "lfoFreq"), (float) v[47]);
        EXPECT_EQ (plain (proc, "ams"), (float) v[48]);
        EXPECT_EQ (plain (proc, "pms"), (float) v[49]);
        for (int op = 0; op < 4; ++op)
        {
            const int base = 2 + 11 * op;
            for (int k = 0; k < 10; ++k)
                EXPECT_EQ (plain (proc, operatorParameterId (op, slotSuffixes[k]).toRawUTF8()), (float) v[(size_t) (base + k)])
                    << index << " op" << op + 1 << slotSuffixes[k];
            const int ssg = v[(size_t) (base + 10)];
            EXPECT_EQ (plain (proc, operatorParameterId (op, "ssg").toRawUTF8()), (float) (ssg == 0 ? 0 : ssg - 7));
        }
        EXPECT_EQ (plain (proc, "gain"), -3.0f);
        EXPECT_EQ (plain (proc, "ladder"), 0.0f);
        EXPECT_EQ (plain (proc, "bendRange"), 7.0f);
    }
}

TEST (Programs, SsgAndAlgorithmExamples)
{
    VezivurEZProcessor proc;
    proc.setCurrentProgram (23);
    EXPECT_EQ (proc.parameters.getParameter ("op2_ssg")->getCurrentValueAsText(), "\\---");
    EXPECT_EQ (proc.parameters.getParameter ("op4_ssg")->getCurrentValueAsText(), "/\\/\\");
    EXPECT_EQ (plain (proc, "op1_ssg"), 0.0f);
    EXPECT_EQ (plain (proc, "op3_ssg"), 0.0f);
    proc.setCurrentProgram (10);
    EXPECT_EQ (proc.parameters.getParameter ("alg")->getCurrentValueAsText(), "8");
}

TEST (Programs, OutOfRangeIndicesChangeNothing)
{
    VezivurEZProcessor proc;
    proc.setCurrentProgram (3);
    setPlain (proc, "op1_tl", 77);
    for (int bad : { 46, -1, 1000, std::numeric_limits<int>::min() })
    {
        proc.setCurrentProgram (bad);
        EXPECT_EQ (proc.getCurrentProgram(), 3);
        EXPECT_EQ (plain (proc, "op1_tl"), 77.0f);
    }
}

TEST (Programs, SetParameterValueByIdIgnoresUnknownIds)
{
    VezivurEZProcessor proc;
    proc.setParameterValue ("op3_mul", 9.0f);
    EXPECT_EQ (plain (proc, "op3_mul"), 9.0f);
    proc.setParameterValue ("nope", 1.0f);
    proc.setParameterValue ("fb", 99.0f); // snapped into range
    EXPECT_EQ (plain (proc, "fb"), 7.0f);
}
