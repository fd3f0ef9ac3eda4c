// Each reader against a hand-made file, then a table of malformed inputs.
#include "PatchFile.h"
#include "PatchFixtures.h"

#include <gtest/gtest.h>

using namespace patches;
using namespace patchtest;

namespace
{
Patch readOne (Format f, const Bytes& bytes)
{
    const auto r = readPatchBytes (f, bytes);
    EXPECT_TRUE (r.ok()) << r.error;
    return r.ok() ? r.voices[0] : Patch {};
}

void expectOperatorOrder (const Patch& p)
{
    EXPECT_EQ (p.ops[0].tl, 10);
    EXPECT_EQ (p.ops[1].tl, 30);
    EXPECT_EQ (p.ops[2].tl, 20);
    EXPECT_EQ (p.ops[3].tl, 40);
    EXPECT_EQ (p.alg, 4);
    EXPECT_EQ (p.fb, 5);
}
} // namespace

TEST (PatchReaders, TfiDetuneIsCentredAndSsgNeedsItsEnableBit)
{
    const auto p = readOne (Format::tfi, tfiFixture (false));
    expectOperatorOrder (p);
    EXPECT_EQ (p.ops[0].dt, 0); // 3: none
    EXPECT_EQ (p.ops[2].dt, 6); // 1: -2
    EXPECT_EQ (p.ops[1].dt, 2); // 5: +2
    EXPECT_EQ (p.ops[3].dt, 3); // 6: +3
    EXPECT_EQ (p.ops[0].ssg, 0);
    EXPECT_EQ (p.ops[3].ssg, 9);
    EXPECT_EQ (p.ops[2].ks, 1);
    EXPECT_EQ (p.ops[1].d1r, 7);
    EXPECT_EQ (p.ops[1].d2r, 2);
    EXPECT_EQ (p.ops[1].rr, 9);
    EXPECT_EQ (p.ops[1].sl, 4);
    EXPECT_FALSE (p.ops[2].am);
}

TEST (PatchReaders, VgiAddsLfoSensitivityAndAmInTheDecayByte)
{
    const auto p = readOne (Format::vgi, tfiFixture (true));
    expectOperatorOrder (p);
    EXPECT_EQ (p.ams, 2);
    EXPECT_EQ (p.pms, 5);
    EXPECT_TRUE (p.ops[2].am);
    EXPECT_EQ (p.ops[2].d1r, 6);
    EXPECT_FALSE (p.ops[0].am);
}

TEST (PatchReaders, DmpWithAndWithoutTheSystemByte)
{
    const auto newest = readOne (Format::dmp, dmpFixture (11));
    for (int version : { 0, 9, 10, 11 })
    {
        SCOPED_TRACE (version);
        const auto r = readPatchBytes (Format::dmp, dmpFixture (version));
        ASSERT_TRUE (r.ok()) << r.error;
        const auto& p = r.voices[0];
        expectOperatorOrder (p);
        EXPECT_EQ (p.pms, 3);
        EXPECT_EQ (p.ams, 2);
        EXPECT_TRUE (p.ops[2].am);
        EXPECT_FALSE (p.ops[1].am);
        EXPECT_EQ (p.ops[0].dt, 0); // none: centred 3, or version 0's plain 0
        EXPECT_EQ (p.ops[2].dt, 7); // -3
        EXPECT_EQ (p.ops[1].dt, 3); // +3
        EXPECT_EQ (p.ops[3].ssg, 13);
        EXPECT_EQ (p.ops[2].ks, 1);
        EXPECT_EQ (p.ops[2].d2r, 1);
        EXPECT_EQ (p, newest);
        EXPECT_TRUE (r.notes.empty());
    }
}

TEST (PatchReaders, Y12HoldsRegisterBytesAndAName)
{
    const auto p = readOne (Format::y12, y12Fixture());
    expectOperatorOrder (p);
    EXPECT_EQ (p.name, "Slap bass");
    EXPECT_EQ (p.ops[2].dt, 5);
    EXPECT_EQ (p.ops[2].mul, 3);
    EXPECT_EQ (p.ops[2].ks, 1);
    EXPECT_EQ (p.ops[2].ar, 30);
    EXPECT_TRUE (p.ops[2].am);
    EXPECT_EQ (p.ops[2].d1r, 10);
    EXPECT_EQ (p.ops[2].ssg, 11);
    EXPECT_EQ (p.ops[2].sl, 3);
    EXPECT_EQ (p.ops[2].rr, 8);
    EXPECT_EQ (p.ops[1].dt, 2);
    EXPECT_EQ (p.ops[3].dt, 7);
    EXPECT_EQ (p.ops[3].ssg, 0);
    EXPECT_FALSE (p.ops[1].am);
}

