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
