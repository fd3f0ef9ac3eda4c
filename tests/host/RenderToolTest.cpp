#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "FactoryPresets.h"
#include "PatchFile.h"
#include "PatchParameters.h"

namespace
{
struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run runRenderer (const juce::StringArray& args)
{
    juce::StringArray command { juce::String::fromUTF8 (BRAKKA_RENDER_PATH) };
    command.addArray (args);
    juce::ChildProcess process;
    Run run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

struct RenderTool : ::testing::Test
{
    juce::TemporaryFile folderHolder;
    juce::File dir;

    void SetUp() override
    {
        dir = folderHolder.getFile();
        ASSERT_TRUE (dir.createDirectory());
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::File writeMidi (const juce::String& name)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, 69), 960);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);
        auto file = dir.getChildFile (name);
        juce::FileOutputStream out (file);
        midi.writeTo (out);
        return file;
    }

    static std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }
};
} // namespace

TEST_F (RenderTool, RendersAMidiFileAtTheRequestedFormat)
{
    const auto midi = writeMidi ("a4.mid");
    const auto out = dir.getChildFile ("a4.wav");
    const auto run = runRenderer ({ "-m", midi.getFullPathName(), "-o", out.getFullPathName(), "-p", "Flauta",
                                    "-r", "44100", "-b", "100", "--mono", "--float", "--tail", "0.5", "-q" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    auto reader = openWav (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_NEAR ((double) reader->lengthInSamples / 44100.0, 1.0, 0.01); // half a second of note, half of tail
    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f);
}

TEST_F (RenderTool, SavedStateReproducesTheSameBounce)
{
    const auto first = dir.getChildFile ("first.wav");
    const auto second = dir.getChildFile ("second.wav");
    const auto state = dir.getChildFile ("sound.state");
    ASSERT_EQ (runRenderer ({ "-o", first.getFullPathName(), "-p", "7", "-g", "-6", "--save-state", state.getFullPathName(), "-q" }).exitCode, 0);
    ASSERT_EQ (runRenderer ({ "-o", second.getFullPathName(), "-s", state.getFullPathName(), "-q" }).exitCode, 0);
    juce::MemoryBlock a, b;
    first.loadFileAsData (a);
    second.loadFileAsData (b);
    EXPECT_GT (a.getSize(), 1000u);
    EXPECT_TRUE (a == b);
}

TEST_F (RenderTool, BadInputFailsWithOneLineAndLeavesTheOutputAlone)
{
    const auto out = dir.getChildFile ("keep.wav");
    ASSERT_TRUE (out.replaceWithText ("previous bounce"));
    const auto notMidi = dir.getChildFile ("notes.txt");
    ASSERT_TRUE (notMidi.replaceWithText ("this is not MIDI"));
    const auto notState = dir.getChildFile ("bad.state");
    ASSERT_TRUE (notState.replaceWithText ("<PARAMS/>"));

    const struct { juce::StringArray args; const char* mentions; } cases[] {
        { { "-m", dir.getChildFile ("missing.mid").getFullPathName() }, "missing.mid" },
        { { "-m", notMidi.getFullPathName() }, "not a Standard MIDI File" },
        { { "-p", "No such sound" }, "unknown program" },
        { { "-p", "46" }, "unknown program" },
        { { "-r", "8000" }, "unsupported sample rate" },
        { { "-b", "0" }, "unsupported block size" },
        { { "-s", notState.getFullPathName() }, "not a saved state" },
        { { "--plugin", dir.getChildFile ("none.vst3").getFullPathName() }, "none.vst3" },
        { { "--velocity", "101" }, "unsupported velocity" },
        { { "--glide", "-3" }, "unsupported glide" },
        { { "--voice-mode", "duo" }, "unsupported voice-mode" },
        { { "--sustain", "yes" }, "unsupported sustain" },
        { { "--cc-map", "genmdm" }, "unsupported cc-map" },
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({ "-o", out.getFullPathName(), "-q" });
        const auto run = runRenderer (args);
        EXPECT_NE (run.exitCode, 0) << c.mentions;
        EXPECT_TRUE (run.output.contains (c.mentions)) << run.output;
        EXPECT_EQ (out.loadFileAsString(), "previous bounce") << c.mentions;
    }
    // Nothing half-written is left next to the target either.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (RenderTool, PlaysTheSoundOfASoundFile)
{
    // Program 1 with program 0's sound from a file bounces exactly like program 0: both leave
    // the LFO off, and the file sets every other chip parameter.
    const auto midi = writeMidi ("a4.mid");
    const auto out = patches::writePatchBytes (patches::Format::vgi, patches::patchFromFactory (factoryPresets[0]));
    const auto sound = dir.getChildFile ("slap.vgi");
    ASSERT_TRUE (sound.replaceWithData (out.bytes.data(), out.bytes.size()));
    const auto direct = dir.getChildFile ("direct.wav");
    const auto viaFile = dir.getChildFile ("file.wav");
    ASSERT_EQ (runRenderer ({ "-m", midi.getFullPathName(), "-p", "0", "-o", direct.getFullPathName(), "-q" }).exitCode, 0);
    const auto run = runRenderer ({ "-m", midi.getFullPathName(), "-p", "1", "--patch", sound.getFullPathName(), "-o",
                                    viaFile.getFullPathName(), "-q" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::MemoryBlock a, b;
    direct.loadFileAsData (a);
    viaFile.loadFileAsData (b);
    EXPECT_GT (a.getSize(), 1000u);
    EXPECT_TRUE (a == b);

    const auto broken = dir.getChildFile ("broken.tfi");
    ASSERT_TRUE (broken.replaceWithText ("short"));
    const auto refused = dir.getChildFile ("refused.wav");
    const auto bad = runRenderer ({ "--patch", broken.getFullPathName(), "-o", refused.getFullPathName(), "-q" });
    EXPECT_NE (bad.exitCode, 0);
    EXPECT_TRUE (bad.output.contains ("42 bytes")) << bad.output;
    EXPECT_FALSE (refused.exists());
}

// A newcomer's first bounce of the README's console song, with no options: a float file that keeps
// every peak, where the same bounce in 24-bit PCM clips and says so.
TEST_F (RenderTool, TheDefaultFileOfADenseSongIsNotClipped)
{
    const auto song = juce::File (juce::String::fromUTF8 (BRAKKA_EXAMPLES)).getChildFile ("console.mid");
    const auto out = dir.getChildFile ("console.wav");
    const auto run = runRenderer ({ "-m", song.getFullPathName(), "--multi", "--drums", "-o", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("32-bit float")) << run.output;
    EXPECT_FALSE (run.output.contains ("clipped")) << run.output;
    auto reader = openWav (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Louder than full scale somewhere (the song that clipped), and no sample stuck at a limit:
    // a clipped file holds its largest value on runs of neighbouring samples.
    float peak = 0.0f;
    int atPeakTwice = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 1; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (ch, i)) >= peak && std::abs (audio.getSample (ch, i - 1)) >= peak)
                ++atPeakTwice;
    EXPECT_GT (peak, 1.0f);
    EXPECT_EQ (atPeakTwice, 0);

    const auto pcm = dir.getChildFile ("console-24.wav");
    const auto clipped = runRenderer ({ "-m", song.getFullPathName(), "--multi", "--drums", "--pcm24", "-o", pcm.getFullPathName() });
    ASSERT_EQ (clipped.exitCode, 0) << clipped.output;
    EXPECT_TRUE (clipped.output.contains ("24-bit file is clipped")) << clipped.output;
    auto pcmReader = openWav (pcm);
    ASSERT_NE (pcmReader, nullptr);
    EXPECT_EQ (pcmReader->bitsPerSample, 24u);
    EXPECT_FALSE (pcmReader->usesFloatingPointData);
}

// --resampling hq: the plug-in's delay comes out of the file, which lines up with the linear bounce
// sample for sample and is as long; a saved state keeps the setting.
TEST_F (RenderTool, HqResamplingLinesUpWithLinearAndTravelsInTheState)
{
    const auto midi = writeMidi ("a4.mid");
    const auto linear = dir.getChildFile ("linear.wav"), hq = dir.getChildFile ("hq.wav"), again = dir.getChildFile ("again.wav");
    const auto state = dir.getChildFile ("hq.state");
    const juce::StringArray common { "-m", midi.getFullPathName(), "-p", "Flauta", "--tail", "0.2", "-q" };
    auto args = common;
    args.addArray ({ "-o", linear.getFullPathName() });
    ASSERT_EQ (runRenderer (args).exitCode, 0);
    args = common;
    args.addArray ({ "--resampling", "hq", "--save-state", state.getFullPathName(), "-o", hq.getFullPathName() });
    ASSERT_EQ (runRenderer (args).exitCode, 0);
    args = common;
    args.addArray ({ "-s", state.getFullPathName(), "-o", again.getFullPathName() });
    ASSERT_EQ (runRenderer (args).exitCode, 0);

    const auto read = [] (const juce::File& file)
    {
        auto reader = openWav (file);
        juce::AudioBuffer<float> audio (2, reader != nullptr ? (int) reader->lengthInSamples : 0);
        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    };
    const auto a = read (linear), b = read (hq), c = read (again);
    ASSERT_GT (a.getNumSamples(), 30000); // half a second of note, 0.2 s of tail
    ASSERT_EQ (b.getNumSamples(), a.getNumSamples());
    const auto distance = [&] (int shift)
    {
        double sum = 0.0;
        for (int i = 1000; i < 30000; ++i)
            sum += std::abs (b.getSample (0, i) - a.getSample (0, i + shift));
        return sum;
    };
    EXPECT_GT (distance (0), 0.0); // not the linear file
    // Each path puts the note on a whole chip sample of its own, so one note may lie up to a
    // sample either way of the other; the delay, uncorrected, would be 24.
    int best = 0;
    for (int shift = -4; shift <= 4; ++shift)
        if (distance (shift) < distance (best))
            best = shift;
    EXPECT_LE (std::abs (best), 1);
    juce::MemoryBlock hqBytes, againBytes;
    hq.loadFileAsData (hqBytes);
    again.loadFileAsData (againBytes);
    EXPECT_TRUE (hqBytes == againBytes);

    const auto bad = runRenderer ({ "--resampling", "cubic", "-o", dir.getChildFile ("x.wav").getFullPathName() });
    EXPECT_NE (bad.exitCode, 0);
    EXPECT_TRUE (bad.output.contains ("unsupported resampling 'cubic'")) << bad.output;
}
