// brakka-vgm run as a user runs it: the built executable on files in a temporary folder.
#include "VgmBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using vgmtest::VgmBytes;

namespace
{
struct Run
{
    int exitCode = -1;
    std::string output;
};

Run runTool (const std::string& args)
{
    Run run;
    const std::string command = std::string (BRAKKA_VGM_PATH) + " " + args + " 2>&1";
    FILE* pipe = ::popen (command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread (buffer, 1, sizeof (buffer), pipe)) > 0)
        run.output.append (buffer, n);
    const int status = ::pclose (pipe);
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return run;
}

struct Wav
{
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t frames = 0;
    double peak = 0.0;
    std::vector<double> left;   // the first channel, as -1..1
};

// Reads the WAV files the tool writes: PCM 24-bit or float 32-bit, stereo.
bool readWav (const std::filesystem::path& path, Wav& wav)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<uint8_t> b ((std::istreambuf_iterator<char> (in)), {});
    if (b.size() < 12 || std::string (b.begin(), b.begin() + 4) != "RIFF")
        return false;
    size_t at = 12;
    while (at + 8 <= b.size())
    {
        const std::string id (b.begin() + static_cast<long> (at), b.begin() + static_cast<long> (at) + 4);
        const uint32_t size = vgmtest::get32 (b, at + 4);
        if (id == "fmt ")
        {
            wav.format = static_cast<uint16_t> (b[at + 8] | b[at + 9] << 8);
            wav.channels = static_cast<uint16_t> (b[at + 10] | b[at + 11] << 8);
            wav.rate = vgmtest::get32 (b, at + 12);
            wav.bits = static_cast<uint16_t> (b[at + 22] | b[at + 23] << 8);
        }
        if (id == "data")
        {
            const size_t frameBytes = static_cast<size_t> (wav.channels) * wav.bits / 8;
            if (frameBytes == 0 || at + 8 + size > b.size())
                return false;
            wav.frames = size / frameBytes;
            for (uint64_t f = 0; f < wav.frames; ++f)
            {
                const size_t p = at + 8 + static_cast<size_t> (f) * frameBytes;
                double v = 0.0;
                if (wav.bits == 24)
                {
                    int32_t s = b[p] | b[p + 1] << 8 | b[p + 2] << 16;
                    if (s & 0x800000)
                        s -= 0x1000000;
                    v = s / 8388608.0;
                }
                else
                {
                    float x = 0.0f;
                    std::memcpy (&x, &b[p], 4);
                    v = x;
                }
                wav.left.push_back (v);
                wav.peak = std::max (wav.peak, std::abs (v));
            }
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// Channel 1, algorithm 7 (every operator heard), instant attack, A4-ish, keyed on.
VgmBytes note()
{
    VgmBytes file;
    file.add ({ 0x52, 0xb0, 0x07, 0x52, 0xb4, 0xc0 });
    for (int op = 0; op < 4; ++op)
        file.add ({ 0x52, 0x30 + 4 * op, 0x01, 0x52, 0x40 + 4 * op, 0x10, 0x52, 0x50 + 4 * op, 0x1f });
    return file.add ({ 0x52, 0xa4, 0x22, 0x52, 0xa0, 0x69 });
}

struct VgmTool : ::testing::Test
{
    std::filesystem::path dir;
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path()
            / ("vgm-tool-" + std::to_string (::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories (dir);
    }
    void TearDown() override { std::filesystem::remove_all (dir); }

    std::string save (const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto path = dir / name;
        std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data()),
                                                     static_cast<std::streamsize> (bytes.size()));
        return path.string();
    }
    size_t filesInDir() const
    {
        return static_cast<size_t> (std::distance (std::filesystem::directory_iterator (dir), {}));
    }
};
} // namespace

