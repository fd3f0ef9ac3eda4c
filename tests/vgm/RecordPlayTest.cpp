// Recording the built instrument's chip writes and playing them back: in-process through the
// VST3 host, and end to end with brakka-render --vgm and brakka-vgm.
#include "AllocationCounter.h"
#include "PluginLoader.h"
#include "RecordingSink.h"
#include "VgmPlayer.h"
#include "VgmRecording.h"
#include "VgmWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Decoded = vgmtest::TimedWrite;
using DecodingSink = vgmtest::RecordingSink;

// One MIDI event placed by block and offset; its absolute sample is block * blockSize + offset, so
// { 3, 99 } falls on sample 399.
struct Note
{
    int block, offset, note;
    bool on;
};

// Notes at awkward places: block edges, mid-block, two in one block, a chord.
const Note notes[] = {
    { 1, 0, 60, true },   { 1, 37, 64, true },  { 3, 99, 60, false }, { 4, 1, 67, true },  { 4, 1, 72, true },
    { 7, 50, 64, false }, { 9, 10, 67, false }, { 9, 11, 72, false }, { 12, 63, 48, true }, { 15, 0, 48, false },
};
// Every offset in the table has to stay below this, or the event would lie outside the buffer of
// its block.
constexpr int blockSize = 100;
constexpr double rate = 48000.0;

// The writes in recorded order, and the allocations counted inside processBlock alone.
struct Take
{
    std::vector<vgm::RecordedWrite> writes;
    size_t allocations = 0;
};

// Plays the note table through the plugin, one block at a time. The recording starts after the
// warm-up block, so block 0 of the loop begins at sample 0 of the take.
Take recordTake (juce::AudioPluginInstance& plugin, int blocks)
{
    Take take;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The host side's event list grows on its first MIDI: let it, before counting. Note-offs for
    // a note that is not playing do not reach the chip.
    for (int i = 0; i < 4; ++i)
        midi.addEvent (juce::MidiMessage::noteOff (1, 1), i);
    plugin.processBlock (buffer, midi);

    juce::String error;
    auto recording = VgmRecording::start (plugin, error);
    EXPECT_NE (recording, nullptr) << error;
    // ASSERT macros cannot be used in a function that returns a value, so a failed start returns
    // an empty take, which the caller's check for writes catches.
    if (recording == nullptr)
        return take;
    for (int b = 0; b < blocks; ++b)
    {
        // The buffer keeps its events between calls: without this the warm-up note-offs and
        // earlier notes would play again in each block.
        midi.clear();
        for (const auto& n : notes)
            if (n.block == b)
                midi.addEvent (n.on ? juce::MidiMessage::noteOn (1, n.note, (juce::uint8) 100)
                                    : juce::MidiMessage::noteOff (1, n.note),
                               n.offset);
        // Block 6 has no note events but holds 64, 67 and 72, so the change reaches a sounding
        // chip. Crossing to the other side of 0.5 makes it a real change whatever the starting
        // value.
        if (b == 6)
            if (auto* p = plugin.getParameters()[0])
                p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.2f : 0.8f);
        {
            // The scope ends before collect(), so only what processBlock allocates while being
            // recorded is counted.
            alloccount::ScopedAllocationCount counter;
            plugin.processBlock (buffer, midi);
            take.allocations += counter.count();
        }
        recording->collect();
    }
    EXPECT_FALSE (recording->overflowed());
    take.writes = recording->writes();
    return take;
}
} // namespace

