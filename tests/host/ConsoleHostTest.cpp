// The whole console through the built VST3 and the tools, as a user meets it: a multi-channel
// song with drums and channel 3's operators bounced with a VGM recording, the VGM holding the
// drums as a sample bank, and brakka-vgm playing it back to the same music.
#include "HostTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <set>
#include <vector>

using namespace hosttest;

namespace
{
juce::File example (const char* name) { return juce::File (BRAKKA_EXAMPLES).getChildFile (name); }

int runTool (const char* path, const juce::StringArray& args, juce::String& output)
{
    juce::StringArray command { juce::String::fromUTF8 (path) };
    command.addArray (args);
    command.add ("-q");
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (180000);
    return (int) process.getExitCode();
}

std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return nullptr;
    auto audio = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (audio.get(), 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

// Loudness in 10 ms windows (left channel), the shape of the music in time.
std::vector<double> envelope (const juce::AudioBuffer<float>& audio)
{
    constexpr int window = 441;
    std::vector<double> levels;
    for (int start = 0; start + window <= audio.getNumSamples(); start += window)
        levels.push_back (audio.getRMSLevel (0, start, window));
    return levels;
}

double correlation (const std::vector<double>& a, const std::vector<double>& b, int lag)
{
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto j = static_cast<long> (i) + lag;
        if (j < 0 || j >= static_cast<long> (b.size()))
            continue;
        const double x = a[i], y = b[(size_t) j];
        sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
        ++n;
    }
    const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return cov / std::sqrt (va * vb);
}

// What the file's commands write: (port, address, value) for 0x52/0x53, and the count of bank
// writes (0x8n), seeks (0xE0), data blocks of type 0 and PSG writes (0x50).
struct VgmSummary
{
    std::vector<std::array<int, 3>> writes;
    int bankWrites = 0, seeks = 0, pcmBlocks = 0, psgWrites = 0;
    bool complete = false;
};

VgmSummary summarise (const juce::MemoryBlock& file)
{
    VgmSummary s;
    const auto* d = static_cast<const uint8_t*> (file.getData());
    const size_t size = file.getSize();
    if (size < 0x40 || std::memcmp (d, "Vgm ", 4) != 0)
        return s;
    const auto read32 = [d] (size_t at) { return (uint32_t) d[at] | (uint32_t) d[at + 1] << 8 | (uint32_t) d[at + 2] << 16 | (uint32_t) d[at + 3] << 24; };
    size_t at = 0x34 + read32 (0x34);
    while (at < size)
    {
        const uint8_t c = d[at];
        if (c == 0x66)
        {
            s.complete = true;
            break;
        }
        if ((c == 0x52 || c == 0x53) && at + 2 < size)
        {
            s.writes.push_back ({ c - 0x52, d[at + 1], d[at + 2] });
            at += 3;
        }
        else if (c == 0x67 && at + 6 < size)
        {
            s.pcmBlocks += d[at + 2] == 0x00 ? 1 : 0;
            at += 7 + (read32 (at + 3) & 0x7fffffff);
        }
        else if (c >= 0x80 && c <= 0x8f)
            ++s.bankWrites, ++at;
        else if (c == 0xe0)
            ++s.seeks, at += 5;
        else if (c == 0x50)
            ++s.psgWrites, at += 2;
        else if (c == 0x61)
            at += 3;
        else if (c == 0x62 || c == 0x63 || (c >= 0x70 && c <= 0x7f))
            ++at;
        else
            break;
    }
    return s;
}

struct ConsoleRender : ::testing::Test
{
    juce::TemporaryFile holder;
    juce::File dir;
    void SetUp() override { ASSERT_TRUE ((dir = holder.getFile()).createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }
};
} // namespace

TEST_F (ConsoleRender, ASongWithDrumsAndChannel3RecordsAWholeConsoleVgmThatPlaysBackTheSame)
{
    const auto wav = dir.getChildFile ("console.wav"), vgmFile = dir.getChildFile ("console.vgm"),
               played = dir.getChildFile ("played.wav");
    juce::String output;
    ASSERT_EQ (runTool (BRAKKA_RENDER_PATH,
                        { "-m", example ("console.mid").getFullPathName(), "--multi", "--drums", "--ch3", "special", "-r",
                          "44100", "--float", "-g", "0", "--vgm", vgmFile.getFullPathName(), "-o", wav.getFullPathName() },
                        output),
               0)
        << output;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (vgmFile.loadFileAsData (bytes));
    const auto vgm = summarise (bytes);
    ASSERT_TRUE (vgm.complete);
    // The drums: one sample bank, played from it, and never one plain write per sample byte.
    EXPECT_EQ (vgm.pcmBlocks, 1);
    EXPECT_GT (vgm.bankWrites, 10000);
    EXPECT_GT (vgm.seeks, 20);
    const auto count = [&vgm] (auto&& match) { return std::count_if (vgm.writes.begin(), vgm.writes.end(), match); };
    EXPECT_EQ (count ([] (const auto& w) { return w[0] == 0 && w[1] == 0x2a; }), 0);
    EXPECT_GT (count ([] (const auto& w) { return w[0] == 0 && w[1] == 0x2b && w[2] == 0x80; }), 0);
    // Channel 3's special mode, its operators' own frequencies and single-operator keys.
    EXPECT_GT (count ([] (const auto& w) { return w[0] == 0 && w[1] == 0x27 && w[2] == 0x40; }), 0);
    for (int address : { 0xa8, 0xa9, 0xaa })
        EXPECT_GT (count ([address] (const auto& w) { return w[0] == 0 && w[1] == address; }), 0) << std::hex << address;
    EXPECT_GT (count ([] (const auto& w) { return w[0] == 0 && w[1] == 0x28 && (w[2] & 7) == 2 && (w[2] & 0xf0) != 0
                                                  && (w[2] & 0xf0) != 0xf0; }),
               0);
    // Every FM channel but the sixth (the DAC's) plays: keys on for codes 0-2 and 4-5.
    for (int code : { 0, 1, 4, 5 })
        EXPECT_GT (count ([code] (const auto& w) { return w[0] == 0 && w[1] == 0x28 && w[2] == (0xf0 | code); }), 0) << code;

    ASSERT_EQ (runTool (BRAKKA_VGM_PATH, { vgmFile.getFullPathName(), played.getFullPathName(), "-r", "44100", "--float" },
                        output),
               0)
        << output;
    const auto rendered = readWav (wav), replayed = readWav (played);
    ASSERT_NE (rendered, nullptr);
    ASSERT_NE (replayed, nullptr);
    const auto a = envelope (*rendered), b = envelope (*replayed);
    ASSERT_GT (a.size(), 1000u);
    // The same music at the same times: the loudness curves agree best with no shift.
    const double aligned = correlation (a, b, 0);
    EXPECT_GT (aligned, 0.98);
    for (int lag : { -2, -1, 1, 2 })
        EXPECT_LT (correlation (a, b, lag), aligned) << lag;
}

TEST_F (ConsoleRender, ABadChannel3ModeSaysWhyFirst)
{
    juce::String output;
    EXPECT_EQ (runTool (BRAKKA_RENDER_PATH, { "--ch3", "weird", "-o", dir.getChildFile ("x.wav").getFullPathName() }, output), 2);
    // The reason comes first, before the usage (JUCE's banner aside).
    const auto lines = juce::StringArray::fromLines (output);
    const auto first = lines.indexOf ("brakka-render: unsupported ch3 'weird' (use normal, special)");
    EXPECT_GE (first, 0) << output;
    for (int i = 0; i < first; ++i)
        EXPECT_TRUE (lines[i].startsWith ("JUCE v")) << lines[i];
    EXPECT_FALSE (dir.getChildFile ("x.wav").exists());
}

TEST_F (ConsoleRender, ThePsgOnMidi7To10IsHeardAndRecordedInTheVgm)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (7, 69, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOn (10, 42, (juce::uint8) 100), 480);
    track.addEvent (juce::MidiMessage::noteOff (7, 69), 960);
    juce::MidiFile song;
    song.setTicksPerQuarterNote (960);
    song.addTrack (track);
    const auto midi = dir.getChildFile ("psg.mid");
    {
        juce::FileOutputStream out (midi);
        ASSERT_TRUE (song.writeTo (out));
    }