TEST_F (VgmTool, PlaysANoteAtTheAskedRateAndFormat)
{
    // A tenth of a second of silence, then the note for 0.2 s: 4410 + 8820 samples.
    auto file = VgmBytes().add ({ 0x61, 0x3a, 0x11 });
    const auto patch = note().bytes;
    file.bytes.insert (file.bytes.end(), patch.begin() + 0x100, patch.end());
    file.add ({ 0x52, 0x28, 0xf0, 0x61, 0x74, 0x22, 0x50, 0x9f, 0x50, 0xbf, 0x66 });
    const auto in = save ("note.vgm", file.bytes);
    const auto out = dir / "note.wav";

    const auto run = runTool (in + " " + out.string() + " -r 48000");
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_NE (run.output.find ("SN76489: 2 writes skipped"), std::string::npos) << run.output;
    Wav wav;
    ASSERT_TRUE (readWav (out, wav));
    EXPECT_EQ (wav.format, 1);
    EXPECT_EQ (wav.bits, 24);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.rate, 48000u);
    EXPECT_EQ (wav.frames, 14400u); // (4410 + 8820) * 48000 / 44100
    EXPECT_GT (wav.peak, 0.05);
    // Silent before the key-on at 0.1 s, sounding right after it.
    double before = 0.0, after = 0.0;
    for (size_t i = 0; i < 4700; ++i)
        before = std::max (before, std::abs (wav.left[i]));
    for (size_t i = 4800; i < 5300; ++i)
        after = std::max (after, std::abs (wav.left[i]));
    EXPECT_LT (before, 1e-6);
    EXPECT_GT (after, 0.01);
    EXPECT_EQ (filesInDir(), 2u); // no temporary left behind
}

// A file with both chips: the PSG is heard, the FM part is what the same file without the PSG
// bytes gives (the difference is the PSG alone), and a PSG-only file plays.
TEST_F (VgmTool, PlaysThePsgBesideTheFmChip)
{
    // PSG tone 0 at period 0xFE (440.4 Hz), full volume; one Game Gear stereo byte to skip.
    const std::vector<int> psg = { 0x50, 0x8e, 0x50, 0x0f, 0x50, 0x90, 0x4f, 0xff };
    auto make = [&] (bool withPsg, bool withFm)
    {
        auto file = withFm ? note() : VgmBytes (0x171, 0x100, 0);
        file.set32 (0x0c, 3579545);
        if (withFm)
            file.add ({ 0x52, 0x28, 0xf0 });
        if (withPsg)
            for (int b : psg)
                file.add ({ b });
        return file.add ({ 0x61, 0x44, 0xac, 0x66 }).bytes; // one second
    };
    const auto both = save ("both.vgm", make (true, true));
    const auto fmOnly = save ("fm.vgm", make (false, true));
    const auto psgOnly = save ("psg.vgm", make (true, false));

    auto play = [&] (const std::string& in, Wav& wav)
    {
        const auto out = dir / "out.wav";
        const auto run = runTool (in + " " + out.string() + " --float");
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (readWav (out, wav));
        return run.output;
    };
    Wav mixed, fm, alone;
    const auto output = play (both, mixed);
    EXPECT_NE (output.find ("Game Gear stereo: 1 write skipped"), std::string::npos) << output;
    EXPECT_EQ (output.find ("SN76489"), std::string::npos) << output;
    play (fmOnly, fm);
    play (psgOnly, alone);
    ASSERT_EQ (mixed.frames, 44100u);
    ASSERT_EQ (fm.frames, mixed.frames);
    ASSERT_EQ (alone.frames, mixed.frames);

    // Mixed minus FM is the PSG-only file's output, up to float rounding, and a 440 Hz square.
    std::vector<double> difference (mixed.left.size());
    int crossings = 0;
    double worst = 0.0, peak = 0.0;
    for (size_t i = 0; i < difference.size(); ++i)
    {
        difference[i] = mixed.left[i] - fm.left[i];
        worst = std::max (worst, std::abs (difference[i] - alone.left[i]));
        peak = std::max (peak, std::abs (alone.left[i]));
        if (i > 4410 && difference[i - 1] < 0.0 && difference[i] >= 0.0)
            ++crossings;
    }
    EXPECT_LT (worst, 1e-6);
    EXPECT_GT (peak, 0.04);
    EXPECT_NEAR (crossings, 440.4 * 0.9, 2.0);
}

