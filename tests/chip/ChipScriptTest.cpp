// The chip script parser and the WAV writer of brakka-chipscript.
#include "ChipScriptParser.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace chipscript;

TEST(ChipScriptParser, ReadsAValidScript)
{
    const Script script = parseScript(
        "# header comment\n"
        "\n"
        "reset 44100\r\n"
        "ladder 0   # trailing comment\n"
        "  w 1 0xB4 0xc0\n"
        "w\t0\t40\t255\n"
        "render 0x100\n"
        "   \n"
        "render 10");
    ASSERT_TRUE(script.errors.empty());
    EXPECT_EQ(script.rate, 44100u);
    EXPECT_EQ(script.totalSamples, 266u);
    ASSERT_EQ(script.commands.size(), 6u);
    const Command& reset = script.commands[0];
    EXPECT_EQ(reset.kind, CommandKind::Reset);
    EXPECT_EQ(reset.line, 3);
    EXPECT_EQ(reset.rate, 44100u);
    EXPECT_EQ(script.commands[1].kind, CommandKind::Ladder);
    EXPECT_FALSE(script.commands[1].ladder);
    const Command& write = script.commands[2];
    EXPECT_EQ(write.kind, CommandKind::Write);
    EXPECT_EQ(write.line, 5);
    EXPECT_EQ(write.port, 1);
    EXPECT_EQ(write.address, 0xB4);
    EXPECT_EQ(write.value, 0xC0);
    EXPECT_EQ(script.commands[3].address, 40);
    EXPECT_EQ(script.commands[3].value, 255);
    EXPECT_EQ(script.commands[4].samples, 256u);
    EXPECT_EQ(script.commands[5].line, 9);
    EXPECT_EQ(script.commands[5].samples, 10u);
}

TEST(ChipScriptParser, DefaultsWithoutReset)
{
    const Script script = parseScript("w 0 0x28 0xF0\nrender 5\n");
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(script.rate, 48000u);
    EXPECT_TRUE(parseScript("").commands.empty());
    EXPECT_TRUE(parseScript("# only a comment").errors.empty());
}

TEST(ChipScriptParser, ReportsEveryMalformedLine)
{
    struct Case
    {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"play 1", "unknown command 'play' (expected reset, ladder, w or render)"},
        {"W 0 0x30 1", "unknown command 'W' (expected reset, ladder, w or render)"},
        {"reset", "'reset' takes 1 argument: reset RATE"},
        {"reset 0", "rate 0 is out of range 1..1000000"},
        {"reset 48k", "rate '48k' is not a number"},
        {"ladder 2", "ladder switch 2 is out of range 0..1"},
        {"ladder", "'ladder' takes 1 argument: ladder 0|1"},
        {"w 0 0x30", "'w' takes 3 arguments: w PORT ADDR VALUE"},
        {"w 2 0x30 1", "port 2 is out of range 0..1"},
        {"w 0 0x130 1", "address 0x130 is out of range 0..255"},
        {"w 0 0x30 256", "value 256 is out of range 0..255"},
        {"w 0 0x30 -1", "value '-1' is not a number"},
        {"w 0 0x 1", "address '0x' is not a number"},
        {"render 1.5", "sample count '1.5' is not a number"},
        {"render 1 2", "'render' takes 1 argument: render N"},
    };
    for (const Case& c : cases)
    {
        const Script script = parseScript(std::string("reset 48000\n# comment\n") + c.line + "\n");
        ASSERT_EQ(script.errors.size(), 1u) << c.line;
        EXPECT_EQ(script.errors[0].line, 3) << c.line;
        EXPECT_EQ(script.errors[0].message, c.message);
    }

    // All bad lines are reported, in order, and nothing of a bad line becomes a command.
    const Script mixed = parseScript("reset 48000\nbogus\nw 0 0x28 0xF0\nrender x\nreset 44100\n");
    ASSERT_EQ(mixed.errors.size(), 3u);
    EXPECT_EQ(mixed.errors[0].line, 2);
    EXPECT_EQ(mixed.errors[1].line, 4);
    EXPECT_EQ(mixed.errors[2].line, 5);
    EXPECT_EQ(mixed.errors[2].message, "rate 44100 differs from the output file's rate 48000");
    EXPECT_EQ(mixed.commands.size(), 2u);
}