TEST (PatchReaders, OpmOffersEveryVoiceAndNotesWhatItDrops)
{
    const auto r = readPatchBytes (Format::opm, bytesOf (opmFixture()));
    ASSERT_TRUE (r.ok()) << r.error;
    ASSERT_EQ (r.voices.size(), 2u);
    const auto& p = r.voices[0];
    expectOperatorOrder (p); // M1 C1 M2 C2 are operators 1 2 3 4
    EXPECT_EQ (p.name, "Bright");
    EXPECT_EQ (p.ams, 2);
    EXPECT_EQ (p.pms, 3);
    EXPECT_EQ (p.ops[1].dt, 6); // the sibling's detune is the same code
    EXPECT_TRUE (p.ops[1].am);
    EXPECT_FALSE (p.ops[2].am);
    EXPECT_EQ (p.ops[1].d2r, 1);
    EXPECT_EQ (p.ops[1].sl, 3);
    EXPECT_EQ (r.voices[1].name, "Noisy");
    EXPECT_EQ (r.voices[1].alg, 7);

    std::string notes;
    for (const auto& n : r.notes)
        notes += n + "\n";
    EXPECT_NE (notes.find ("LFO"), std::string::npos) << notes;
    EXPECT_NE (notes.find ("noise"), std::string::npos) << notes;
    EXPECT_NE (notes.find ("DT2"), std::string::npos) << notes;
    EXPECT_EQ (notes.find ("voice 1:"), std::string::npos) << "the first voice drops nothing:\n" << notes;
}

TEST (PatchReaders, FuiFeatureFormat)
{
    const auto r = readPatchBytes (Format::fui, fuiFixture());
    ASSERT_TRUE (r.ok()) << r.error;
    const auto& p = r.voices[0];
    expectOperatorOrder (p);
    EXPECT_EQ (p.name, "Brass");
    EXPECT_EQ (p.ams, 2);
    EXPECT_EQ (p.pms, 3);
    EXPECT_EQ (p.ops[2].dt, 6);
    EXPECT_EQ (p.ops[1].dt, 2);
    EXPECT_EQ (p.ops[3].dt, 3);
    EXPECT_TRUE (p.ops[2].am);
    EXPECT_EQ (p.ops[2].d1r, 6);
    EXPECT_EQ (p.ops[2].ssg, 11);
    EXPECT_EQ (p.ops[3].ssg, 13);
    ASSERT_EQ (r.notes.size(), 1u); // DT2 on operator 3
    EXPECT_NE (r.notes[0].find ("DT2"), std::string::npos);
}

TEST (PatchReaders, FuiOldFormat)
{
    // Old OPN library files say 2 operators over the four they hold; all four play.
    for (int count : { 4, 2 })
    {
        SCOPED_TRACE (count);
        const auto r = readPatchBytes (Format::fui, oldFuiFixture (4, count));
        ASSERT_TRUE (r.ok()) << r.error;
        const auto& p = r.voices[0];
        expectOperatorOrder (p);
        EXPECT_EQ (p.name, "Lead");
        EXPECT_EQ (p.pms, 3);
        EXPECT_EQ (p.ams, 2);
        EXPECT_TRUE (p.ops[2].am);
        EXPECT_EQ (p.ops[2].dt, 6);
        EXPECT_EQ (p.ops[1].dt, 2);
        EXPECT_EQ (p.ops[3].dt, 3);
        EXPECT_EQ (p.ops[2].ssg, 11);
        EXPECT_EQ (p.ops[3].ssg, 13);
        EXPECT_EQ (p.ops[2].ks, 1);
        EXPECT_EQ (p.ops[3].mul, 4);
        ASSERT_EQ (r.notes.size(), 1u); // DT2 on operator 3
        EXPECT_NE (r.notes[0].find ("DT2"), std::string::npos);
    }
}