    juce::String output;
    for (const bool on : { true, false })
    {
        const auto vgmFile = dir.getChildFile (on ? "psg.vgm" : "fm.vgm");
        ASSERT_EQ (runTool (BRAKKA_RENDER_PATH, { "-m", midi.getFullPathName(), "--psg", on ? "on" : "off", "--tail", "0.3",
                                                  "--vgm-only", vgmFile.getFullPathName() },
                            output),
                   0)
            << output;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (vgmFile.loadFileAsData (bytes));
        ASSERT_GT (bytes.getSize(), 0x40u);
        const auto* d = static_cast<const uint8_t*> (bytes.getData());
        const uint32_t psgClock = (uint32_t) d[0x0c] | (uint32_t) d[0x0d] << 8 | (uint32_t) d[0x0e] << 16 | (uint32_t) d[0x0f] << 24;
        const auto vgm = summarise (bytes);
        EXPECT_TRUE (vgm.complete);
        if (on)
        {
            EXPECT_EQ (psgClock, 3579545u);
            // Tone 1's period and level, then the noise's control and level at least.
            EXPECT_GE (vgm.psgWrites, 6);
        }
        else
        {
            EXPECT_EQ (psgClock, 0u);
            EXPECT_EQ (vgm.psgWrites, 0);
        }
    }
    EXPECT_EQ (runTool (BRAKKA_RENDER_PATH, { "--psg", "maybe", "-o", dir.getChildFile ("x.wav").getFullPathName() }, output), 2);
    EXPECT_TRUE (output.contains ("unsupported psg 'maybe' (use on, off)")) << output;
}