TEST(ChipScriptParser, LimitsTheTotalLength)
{
    const std::string many = "render " + std::to_string(MaxTotalSamples) + "\n";
    EXPECT_TRUE(parseScript(many).errors.empty());
    const Script tooMany = parseScript(many + "render 1\n");
    ASSERT_EQ(tooMany.errors.size(), 1u);
    EXPECT_EQ(tooMany.errors[0].line, 2);
}

namespace
{

std::vector<unsigned char> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

} // namespace

TEST(ChipScriptWav, Pcm24HeaderAndSamples)
{
    const auto path = std::filesystem::temp_directory_path() / "brakka-chipscript-test-pcm24.wav";
    WavWriter writer;
    ASSERT_TRUE(writer.open(path.string(), 44100, SampleFormat::Pcm24));
    const float left[3] = {0.5f, 1.5f, -1.0f};
    const float right[3] = {-0.25f, -2.0f, 0.0f};
    ASSERT_TRUE(writer.write(left, right, 3));
    ASSERT_TRUE(writer.finish());

    const std::vector<unsigned char> b = readBytes(path);
    std::filesystem::remove(path);
    ASSERT_EQ(b.size(), 44u + 3 * 6);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le32(b, 20), 1u | (2u << 16));  // PCM, stereo
    EXPECT_EQ(le32(b, 24), 44100u);
    EXPECT_EQ(le32(b, 28), 44100u * 6);
    EXPECT_EQ(le32(b, 32), 6u | (24u << 16));
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 18u);
    const auto sample = [&](size_t index) {
        const size_t at = 44 + index * 3;
        const uint32_t bits = (b[at] << 8) | (b[at + 1] << 16) | (static_cast<uint32_t>(b[at + 2]) << 24);
        return static_cast<int32_t>(bits) >> 8;  // sign-extended from 24 bits
    };
    EXPECT_EQ(sample(0), 4194304);
    EXPECT_EQ(sample(1), -2097152);
    EXPECT_EQ(sample(2), 8388607);   // clipped
    EXPECT_EQ(sample(3), -8388608);  // clipped
    EXPECT_EQ(sample(4), -8388608);
    EXPECT_EQ(sample(5), 0);
}

TEST(ChipScriptWav, FloatHeaderAndSamples)
{
    const auto path = std::filesystem::temp_directory_path() / "brakka-chipscript-test-float.wav";
    WavWriter writer;
    ASSERT_TRUE(writer.open(path.string(), 48000, SampleFormat::Float32));
    const float left[2] = {0.125f, 1.5f};
    const float right[2] = {-0.5f, 0.0f};
    ASSERT_TRUE(writer.write(left, right, 2));
    ASSERT_TRUE(writer.finish());

    const std::vector<unsigned char> b = readBytes(path);
    std::filesystem::remove(path);
    ASSERT_EQ(b.size(), 58u + 2 * 8);
    EXPECT_EQ(le32(b, 16), 18u);
    EXPECT_EQ(le32(b, 20), 3u | (2u << 16));  // IEEE float, stereo
    EXPECT_EQ(le32(b, 32), 8u | (32u << 16));
    EXPECT_EQ(std::string(b.begin() + 38, b.begin() + 42), "fact");
    EXPECT_EQ(le32(b, 46), 2u);
    EXPECT_EQ(le32(b, 54), 16u);
    float samples[4];
    std::memcpy(samples, b.data() + 58, sizeof(samples));
    EXPECT_EQ(samples[0], 0.125f);
    EXPECT_EQ(samples[1], -0.5f);
    EXPECT_EQ(samples[2], 1.5f);  // float keeps values beyond full scale
    EXPECT_EQ(samples[3], 0.0f);
}

TEST(ChipScriptWav, OpenFailsForMissingFolder)
{
    WavWriter writer;
    EXPECT_FALSE(writer.open("/nonexistent-folder/x.wav", 48000, SampleFormat::Float32));
    EXPECT_FALSE(writer.finish());
}