TEST (RecordPlay, DecodedWritesEqualTheProcessorsInOrderAndTime)
{
    juce::String error;
    auto plugin = hostkit::load (hostkit::defaultBundle(), rate, blockSize, 2, error);
    ASSERT_NE (plugin, nullptr) << error;
    const auto take = recordTake (*plugin, 16);
    EXPECT_EQ (take.allocations, 0u);
    ASSERT_FALSE (take.writes.empty());

    // The take opens with the chip's state: algorithm/feedback and panning of all six channels
    // and every operator register, at sample 0.
    int stateWrites = 0;
    for (const auto& w : take.writes)
        if (w.sample == 0 && w.address >= 0x30 && w.address < 0xb8)
            ++stateWrites;
    // Six channels with 2 channel registers and 4 operators of 7 registers each make 180 writes.
    // It is a lower bound because the address range also takes in the frequency registers from
    // 0xa0.
    EXPECT_GE (stateWrites, 6 * (2 + 4 * 7));

    // Each key-on lands exactly on its MIDI event's sample.
    std::vector<uint64_t> keyOns, expectedKeyOns;
    // High bits 0xf0 in register 0x28 key on all four operators. Skipping sample 0 leaves out the
    // opening state and loses no note, since the first is at sample 100.
    for (const auto& w : take.writes)
        if (w.sample > 0 && w.address == 0x28 && (w.value & 0xf0) == 0xf0)
            keyOns.push_back (w.sample);
    // The table is in time order, so no sorting is needed: 100, 137, 401, 401, 1263, with the
    // chord giving the same sample twice.
    for (const auto& n : notes)
        if (n.on)
            expectedKeyOns.push_back (static_cast<uint64_t> (n.block * blockSize + n.offset));
    EXPECT_EQ (keyOns, expectedKeyOns);

    // Through a VGM file and back: the same writes in the same order, within half a VGM sample.
    const uint64_t length = 16 * blockSize;
    const auto file = vgm::makeVgm (take.writes, static_cast<uint32_t> (rate), length, { "test", "program" });
    DecodingSink sink;
    vgm::PlayResult result;
    std::string message;
    ASSERT_TRUE (vgm::play (file, sink, {}, result, message)) << message;
    // The loop indexes both lists by the same i, so a difference in size has to stop the test
    // here.
    ASSERT_EQ (sink.writes.size(), take.writes.size());
    for (size_t i = 0; i < take.writes.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& made = take.writes[i];
        const auto& heard = sink.writes[i];
        EXPECT_EQ (heard.port, made.port);
        EXPECT_EQ (heard.address, made.address);
        EXPECT_EQ (heard.value, made.value);
        // VGM time runs at 44100 Hz: sample 137 at 48000 is 125.87 there and has to be heard at
        // 126.
        const double exact = static_cast<double> (made.sample) * 44100.0 / rate;
        EXPECT_LE (std::abs (static_cast<double> (heard.time) - exact), 0.5);
    }
    EXPECT_TRUE (result.skipped.empty());
}