TEST_F (ConsoleRender, AGmSongPlaysOnTheWholeConsoleAndRecordsAVgmForAGameDriver)
{
    const auto vgmFile = dir.getChildFile ("gm.vgm");
    juce::String output;
    ASSERT_EQ (runTool (BRAKKA_RENDER_PATH, { "-m", example ("gm-song.mid").getFullPathName(), "--gm", "--drums", "--psg", "on",
                                              "--vgm-only", vgmFile.getFullPathName() },
                        output),
               0)
        << output;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (vgmFile.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 0x40u);
    const auto* d = static_cast<const uint8_t*> (bytes.getData());
    const auto read32 = [d] (size_t at) { return (uint32_t) d[at] | (uint32_t) d[at + 1] << 8 | (uint32_t) d[at + 2] << 16 | (uint32_t) d[at + 3] << 24; };
    // What a game's sound-driver converter takes: VGM 1.50 or later, the FM chip and the PSG,
    // the drums as one PCM block played from the bank.
    EXPECT_GE (read32 (0x08), 0x150u);
    EXPECT_NE (read32 (0x2c), 0u);
    EXPECT_EQ (read32 (0x0c), 3579545u);
    const auto vgm = summarise (bytes);
    EXPECT_TRUE (vgm.complete);
    EXPECT_EQ (vgm.pcmBlocks, 1);
    EXPECT_GT (vgm.bankWrites, 0);
    EXPECT_GT (vgm.psgWrites, 0);
    // Nine parts share FM channels 1-5 and the squares; channel 6 is the DAC's.
    std::set<int> keyed;
    for (const auto& w : vgm.writes)
        if (w[0] == 0 && w[1] == 0x28 && (w[2] & 0xf0) != 0)
            keyed.insert (w[2] & 7);
    EXPECT_EQ (keyed, (std::set<int> { 0, 1, 2, 4, 5 }));

    // A bank of ours plays in place of the built-in map; a file that is not one says so.
    ASSERT_EQ (runTool (BRAKKA_RENDER_PATH, { "-m", example ("gm-song.mid").getFullPathName(), "--gm", "--bank",
                                              example ("gm-bank.wopn").getFullPathName(), "--vgm-only",
                                              dir.getChildFile ("bank.vgm").getFullPathName() },
                        output),
               0)
        << output;
    juce::MemoryBlock banked;
    ASSERT_TRUE (dir.getChildFile ("bank.vgm").loadFileAsData (banked));
    EXPECT_TRUE (summarise (banked).complete);
    EXPECT_NE (banked, bytes);
    EXPECT_EQ (runTool (BRAKKA_RENDER_PATH, { "--gm", "--bank", example ("song.mid").getFullPathName(), "-o",
                                              dir.getChildFile ("x.wav").getFullPathName() },
                        output),
               1);
    EXPECT_TRUE (output.contains ("not a WOPN bank")) << output;
    EXPECT_EQ (runTool (BRAKKA_RENDER_PATH, { "--gm", "--multi", "-o", dir.getChildFile ("x.wav").getFullPathName() }, output), 2);
    EXPECT_FALSE (dir.getChildFile ("x.wav").exists());
}
