#include "VgmBytes.h"
#include "VgmFileIo.h"
#include "RecordingSink.h"
#include "VgmPlayer.h"
#include "VgmWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
using Decoded = vgmtest::TimedWrite;
using DecodingSink = vgmtest::RecordingSink;

std::string utf16 (const std::string& ascii)
{
    std::string out;
    for (char c : ascii)
    {
        out += c;
        out += '\0';
    }
    return out;
}

struct TempDir
{
    std::filesystem::path path;
    TempDir()
    {
        path = std::filesystem::temp_directory_path() / ("vgm-test-" + std::to_string (::getpid()) + "-"
                                                         + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories (path);
    }
    ~TempDir() { std::filesystem::remove_all (path); }
};
} // namespace

TEST (VgmWriter, WritesComeBackInOrderWithinHalfASample)
{
    // Positions at 48 kHz chosen to round both ways, sit in one sample, and leave gaps longer
    // than one wait command holds.
    const uint32_t rate = 48000;
    std::vector<vgm::RecordedWrite> writes;
    const uint64_t positions[] = { 0, 0, 1, 2, 3, 47, 48, 49, 480, 481, 1000, 70000, 70001, 10000000, 10000001,
                                   10000480, 123456789 };
    int k = 0;
    for (uint64_t n : positions)
    {
        writes.push_back ({ n, static_cast<uint8_t> (k & 1), static_cast<uint8_t> (0x30 + k),
                            static_cast<uint8_t> (k * 7), 0 });
        ++k;
    }
    const uint64_t length = 123456789 + 96000;
    const auto bytes = vgm::makeVgm (writes, rate, length, { "t", "p" });

    DecodingSink sink;
    vgm::PlayResult result;
    std::string error;
    ASSERT_TRUE (vgm::play (bytes, sink, {}, result, error)) << error;
    ASSERT_EQ (sink.writes.size(), writes.size());
    for (size_t i = 0; i < writes.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (sink.writes[i].port, writes[i].port);
        EXPECT_EQ (sink.writes[i].address, writes[i].address);
        EXPECT_EQ (sink.writes[i].value, writes[i].value);
        const double exact = static_cast<double> (writes[i].sample) * 44100.0 / rate;
        EXPECT_LE (std::abs (static_cast<double> (sink.writes[i].time) - exact), 0.5);
        EXPECT_EQ (sink.writes[i].time, vgm::toVgmTime (writes[i].sample, rate));
    }
    EXPECT_EQ (result.samples, vgm::toVgmTime (length, rate));
}

TEST (VgmWriter, HeaderAndTagDescribeTheRecording)
{
    const std::vector<vgm::RecordedWrite> writes = { { 0, 0, 0x28, 0xf0, 0 } };
    const auto bytes = vgm::makeVgm (writes, 44100, 44100, { "song", "Bajo slap" });
    ASSERT_GE (bytes.size(), 0x40u);
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), "Vgm ");
    EXPECT_EQ (vgmtest::get32 (bytes, 0x04), bytes.size() - 4);
    EXPECT_EQ (vgmtest::get32 (bytes, 0x08), 0x150u);
    EXPECT_EQ (vgmtest::get32 (bytes, 0x0c), 0u); // no other chip
    EXPECT_EQ (vgmtest::get32 (bytes, 0x18), 44100u);
    EXPECT_EQ (vgmtest::get32 (bytes, 0x1c), 0u); // no loop
    EXPECT_EQ (vgmtest::get32 (bytes, 0x2c), 7670453u);
    const size_t gd3 = 0x14 + vgmtest::get32 (bytes, 0x14);
    ASSERT_LT (gd3 + 12, bytes.size());
    EXPECT_EQ (std::string (bytes.begin() + static_cast<long> (gd3), bytes.begin() + static_cast<long> (gd3) + 4), "Gd3 ");
    EXPECT_EQ (vgmtest::get32 (bytes, gd3 + 8), bytes.size() - gd3 - 12);
    EXPECT_EQ (bytes[gd3 - 1], 0x66); // end of data right before the tag
    const std::string tag (bytes.begin() + static_cast<long> (gd3), bytes.end());
    for (const char* text : { "song", "Bajo slap", "BrakkaLabs FM 0.6.0" })
        EXPECT_NE (tag.find (utf16 (text)), std::string::npos) << text;
}

TEST (VgmWriter, TagTextBecomesUtf16)
{
    const auto bytes = vgm::makeVgm ({}, 44100, 0, { "Canci\xc3\xb3n \xf0\x9f\x8e\xb5 \xff", "" });
    const std::string tag (bytes.begin() + 0x14 + vgmtest::get32 (bytes, 0x14), bytes.end());
    // o-acute, a surrogate pair for U+1F3B5, and U+FFFD for the stray byte.
    const std::string expected = utf16 ("Canci") + std::string ("\xf3\x00n\x00 \x00\x3c\xd8\xb5\xdf \x00\xfd\xff\x00\x00", 16);
    EXPECT_NE (tag.find (expected), std::string::npos);
}

TEST (VgmFiles, GzipRoundTripAndRefusals)
{
    TempDir dir;
    const std::vector<vgm::RecordedWrite> writes = { { 0, 0, 0x28, 0xf0, 0 } };
    const auto bytes = vgm::makeVgm (writes, 44100, 4410, { "a", "b" });
    std::string error;
    const auto vgz = (dir.path / "a.vgz").string();
    ASSERT_TRUE (vgm::saveVgmFile (vgz, bytes, error)) << error;
    std::vector<uint8_t> loaded;
    ASSERT_TRUE (vgm::loadVgmFile (vgz, loaded, error)) << error;
    EXPECT_EQ (loaded, bytes);
    std::ifstream raw (vgz, std::ios::binary);
    EXPECT_EQ (raw.get(), 0x1f);
    EXPECT_FALSE (std::filesystem::exists (vgz + ".part"));

    // Plain bytes under a .vgz name.
    const auto plain = (dir.path / "plain.vgz").string();
    std::ofstream (plain, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data()),
                                                  static_cast<std::streamsize> (bytes.size()));
    EXPECT_FALSE (vgm::loadVgmFile (plain, loaded, error));
    EXPECT_NE (error.find ("is not gzip data"), std::string::npos) << error;

    // Cut-off gzip data.
    std::vector<uint8_t> packed;
    {
        std::ifstream in (vgz, std::ios::binary);
        packed.assign (std::istreambuf_iterator<char> (in), {});
    }
    packed.resize (packed.size() / 2);
    EXPECT_FALSE (vgm::gunzip (packed, loaded, 1u << 20, error));
    EXPECT_NE (error.find ("damaged or incomplete"), std::string::npos) << error;

    // Something that inflates past the limit stops there.
    const auto zeros = (dir.path / "zeros.vgz").string();
    ASSERT_TRUE (vgm::saveVgmFile (zeros, std::vector<uint8_t> (4u << 20, 0), error)) << error;
    {
        std::ifstream in (zeros, std::ios::binary);
        packed.assign (std::istreambuf_iterator<char> (in), {});
    }
    EXPECT_FALSE (vgm::gunzip (packed, loaded, 1u << 20, error));
    EXPECT_NE (error.find ("inflates to more than 1 MB"), std::string::npos) << error;

    EXPECT_FALSE (vgm::loadVgmFile ((dir.path / "missing.vgm").string(), loaded, error));
    EXPECT_FALSE (vgm::loadVgmFile (dir.path.string(), loaded, error));
}
