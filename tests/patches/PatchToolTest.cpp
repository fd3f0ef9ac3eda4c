// brakka-patch run as a musician runs it: the built executable, its output and exit code.
#include "PatchFixtures.h"
#include "WopnFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

using namespace patchtest;

namespace
{
struct ToolRun
{
    int exitCode = -1;
    std::string out, err;
};

std::string quoted (const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return q + "'";
}

struct PatchTool : ::testing::Test
{
    TempFolder dir;

    ToolRun run (const std::vector<std::string>& args)
    {
        std::string command = quoted (BRAKKA_PATCH_PATH);
        for (const auto& a : args)
            command += " " + quoted (a);
        const auto outPath = dir.path / "stdout.txt", errPath = dir.path / "stderr.txt";
        command += " >" + quoted (outPath.string()) + " 2>" + quoted (errPath.string());
        ToolRun r;
        const int status = std::system (command.c_str());
        r.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        const auto out = readFile (outPath), err = readFile (errPath);
        r.out.assign (out.begin(), out.end());
        r.err.assign (err.begin(), err.end());
        return r;
    }

    std::string path (const char* name) const { return (dir.path / name).string(); }
};

size_t count (const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST_F (PatchTool, ShowPrintsEveryParameterOfTheSound)
{
    writeFile (path ("bank.opm"), bytesOf (opmFixture()));
    const auto r = run ({ "show", path ("bank.opm"), "--voice", "1" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.out.rfind ("{\"name\":\"Noisy\",\"format\":\"OPM\",\"params\":{\"alg\":7,", 0), 0u) << r.out;
    EXPECT_EQ (count (r.out, "\":"), 53u + 3u) << r.out;
    EXPECT_NE (r.out.find ("\"gain\":9,"), std::string::npos) << "a value the file lacks shows its default";
    EXPECT_NE (r.err.find ("note: "), std::string::npos);

    const auto list = run ({ "list", path ("bank.opm") });
    ASSERT_EQ (list.exitCode, 0);
    EXPECT_EQ (list.out, "0\tBright\n1\tNoisy\n");
}

TEST_F (PatchTool, ConvertsBetweenFormatsAndFromTheFactory)
{
    ASSERT_EQ (run ({ "convert", "factory:Bajo slap", path ("slap.dmp") }).exitCode, 0);
    ASSERT_EQ (run ({ "convert", path ("slap.dmp"), path ("slap.vgi") }).exitCode, 0);
    ASSERT_EQ (run ({ "convert", "factory:0", path ("direct.vgi") }).exitCode, 0);
    EXPECT_EQ (readFile (path ("slap.vgi")), readFile (path ("direct.vgi")));
    EXPECT_EQ (readFile (path ("slap.vgi")).size(), 43u);

    ASSERT_EQ (run ({ "factory", dir.path.string(), "--format", "tfi" }).exitCode, 0);
    size_t tfiFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator (dir.path))
        tfiFiles += entry.path().extension() == ".tfi" && std::filesystem::file_size (entry.path()) == 42;
    EXPECT_EQ (tfiFiles, 46u);
}

TEST_F (PatchTool, FactoryMakesAMissingFolderAndSaysWhatItWrote)
{
    const auto folder = dir.path / "new" / "sounds";
    const auto r = run ({ "factory", folder.string(), "--format", "dmp" });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.out, "wrote 46 sounds to " + folder.string() + "\n");
    EXPECT_EQ (std::distance (std::filesystem::directory_iterator (folder), {}), 46);
}

TEST_F (PatchTool, HelpPrintsTheUsageAndSucceeds)
{
    for (const char* flag : { "--help", "-h" })
    {
        const auto r = run ({ flag });
        EXPECT_EQ (r.exitCode, 0) << flag;
        EXPECT_EQ (r.out.rfind ("usage: brakka-patch show FILE", 0), 0u) << r.out;
        EXPECT_EQ (r.err, "");
    }
}

TEST_F (PatchTool, BadInputGivesOneLineAndNoOutputFile)
{
    writeFile (path ("broken.tfi"), Bytes (41, 0));
    std::filesystem::create_directory (path ("folder.dmp"));
    const std::vector<std::vector<std::string>> cases {
        { "show", path ("broken.tfi") },
        { "show", path ("folder.dmp") },
        { "show", path ("absent.y12") },
        { "convert", path ("broken.tfi"), path ("out.vgi") },
        { "convert", "factory:99", path ("out.vgi") },
        { "convert", "factory:0", path ("out.fui") },
        { "factory", dir.path.string(), "--format", "y12" },
        { "factory", path ("broken.tfi"), "--format", "dmp" },
        { "show", "factory:0", "--voice", "1" },
        { "bank", path ("broken.tfi") },
        { "bank", path ("absent.wopn") },
        { "frobnicate" },
    };
    for (const auto& args : cases)
    {
        const auto r = run (args);
        SCOPED_TRACE (args[0] + " " + (args.size() > 1 ? args[1] : ""));
        EXPECT_NE (r.exitCode, 0);
        EXPECT_EQ (count (r.err, "\n"), 1u) << r.err;
        EXPECT_EQ (r.out, "");
    }
    EXPECT_FALSE (std::filesystem::exists (path ("out.vgi")));
    EXPECT_FALSE (std::filesystem::exists (path ("out.vgi.part")));
}

TEST_F (PatchTool, BankListsItsSetsAndTheirInstruments)
{
    SetBytes gm { "GM", 0, 0, {} }, drums { "Drums", 0, 127, {} };
    gm.instruments[36] = slap();
    drums.instruments[38].name = "Snare";
    drums.instruments[38].percussionNote = 60;
    drums.instruments[38].keyOn = 120;
    writeFile (path ("gm.wopn"), bankBytes (2, 0x08 | 2, { gm }, { drums }));
    const auto r = run ({ "bank", path ("gm.wopn") });
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_EQ (r.err, "");
    EXPECT_EQ (r.out, "WOPN version 2: 1 melodic and 1 percussion sets, LFO on (rate 2)\n"
                      "melodic set 0 (MSB 0, LSB 0): GM\n"
                      "   36\tSlap Bass\n"
                      "percussion set 0 (MSB 127, LSB 0): Drums\n"
                      "   38\tSnare (sounds at note 60)\n");
}