namespace
{
struct Malformed
{
    const char* label;
    Format format;
    Bytes bytes;
    const char* expected; // part of the one-line error
};

Bytes changed (Bytes b, size_t at, int value)
{
    b.at (at) = static_cast<uint8_t> (value);
    return b;
}

Bytes truncated (Bytes b, size_t size)
{
    b.resize (size);
    return b;
}

std::vector<Malformed> malformedCases()
{
    const auto tfi = tfiFixture (false);
    const auto vgi = tfiFixture (true);
    const auto dmp = dmpFixture (11);
    const auto y12 = y12Fixture();
    const auto fui = fuiFixture();
    auto v0Long = dmpFixture (0);
    v0Long.push_back (0);
    auto v10Count = dmpFixture (10);
    v10Count.insert (v10Count.begin() + 2, 2);
    auto badName = y12;
    badName[0x50] = 0xc3;
    badName[0x51] = 0x28;
    auto noFm = fui;
    noFm.resize (4 + 2 + 2 + 4 + 6);
    appendText (noFm, "EN", false);
    return {
        { "tfi empty", Format::tfi, {}, "42 bytes" },
        { "tfi truncated", Format::tfi, truncated (tfi, 41), "42 bytes" },
        { "tfi too long", Format::tfi, tfiFixture (true), "42 bytes" },
        { "tfi algorithm", Format::tfi, changed (tfi, 0, 8), "algorithm 8" },
        { "tfi detune", Format::tfi, changed (tfi, 3, 7), "DT 7" },
        { "tfi level", Format::tfi, changed (tfi, 4, 128), "TL 128" },
        { "vgi sensitivity", Format::vgi, changed (vgi, 2, 0x80), "AMS/PMS" },
        { "vgi decay", Format::vgi, changed (vgi, 8, 0x40), "DR byte" },
        { "dmp empty", Format::dmp, {}, "empty" },
        { "dmp version", Format::dmp, changed (dmp, 0, 5), "unknown file version 5" },
        { "dmp other system", Format::dmp, changed (dmp, 1, 0x04), "another system" },
        { "dmp sibling chip", Format::dmp, changed (dmp, 1, 0x08), "other FM chip" },
        { "dmp standard", Format::dmp, changed (dmp, 2, 0), "non-FM" },
        { "dmp truncated", Format::dmp, truncated (dmp, 50), "FM data is 47 bytes" },
        { "dmp header only", Format::dmp, truncated (dmp, 2), "header" },
        { "dmp detune", Format::dmp, changed (dmp, 7 + 8, 8), "DT 8" },
        { "dmp v9 truncated", Format::dmp, truncated (dmpFixture (9), 50), "FM data is 47 bytes, expected 48" },
        { "dmp v9 header only", Format::dmp, truncated (dmpFixture (9), 2), "FM data is 0 bytes" },
        { "dmp v0 truncated", Format::dmp, truncated (dmpFixture (0), 48), "FM data is 47 bytes, expected 48" },
        { "dmp v0 too long", Format::dmp, v0Long, "FM data is 49 bytes, expected 48" },
        { "dmp v0 version only", Format::dmp, truncated (dmpFixture (0), 1), "FM data is 0 bytes" },
        { "dmp v0 detune", Format::dmp, changed (dmpFixture (0), 5 + 8, 8), "DT 8" },
        { "dmp v0 pitch sensitivity", Format::dmp, changed (dmpFixture (0), 1, 8), "LFO" },
        { "dmp v10 operator count", Format::dmp, v10Count, "2 operators" },
        { "dmp am", Format::dmp, changed (dmp, 7 + 6, 2), "AM 2" },
        { "y12 size", Format::y12, truncated (y12, 127), "128 bytes" },
        { "y12 algorithm", Format::y12, changed (y12, 0x40, 9), "algorithm 9" },
        { "y12 name", Format::y12, badName, "UTF-8" },
        { "opm empty", Format::opm, {}, "no voice" },
        { "opm binary", Format::opm, Bytes { 0x40, 0x3a, 0, 1 }, "not text" },
        { "opm short CH", Format::opm, bytesOf ("@:0 x\nCH: 64 0 0 0 0 120\nM1: 1 1 1 1 1 1 1 1 1 0 0\n"
                                                             "C1: 1 1 1 1 1 1 1 1 1 0 0\nM2: 1 1 1 1 1 1 1 1 1 0 0\n"
                                                             "C2: 1 1 1 1 1 1 1 1 1 0 0\n"),
          "CH line" },
        { "opm missing operator", Format::opm,
          bytesOf ("@:0 x\nCH: 64 0 0 0 0 120 0\nM1: 1 1 1 1 1 1 1 1 1 0 0\nC1: 1 1 1 1 1 1 1 1 1 0 0\n"
                   "M2: 1 1 1 1 1 1 1 1 1 0 0\n"),
          "no C2" },
        { "opm level", Format::opm,
          bytesOf ("@:0 x\nCH: 64 0 0 0 0 120 0\nM1: 1 1 1 1 1 128 1 1 1 0 0\nC1: 1 1 1 1 1 1 1 1 1 0 0\n"
                   "M2: 1 1 1 1 1 1 1 1 1 0 0\nC2: 1 1 1 1 1 1 1 1 1 0 0\n"),
          "out of range" },
        { "opm name", Format::opm, bytesOf ("@:0 \xff\xfe\nCH: 64 0 0 0 0 120 0\nM1: 1 1 1 1 1 1 1 1 1 0 0\n"
                                             "C1: 1 1 1 1 1 1 1 1 1 0 0\nM2: 1 1 1 1 1 1 1 1 1 0 0\n"
                                             "C2: 1 1 1 1 1 1 1 1 1 0 0\n"),
          "UTF-8" },
        { "fui magic", Format::fui, bytesOf ("FIN"), "not a Furnace" },
        { "fui version", Format::fui, fuiFixture (100), "unknown format version 100" },
        { "fui type", Format::fui, fuiFixture (219, 2), "not an FM" },
        { "fui truncated feature", Format::fui, truncated (fui, fui.size() - 10), "past the end" },
        { "fui no FM", Format::fui, noFm, "no FM data" },
        { "fui two operators", Format::fui, changed (fui, 4 + 2 + 2 + 4 + 6 + 4, 0x32), "2 operators" },
        { "fui name", Format::fui, fuiFixture (219, 1, "\xc3\x28"), "UTF-8" },
        { "fui old pointer", Format::fui, changed (oldFuiFixture(), 20, 0xff), "instrument block" },
        { "fui old truncated", Format::fui, oldFuiFixture (3), "truncated" },
        { "fui old two operators truncated", Format::fui, oldFuiFixture (3, 2), "truncated" },
        { "fui old two operators cut short", Format::fui, truncated (oldFuiFixture (4, 2), 32 + 12 + 5 + 8 + 4 * 32 - 1),
          "truncated" },
        { "fui old operator count", Format::fui, oldFuiFixture (4, 3), "operator count 3 is out of range" },
        { "fui old detune", Format::fui, changed (oldFuiFixture(), 32 + 12 + 5 + 8 + 9, 9), "out of range" },
    };
}
} // namespace