TEST (RecordPlay, APrepareStartsTheTakeAgainFromAColdChip)
{
    juce::String error;
    auto plugin = hostkit::load (hostkit::defaultBundle(), rate, blockSize, 2, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto recording = VgmRecording::start (*plugin, error);
    ASSERT_NE (recording, nullptr) << error;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    plugin->processBlock (buffer, midi);
    recording->collect();
    // Taken before the second prepare, because the recording then holds the new take in place of
    // this one.
    const auto firstTake = recording->writes().size();

    plugin->releaseResources();
    plugin->prepareToPlay (rate, blockSize);
    midi.clear();
    // An empty block, so whatever the new take contains comes from the prepare and not from a
    // note.
    plugin->processBlock (buffer, midi);
    recording->collect();
    // Only the fresh chip's state remains: no key-on, everything at sample 0.
    EXPECT_LT (recording->writes().size(), firstTake);
    for (const auto& w : recording->writes())
    {
        EXPECT_EQ (w.sample, 0u);
        EXPECT_FALSE (w.address == 0x28 && (w.value & 0xf0) != 0);
    }
}

namespace
{
// The exit code stays -1 if the program could not be started, so a check for 0 fails in that case
// too.
struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run run (const char* program, const juce::StringArray& args)
{
    juce::StringArray command { juce::String::fromUTF8 (program) };
    command.addArray (args);
    juce::ChildProcess process;
    Run r;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return r;
    // Reading comes before waiting: a child that fills its output pipe would otherwise block and
    // never exit.
    r.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    r.exitCode = (int) process.getExitCode();
    return r;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The format takes ownership of the stream, hence release(); the true has it delete the stream
    // when no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// Where sound starts again after at least `gap` quiet samples, for every such start.
std::vector<int> onsets (const juce::AudioBuffer<float>& audio, float threshold, int gap)
{
    std::vector<int> found;
    // Starting with a full gap lets sound at the very first sample count as an onset.
    int quiet = gap;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        if (std::abs (audio.getSample (0, i)) > threshold)
        {
            // A tone dips under the threshold at each zero crossing; only a run of at least gap
            // quiet samples makes the next loud one a new start.
            if (quiet >= gap)
                found.push_back (i);
            quiet = 0;
        }
        else
            ++quiet;
    }
    return found;
}
} // namespace

// Renders a MIDI file to audio and to a recording in one run, plays the recording back to audio,
// and compares where the notes start in the two results.
TEST (RecordPlay, ARecordedBouncePlaysWithItsNotesWhereTheRenderHasThem)
{
    juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    ASSERT_TRUE (dir.createDirectory());

    // Short notes far apart, so each start stands out from silence in both files.
    juce::MidiMessageSequence track;
    const double starts[] = { 0.25, 1.5, 2.75 };
    for (double t : starts)
    {
        // 960 ticks per quarter and two quarters a second, the MIDI default of 120 bpm as no tempo
        // is set: 0.25 s becomes tick 480.
        track.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), t * 960.0 * 2.0);
        track.addEvent (juce::MidiMessage::noteOff (1, 69), (t + 0.1) * 960.0 * 2.0);
    }
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote (960);
    midiFile.addTrack (track);
    const auto midi = dir.getChildFile ("three.mid");
    {
        // The inner scope closes the stream, so the whole file is on disk before the renderer
        // opens it.
        juce::FileOutputStream out (midi);
        ASSERT_TRUE (midiFile.writeTo (out));
    }

    const auto rendered = dir.getChildFile ("render.wav");
    const auto recorded = dir.getChildFile ("render.vgz");
    const auto played = dir.getChildFile ("played.wav");
    const auto bounce = run (BRAKKA_RENDER_PATH, { "-m", midi.getFullPathName(), "-p", "Flauta", "-r", "44100", "--float",
                                                   "--tail", "1", "-o", rendered.getFullPathName(), "--vgm",
                                                   recorded.getFullPathName(), "-q" });
    ASSERT_EQ (bounce.exitCode, 0) << bounce.output;
    const auto playback = run (BRAKKA_VGM_PATH, { recorded.getFullPathName(), played.getFullPathName(), "--float", "-q" });
    ASSERT_EQ (playback.exitCode, 0) << playback.output;

    const auto a = readWav (rendered);
    const auto b = readWav (played);
    // The last note ends at 2.85 s and the tail adds a second, so a complete render is longer than
    // three seconds. An unreadable file gives an empty buffer and stops here.
    ASSERT_GT (a.getNumSamples(), 44100 * 3);
    EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
    // The threshold is 1% of each file's own peak, so a difference in level does not move the
    // onsets.
    const auto onsetsA = onsets (a, a.getMagnitude (0, 0, a.getNumSamples()) * 0.01f, 2000);
    const auto onsetsB = onsets (b, b.getMagnitude (0, 0, b.getNumSamples()) * 0.01f, 2000);
    ASSERT_EQ (onsetsA.size(), 3u);
    ASSERT_EQ (onsetsB.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        // 2205 samples are 50 ms, room for the sound to rise past the threshold. The two files are
        // held to 2 samples of each other, since both have the same rise.
        EXPECT_NEAR (onsetsA[i], starts[i] * 44100.0, 2205.0);
        EXPECT_NEAR (onsetsB[i], onsetsA[i], 2);
    }
    dir.deleteRecursively();
}
