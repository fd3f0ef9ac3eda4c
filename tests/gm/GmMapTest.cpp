#include "FactoryPresets.h"
#include "GmMap.h"
#include "GmSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

using gm::Family;
using gm::Kind;

namespace
{
// The kinds of sound that may stand in for each GM family. A few families reach across: GM keeps
// the timpani with the strings, the harmonica and accordions with the organs, the bagpipe and
// fiddle with the ethnic instruments, the calliope and voice leads with the leads.
struct FamilyKinds
{
    Family family;
    std::vector<Kind> kinds;
};

const std::vector<FamilyKinds>& familyKinds()
{
    static const std::vector<FamilyKinds> table {
        { Family::piano, { Kind::piano, Kind::keys } },
        { Family::chromaticPercussion, { Kind::mallet, Kind::bell } },
        { Family::organ, { Kind::organ, Kind::freeReed } },
        { Family::guitar, { Kind::guitar } },
        { Family::bass, { Kind::bass } },
        { Family::strings, { Kind::bowed, Kind::plucked, Kind::drum } },
        { Family::ensemble, { Kind::bowed, Kind::voice, Kind::hit } },
        { Family::brass, { Kind::brass } },
        { Family::reed, { Kind::reed } },
        { Family::pipe, { Kind::pipe } },
        { Family::synthLead, { Kind::lead, Kind::pipe, Kind::voice } },
        { Family::synthPad, { Kind::pad, Kind::voice, Kind::bowed } },
        { Family::synthEffects, { Kind::synthEffect, Kind::pad } },
        { Family::ethnic, { Kind::ethnic, Kind::bowed, Kind::reed } },
        { Family::percussive, { Kind::percussion, Kind::drum, Kind::bell, Kind::mallet } },
        { Family::soundEffects, { Kind::effect } },
    };
    return table;
}
} // namespace

TEST (GmMap, EveryProgramPlaysASoundOfItsFamily)
{
    ASSERT_EQ (familyKinds().size(), 16u);
    for (int program = 0; program < gm::numPrograms; ++program)
    {
        SCOPED_TRACE (gm::programName (program));
        const auto& row = familyKinds()[static_cast<size_t> (program / 8)];
        ASSERT_EQ (row.family, gm::familyOf (program));
        const auto kind = gm::kindOf (gm::soundFor (program));
        EXPECT_NE (std::find (row.kinds.begin(), row.kinds.end(), kind), row.kinds.end())
            << "kind " << static_cast<int> (kind);
    }
}

TEST (GmMap, ReferencesAreInRangeAndEveryOwnSoundIsUsed)
{
    std::set<int> ownUsed;
    for (int program = 0; program < gm::numPrograms; ++program)
    {
        const auto sound = gm::soundFor (program);
        if (sound.factory)
            EXPECT_LT (sound.index, numFactoryPresets) << program;
        else
        {
            EXPECT_LT (sound.index, gm::numGmSounds) << program;
            ownUsed.insert (sound.index);
        }
    }
    EXPECT_EQ (ownUsed.size(), static_cast<size_t> (gm::numGmSounds));
}

TEST (GmMap, NamesFamiliesAndPsgLeads)
{
    struct Case
    {
        int program;
        const char* name;
        Family family;
        bool psg;
    };
    for (const auto& c : std::initializer_list<Case> {
             { 0, "Acoustic Grand Piano", Family::piano, false },
             { 24, "Acoustic Guitar (nylon)", Family::guitar, false },
             { 79, "Ocarina", Family::pipe, false },
             { 80, "Lead 1 (square)", Family::synthLead, true },
             { 87, "Lead 8 (bass + lead)", Family::synthLead, true },
             { 88, "Pad 1 (new age)", Family::synthPad, false },
             { 127, "Gunshot", Family::soundEffects, false },
             // Out of range: limited to the nearest program.
             { -5, "Acoustic Grand Piano", Family::piano, false },
             { 300, "Gunshot", Family::soundEffects, false } })
    {
        EXPECT_STREQ (gm::programName (c.program), c.name) << c.program;
        EXPECT_EQ (gm::prefersPsg (c.program), c.psg) << c.program;
        if (c.program >= 0 && c.program < gm::numPrograms)
        {
            EXPECT_EQ (gm::familyOf (c.program), c.family) << c.program;
        }
    }
    const auto top = gm::soundFor (1000), last = gm::soundFor (127);
    EXPECT_EQ (top.factory, last.factory);
    EXPECT_EQ (top.index, last.index);
    EXPECT_EQ (gm::kindOf ({ false, 255 }), Kind::effect);
}

TEST (GmSounds, ValuesAreInTheChipsRangesWithAnAudibleCarrier)
{
    // Algorithms 0-3 end in operator 4 alone; 4 has two outputs, 5 and 6 three, 7 all four.
    constexpr uint8_t carriers[8] { 0x8, 0x8, 0x8, 0x8, 0xa, 0xe, 0xe, 0xf };
    struct Range
    {
        const char* field;
        int low, high;
    };
    constexpr Range operatorRanges[11] { { "ar", 1, 31 }, { "d1r", 0, 31 }, { "d2r", 0, 31 },
                                         { "rr", 0, 15 }, { "sl", 0, 15 }, { "tl", 0, 127 },
                                         { "ks", 0, 3 }, { "mul", 0, 15 }, { "dt", 0, 7 },
                                         { "am", 0, 1 }, { "ssg", 0, 15 } };
    std::set<std::string> names;
    for (const auto& sound : gm::gmSounds)
    {
        SCOPED_TRACE (sound.name);
        ASSERT_NE (sound.name, nullptr);
        EXPECT_GT (std::strlen (sound.name), 0u);
        EXPECT_TRUE (names.insert (sound.name).second) << "name used twice";
        const auto& v = sound.values;
        EXPECT_GE (v[0], 0);
        EXPECT_LE (v[0], 7);
        EXPECT_GE (v[1], 0);
        EXPECT_LE (v[1], 7);
        int loudestCarrier = 128;
        for (int op = 0; op < 4; ++op)
        {
            const auto base = static_cast<size_t> (2 + 11 * op);
            for (size_t k = 0; k < 11; ++k)
            {
                EXPECT_GE (v[base + k], operatorRanges[k].low) << "op" << op + 1 << " " << operatorRanges[k].field;
                EXPECT_LE (v[base + k], operatorRanges[k].high) << "op" << op + 1 << " " << operatorRanges[k].field;
            }
            const auto ssg = v[base + 10];
            EXPECT_TRUE (ssg == 0 || ssg >= 8) << "op" << op + 1 << " ssg";
            if ((carriers[v[0] & 7] >> op) & 1)
                loudestCarrier = std::min (loudestCarrier, v[base + 5]);
        }
        EXPECT_LT (loudestCarrier, 40);
        const std::array<int, 4> lfoHigh { 1, 7, 3, 7 };
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_GE (v[46 + k], 0);
            EXPECT_LE (v[46 + k], lfoHigh[k]);
        }
    }
}
