// WOPN banks built here byte by byte: every field lands where the file says, operators come out
// in the algorithms' numbering, and damaged files are refused with one line and nothing read.
#include "WopnBank.h"
#include "WopnFixtures.h"

#include <gtest/gtest.h>

#include <array>

using namespace patches;
using namespace patchtest;

namespace
{
Bytes smallVersion1() { return bankBytes (1, 0, { SetBytes {} }, {}); }
Bytes smallVersion2() { return bankBytes (2, 0, { SetBytes { "GM", 0, 0, {} } }, {}); }

void expectRefused (const WopnReadResult& r, const std::string& what)
{
    EXPECT_FALSE (r.ok()) << what;
    EXPECT_EQ (r.error.rfind ("WOPN: ", 0), 0u) << what << ": " << r.error;
    EXPECT_EQ (r.error.find ('\n'), std::string::npos) << what;
    EXPECT_TRUE (r.bank.melodic.empty() && r.bank.percussion.empty()) << what;
}
} // namespace

TEST (WopnBank, Version2FieldsLandWhereTheFileSaysThem)
{
    SetBytes gm { "GM", 0, 0, {} }, variation { "Variation", 1, 8, {} }, drums { "Drums", 0, 127, {} };
    gm.instruments[36] = slap();
    variation.instruments[127].name = "Last";
    variation.instruments[127].keyOn = 1;
    drums.instruments[38].name = "Snare";
    drums.instruments[38].percussionNote = 60;
    drums.instruments[38].keyOn = 120;
    drums.instruments[38].keyOff = -5;
    const auto r = readWopn (bankBytes (2, 0x10 | 0x08 | 5, { gm, variation }, { drums }));
    ASSERT_TRUE (r.ok()) << r.error;
    EXPECT_TRUE (r.notes.empty());

    const auto& bank = r.bank;
    EXPECT_EQ (bank.version, 2);
    EXPECT_TRUE (bank.lfoOn);
    EXPECT_EQ (bank.lfoRate, 5);
    EXPECT_TRUE (bank.opna);
    ASSERT_EQ (bank.melodic.size(), 2u);
    ASSERT_EQ (bank.percussion.size(), 1u);
    EXPECT_EQ (bank.melodic[1].name, "Variation");
    EXPECT_EQ (bank.melodic[1].lsb, 1);
    EXPECT_EQ (bank.melodic[1].msb, 8);
    EXPECT_EQ (bank.percussion[0].name, "Drums");
    EXPECT_EQ (bank.percussion[0].msb, 127);

    const auto& bass = bank.melodic[0].instruments[36];
    EXPECT_EQ (bass.name, "Slap Bass");
    EXPECT_EQ (bass.noteOffset, -12);
    EXPECT_EQ (bass.keyOnDelayMs, 400);
    EXPECT_EQ (bass.keyOffDelayMs, 40);
    EXPECT_FALSE (bass.blank);
    EXPECT_EQ (bass.ops[1], (WopnOperator { 0x57, 30, 0x9e, 0x8c, 0x0a, 0x4b, 0x0d }));
    EXPECT_TRUE (bank.melodic[0].instruments[35].blank) << "both delays 0: an empty slot";
    EXPECT_EQ (bank.melodic[1].instruments[127].name, "Last") << "the second set starts where the first ends";
    EXPECT_FALSE (bank.melodic[1].instruments[127].blank);

    const auto& snare = bank.percussion[0].instruments[38];
    EXPECT_EQ (snare.name, "Snare");
    EXPECT_EQ (snare.percussionNote, 60);
    EXPECT_EQ (snare.keyOffDelayMs, -5);

    // As a sound: slots $30, $34, $38, $3C are the algorithms' operators 1, 3, 2, 4.
    const auto p = wopnPatch (bass);
    EXPECT_EQ (checkPatch (p), "");
    EXPECT_EQ (p.name, "Slap Bass");
    EXPECT_EQ (p.alg, 4);
    EXPECT_EQ (p.fb, 5);
    EXPECT_EQ (p.ams, 2);
    EXPECT_EQ (p.pms, 3);
    EXPECT_EQ (p.ops[0].tl, 10);
    EXPECT_EQ (p.ops[2].tl, 30);
    EXPECT_EQ (p.ops[1].tl, 20);
    EXPECT_EQ (p.ops[3].tl, 40);
    PatchOperator third; // slot $34
    third.dt = 5;
    third.mul = 7;
    third.tl = 30;
    third.ks = 2;
    third.ar = 30;
    third.am = true;
    third.d1r = 12;
    third.d2r = 10;
    third.sl = 4;
    third.rr = 11;
    third.ssg = 13;
    EXPECT_EQ (p.ops[2], third);
    EXPECT_EQ (p.ops[1].ssg, 0) << "SSG-EG without its enable bit is off";
    EXPECT_EQ (p.ops[1].sl, 15);
    EXPECT_EQ (p.ops[1].d2r, 31);
    EXPECT_EQ (p.ops[1].dt, 7);
    EXPECT_EQ (p.ops[3].ks, 3);
    EXPECT_EQ (p.ops[3].ssg, 8);
    EXPECT_TRUE (p.ops[3].am);
    EXPECT_EQ (p.ops[3].d1r, 31);
    EXPECT_EQ (p.ops[0].mul, 2);
    EXPECT_EQ (p.ops[0].dt, 1);
}