TEST (PatchReaders, MalformedInputsGiveOneLineErrors)
{
    for (const auto& c : malformedCases())
    {
        SCOPED_TRACE (c.label);
        const auto r = readPatchBytes (c.format, c.bytes);
        EXPECT_FALSE (r.ok());
        EXPECT_TRUE (r.voices.empty());
        EXPECT_NE (r.error.find (c.expected), std::string::npos) << r.error;
        EXPECT_EQ (r.error.find ('\n'), std::string::npos) << r.error;
    }
}

TEST (PatchFiles, BadFilesAreRefusedBeforeReading)
{
    TempFolder dir;
    const auto empty = dir.path / "empty.tfi";
    writeFile (empty, {});
    const auto huge = dir.path / "huge.tfi";
    writeFile (huge, {});
    std::filesystem::resize_file (huge, uintmax_t { 1 } << 30); // sparse: costs no disk
    const auto folder = dir.path / "folder.tfi";
    std::filesystem::create_directory (folder);
    const auto unknown = dir.path / "noise.bin";
    writeFile (unknown, Bytes (100, 0xee));

    const std::pair<std::filesystem::path, const char*> cases[] {
        { empty, "empty" }, { huge, "too large" }, { folder, "folder" },
        { dir.path / "missing.tfi", "no such file" }, { unknown, "not a sound file" },
    };
    for (const auto& [path, expected] : cases)
    {
        const auto r = readPatchFile (path);
        EXPECT_FALSE (r.ok()) << path;
        EXPECT_NE (r.error.find (expected), std::string::npos) << r.error;
    }
}

TEST (PatchFiles, FormatComesFromTheExtensionOrTheContent)
{
    TempFolder dir;
    const std::pair<const char*, Bytes> files[] {
        { "a.TFI", tfiFixture (false) }, { "b", tfiFixture (true) }, { "c", y12Fixture() },
        { "d", dmpFixture (11) },       { "e", fuiFixture() },        { "f", bytesOf (opmFixture()) },
        { "g", dmpFixture (0) },        { "h", oldFuiFixture (4, 2) },
    };
    const Format expected[] { Format::tfi, Format::vgi, Format::y12, Format::dmp,
                              Format::fui, Format::opm, Format::dmp, Format::fui };
    for (size_t i = 0; i < std::size (files); ++i)
    {
        writeFile (dir.path / files[i].first, files[i].second);
        const auto r = readPatchFile (dir.path / files[i].first);
        ASSERT_TRUE (r.ok()) << files[i].first << ": " << r.error;
        EXPECT_EQ (r.format, expected[i]) << files[i].first;
    }
    // A format without names names the sound after the file.
    EXPECT_EQ (readPatchFile (dir.path / "a.TFI").voices[0].name, "a");
}

TEST (PatchFiles, AFailedWriteLeavesTheOldFile)
{
    TempFolder dir;
    const auto target = dir.path / "keep.tfi";
    writeFile (target, tfiFixture (false));
    std::filesystem::create_directory (dir.path / "blocked.tfi.part");
    const auto e = writeFileAtomically (dir.path / "blocked.tfi", tfiFixture (false));
    EXPECT_NE (e, "");
    EXPECT_FALSE (std::filesystem::exists (dir.path / "blocked.tfi"));
    EXPECT_EQ (writeFileAtomically (target, Bytes { 1, 2 }), "");
    EXPECT_EQ (readFile (target), (Bytes { 1, 2 }));
}