// HQ conversion: the file lines up with the linear one, frame for frame as long, with the note
// where it was; only the sound between differs.
TEST_F (VgmTool, HqResamplingLinesUpWithLinear)
{
    auto file = VgmBytes().add ({ 0x61, 0x3a, 0x11 });
    const auto patch = note().bytes;
    file.bytes.insert (file.bytes.end(), patch.begin() + 0x100, patch.end());
    file.add ({ 0x52, 0x28, 0xf0, 0x61, 0x74, 0x22, 0x66 });
    const auto in = save ("note.vgm", file.bytes);
    Wav wav[2];
    for (const int hq : { 0, 1 })
    {
        const auto out = dir / (hq ? "hq.wav" : "linear.wav");
        const auto run = runTool (in + " " + out.string() + " -q -r 48000 --float" + (hq ? " --resampling hq" : ""));
        ASSERT_EQ (run.exitCode, 0) << run.output;
        ASSERT_TRUE (readWav (out, wav[hq]));
    }
    ASSERT_EQ (wav[1].frames, wav[0].frames);
    EXPECT_NE (wav[1].left, wav[0].left);
    // The key-on at 0.1 s (frame 4800): both silent well before it and sounding at once after it,
    // the HQ note as loud as the linear one.
    double before = 0.0, after = 0.0;
    for (size_t i = 0; i < 4700; ++i)
        before = std::max (before, std::abs (wav[1].left[i]));
    for (size_t i = 4800; i < 4900; ++i)
        after = std::max (after, std::abs (wav[1].left[i]));
    EXPECT_LT (before, 1e-6);
    EXPECT_GT (after, 0.01);
    EXPECT_NEAR (wav[1].peak, wav[0].peak, 0.1 * wav[0].peak);
    // Lined up: the HQ file follows the linear one sample by sample far closer than when moved
    // by a single frame either way.
    const auto distance = [&] (int shift)
    {
        double sum = 0.0;
        for (size_t i = 4800; i < 12000; ++i)
            sum += std::abs (wav[1].left[i] - wav[0].left[static_cast<size_t> (static_cast<int> (i) + shift)]);
        return sum;
    };
    EXPECT_LT (distance (0), distance (1));
    EXPECT_LT (distance (0), distance (-1));
}

TEST_F (VgmTool, OptionsShapeTheOutput)
{
    auto file = note().loopHere().add ({ 0x52, 0x28, 0xf0, 0x61, 0x44, 0xac, 0x52, 0x28, 0x00, 0x66 }); // 1 s loop
    const auto in = save ("loop.vgz.vgm", file.bytes);
    struct Case
    {
        const char* options;
        uint64_t frames;
        uint16_t bits;
    };
    const Case cases[] = {
        { "", 44100, 24 },
        { "--loops 3 --float", 132300, 32 },
        { "--loops 3 --seconds 1.5", 66150, 24 },
        { "--ladder off -r 22050", 22050, 24 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.options);
        const auto out = dir / "out.wav";
        const auto run = runTool (in + " " + out.string() + " -q " + c.options);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (run.output, "");
        Wav wav;
        ASSERT_TRUE (readWav (out, wav));
        EXPECT_EQ (wav.frames, c.frames);
        EXPECT_EQ (wav.bits, c.bits);
    }
}

TEST_F (VgmTool, BadInputFailsWithOneLineAndNoFile)
{
    const auto opm = save ("opm.vgm", VgmBytes (0x171, 0x100, 0).set32 (0x30, 3579545).add ({ 0x54, 0x08, 0x00, 0x66 }).bytes);
    const auto bad = save ("bad.vgm", VgmBytes().add ({ 0x52, 0x28, 0xf0, 0x61, 0x10, 0x00, 0x01, 0x66 }).bytes);
    const auto fake = save ("fake.vgz", VgmBytes().add ({ 0x66 }).bytes);
    // A gigabyte that takes no disk space: refused by its size before it is read.
    const auto huge = (dir / "huge.vgm").string();
    std::ofstream (huge).put ('V');
    std::filesystem::resize_file (huge, 1u << 30);
    const auto out = (dir / "out.wav").string();
    struct Case
    {
        std::string args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        { opm + " " + out, 1, "no YM2612 or SN76489 in this file (it is for YM2151)" },
        { bad + " " + out, 1, "unknown command 0x01 at offset 0x106" },
        { fake + " " + out, 1, "is not gzip data" },
        { (dir / "missing.vgm").string() + " " + out, 1, "cannot read" },
        { huge + " " + out, 1, "is too large (1024 MB; the limit is 128 MB)" },
        { bad + " " + (dir / "no-such-folder" / "x.wav").string(), 1, "cannot write" },
        { bad + " " + out + " --loops 0", 2, "--loops takes a whole number" },
        { bad + " " + out + " --ladder maybe", 2, "--ladder takes on or off" },
        { bad + " " + out + " --resampling cubic", 2, "--resampling takes linear or hq" },
        { bad + " " + out + " -r 44100.5", 2, "the rate must be" },
        { bad + " " + out + " --bogus", 2, "unknown option --bogus" },
        { bad, 2, "it takes an input VGM file and an output WAV file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args);
        const auto run = runTool (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_EQ (run.output.rfind ("brakka-vgm: ", 0), 0u) << run.output;
        EXPECT_NE (run.output.find (c.message), std::string::npos) << run.output;
        if (c.exitCode == 1)
        {
            EXPECT_EQ (std::count (run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        }
        EXPECT_FALSE (std::filesystem::exists (out));
    }
    EXPECT_EQ (filesInDir(), 4u);
}