TEST (WopnBank, Version1HasNoNamesNumbersOrDelays)
{
    SetBytes first, second;
    auto bass = slap();
    bass.keyOn = bass.keyOff = 0; // no delays in version 1
    second.instruments[127] = bass;
    const auto r = readWopn (bankBytes (1, 0x08 | 0x10, { first, second }, {}));
    ASSERT_TRUE (r.ok()) << r.error;
    const auto& bank = r.bank;
    EXPECT_EQ (bank.version, 1);
    EXPECT_TRUE (bank.lfoOn);
    EXPECT_FALSE (bank.opna) << "the chip flag came with version 2";
    ASSERT_EQ (bank.melodic.size(), 2u);
    EXPECT_TRUE (bank.percussion.empty());
    EXPECT_EQ (bank.melodic[1].lsb, 1);
    EXPECT_EQ (bank.melodic[1].msb, 0);
    const auto& last = bank.melodic[1].instruments[127];
    EXPECT_FALSE (last.blank) << "version 1 has no empty slots";
    EXPECT_EQ (last.name, "Slap Bass");
    EXPECT_EQ (wopnPatch (last).ops[3].tl, 40) << "65-byte instruments";
}

TEST (WopnBank, LeftoversAreNotedNotFatal)
{
    SetBytes set;
    set.instruments[0].name = "Pi\xff" "ano";
    auto bytes = bankBytes (2, 0, { set }, {});
    append (bytes, { 1, 2, 3 });
    const auto r = readWopn (bytes);
    ASSERT_TRUE (r.ok()) << r.error;
    EXPECT_EQ (r.bank.melodic[0].instruments[0].name, "");
    EXPECT_EQ (r.notes, (std::vector<std::string> { "names that were not text were left out",
                                                    "3 bytes after the last bank were left out" }));
}

TEST (WopnBank, DamagedFilesAreRefusedWithOneLine)
{
    for (const auto& valid : { smallVersion1(), smallVersion2() })
    {
        ASSERT_TRUE (readWopn (valid).ok());
        for (size_t size = 0; size < valid.size(); ++size)
            expectRefused (readWopn (std::span (valid).first (size)), "cut to " + std::to_string (size) + " bytes");
    }

    const auto edited = [] (Bytes b, size_t at, std::initializer_list<int> values)
    {
        for (const int v : values)
            b[at++] = static_cast<uint8_t> (v);
        return b;
    };
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] {
        { "wrong magic", edited (smallVersion1(), 0, { 'W', 'O', 'P', 'L' }), "WOPN: not a WOPN bank (no WOPN2-BANK or WOPN2-B2NK header)" },
        { "magic without its zero", edited (smallVersion1(), 10, { ' ' }), "WOPN: not a WOPN bank (no WOPN2-BANK or WOPN2-B2NK header)" },
        { "version 99", edited (smallVersion2(), 11, { 99, 0 }), "WOPN: version 99 is newer than this instrument reads (up to 2)" },
        { "version 1 in a version 2 header", edited (smallVersion2(), 11, { 1, 0 }), "WOPN: version 1 in a version 2 header" },
        { "65535 banks of each kind", edited (smallVersion1(), 11, { 0xff, 0xff, 0xff, 0xff }),
          "WOPN: 65535 melodic and 65535 percussion banks need 1090502416 bytes; the file has 8336" },
        { "65535 version 2 banks", edited (smallVersion2(), 13, { 0xff, 0xff }),
          "WOPN: 65535 melodic and 0 percussion banks need 581033328 bytes; the file has 8884" },
        { "one bank too many", edited (smallVersion1(), 13, { 0, 1 }), "WOPN: 1 melodic and 1 percussion banks need 16656 bytes; the file has 8336" },
        { "no banks", edited (smallVersion1(), 11, { 0, 0 }), "WOPN: the file holds no banks" },
    };
    for (const auto& c : cases)
    {
        const auto r = readWopn (c.bytes);
        expectRefused (r, c.what);
        EXPECT_EQ (r.error, c.error) << c.what;
    }
}

TEST (WopnBank, FilesOnDisk)
{
    TempFolder folder;
    const auto path = folder.path / "bank.wopn";
    writeFile (path, smallVersion2());
    const auto r = readWopnFile (path);
    ASSERT_TRUE (r.ok()) << r.error;
    EXPECT_EQ (r.bank.melodic.at (0).name, "GM");

    EXPECT_EQ (readWopnFile (folder.path / "none.wopn").error, "WOPN: cannot open none.wopn: no such file");
    EXPECT_EQ (readWopnFile (folder.path).error, "WOPN: " + folder.path.filename().string() + " is not a regular file");
}
