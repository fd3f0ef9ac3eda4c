// The whole console through the processor: each part's sound on its own FM channel, selecting a
// part, the parts and drum pads in the state, and no allocation with everything playing.
#include "AllocationCounter.h"
#include "DrumPadState.h"
#include "PartBank.h"
#include "ProcessorTestAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int operatorOffsets[4] { 0, 8, 4, 12 };

// A channel's patch registers as the patch writer left them: the operators' rows, $B0, $B4.
std::vector<int32_t> channelPatch (const ProcessorTestAccess& access, int channel)
{
    const int port = channel < 3 ? 0 : 1;
    const int c = channel % 3;
    std::vector<int32_t> registers;
    for (int row = 0; row < 7; ++row)
        for (int op = 0; op < 4; ++op)
            registers.push_back (access.shadow (port, 0x30 + 0x10 * row + operatorOffsets[op] + c));
    registers.push_back (access.shadow (port, 0xb0 + c));
    registers.push_back (access.shadow (port, 0xb4 + c));
    return registers;
}

void start (VezivurEZProcessor& proc, const performance::Settings& settings, int block = 512)
{
    proc.setPerformanceSettings (settings);
    proc.setPlayConfigDetails (0, 2, 48000.0, block);
    proc.prepareToPlay (48000.0, block);
}

void play (VezivurEZProcessor& proc, juce::MidiBuffer midi = {}, int samples = 512)
{
    juce::AudioBuffer<float> buffer (2, samples);
    proc.processBlock (buffer, midi);
}

performance::Settings multi()
{
    performance::Settings s;
    s.mode = performance::Mode::multi;
    return s;
}

// Channel 1's patch registers of the six-voice instrument playing a program.
std::vector<int32_t> polyPatchOf (int program)
{
    VezivurEZProcessor proc;
    ProcessorTestAccess access { proc };
    proc.setCurrentProgram (program);
    start (proc, {});
    play (proc);
    return channelPatch (access, 0);
}
} // namespace

TEST (ConsoleProcessor, ProgramChangesGiveEachFmChannelItsPartsSound)
{
    constexpr std::array<int, 6> programs { 3, 10, 19, 24, 32, 45 };
    VezivurEZProcessor proc;
    ProcessorTestAccess access { proc };
    start (proc, multi());
    juce::MidiBuffer midi;
    for (int part = 0; part < 6; ++part)
        midi.addEvent (juce::MidiMessage::programChange (part + 1, programs[(size_t) part]), part);
    play (proc, midi);

    for (int part = 0; part < 6; ++part)
    {
        EXPECT_EQ (channelPatch (access, part), polyPatchOf (programs[(size_t) part])) << "FM channel " << part + 1;
        EXPECT_EQ (proc.getPartName (part), proc.getProgramName (programs[(size_t) part]));
    }
    // Part 1 is selected: its program is the instrument's.
    EXPECT_EQ (proc.getCurrentProgram(), programs[0]);
}

TEST (ConsoleProcessor, SelectingAPartPutsItsSoundInTheParametersAndEditsStayWithIt)
{
    VezivurEZProcessor proc;
    ProcessorTestAccess access { proc };
    start (proc, multi());
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (3, 10), 0);
    play (proc, midi);
    const auto partOne = channelPatch (access, 0);

    proc.selectPart (2);
    EXPECT_EQ (proc.getSelectedPart(), 2);
    EXPECT_EQ (plain (proc, "alg"), 7.0f); // the organ's algorithm 8
    EXPECT_EQ (proc.getCurrentProgram(), 10);

    // A control moved now edits part 3 alone.
    setPlain (proc, "op1_mul", 9.0f);
    play (proc);
    EXPECT_EQ (access.shadow (0, 0x30 + 2) & 15, 9);
    EXPECT_EQ (channelPatch (access, 0), partOne);

    // Back on part 1, the controls hold its own sound again and part 3 keeps the edit.
    proc.selectPart (0);
    play (proc);
    EXPECT_EQ (plain (proc, "alg"), 0.0f);
    EXPECT_NE (plain (proc, "op1_mul"), 9.0f);
    EXPECT_EQ (access.shadow (0, 0x30 + 2) & 15, 9);
}

TEST (ConsoleProcessor, PartsAndDrumPadsTravelInTheStateAndAFreshStateHasNeither)
{
    VezivurEZProcessor fresh;
    juce::MemoryBlock plainState;
    fresh.getStateInformation (plainState);
    const auto plainXml = juce::AudioProcessor::getXmlFromBinary (plainState.getData(), (int) plainState.getSize());
    ASSERT_NE (plainXml, nullptr);
    EXPECT_EQ (plainXml->getChildByName ("PARTS"), nullptr);
    EXPECT_EQ (plainXml->getChildByName ("DRUMS"), nullptr);
    EXPECT_EQ (plainXml->getChildByName ("PERFORMANCE"), nullptr);

    VezivurEZProcessor a;
    auto settings = multi();
    settings.drums = true;
    settings.ch3Special = true;
    start (a, settings);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (2, 31), 0);
    play (a, midi);
    performance::PartSettings part;
    part.velocityPercent = 40;
    part.voiceMode = performance::VoiceMode::legato;
    part.glideMs = 120;
    part.stereo = performance::Stereo::left;
    part.muted = true;
    a.setPartSettings (4, part);
    a.selectPart (1);

    // A user pad, through the state's own element (the WAV loader is tested with its fuzzer).
    performance::PadSet pads;
    pads.bytes[2] = { 0x80, 0xff, 0x00, 0x80 };
    pads.names[2] = "clap.wav";
    juce::MemoryBlock saved;
    a.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    xml->addChildElement (drumpadstate::toTree (pads).createXml().release());
    juce::MemoryBlock withPads;
    juce::AudioProcessor::copyXmlToBinary (*xml, withPads);

    VezivurEZProcessor b;
    b.setStateInformation (withPads.getData(), (int) withPads.getSize());
    EXPECT_EQ (b.getPerformanceSettings(), settings);
    EXPECT_EQ (b.getSelectedPart(), 1);
    EXPECT_EQ (b.getPartSettings (4), part);
    EXPECT_EQ (b.getPartName (1), b.getProgramName (31));
    EXPECT_EQ (b.getDrumPadName (2), "clap.wav");
    EXPECT_EQ (b.getDrumPadName (0), "");

    // Saved again, the state is the same.
    juce::MemoryBlock again, first;
    b.getStateInformation (again);
    VezivurEZProcessor c;
    c.setStateInformation (again.getData(), (int) again.getSize());
    c.getStateInformation (first);
    EXPECT_EQ (again, first);
}

TEST (ConsoleProcessor, DamagedPartsFallBackToAFreshPart)
{
    VezivurEZProcessor proc;
    juce::MemoryBlock state;
    proc.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* parts = xml->createNewChildElement ("PARTS");
    parts->setAttribute ("selected", "9");
    for (const char* values : { "nan inf -1e999", "1 2 3", "x", "" })
    {
        auto* part = parts->createNewChildElement ("PART");
        part->setAttribute ("values", values);
        part->setAttribute ("velocity", "250");
        part->setAttribute ("program", "46");
        part->setAttribute ("voiceMode", "poly");
    }
    auto* drums = xml->createNewChildElement ("DRUMS");
    auto* pad = drums->createNewChildElement ("PAD");
    pad->setAttribute ("index", "12");
    pad->setAttribute ("data", "gICA");
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);

    VezivurEZProcessor b;
    b.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_EQ (b.getSelectedPart(), 0);
    for (int p = 0; p < 6; ++p)
    {
        EXPECT_EQ (b.getPartSettings (p), performance::PartSettings {});
        EXPECT_EQ (b.getPartName (p), b.getProgramName (p == 0 ? b.getCurrentProgram() : 0));
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (b.getDrumPadName (i), "");
}

TEST (ConsoleProcessor, NothingAllocatesWithSixPartsDrumsAndGlide)
{
    VezivurEZProcessor proc;
    auto settings = multi();
    settings.drums = true;
    settings.ch3Special = true;
    settings.ccMap = performance::CcMap::community;
    for (int p = 0; p < 6; ++p)
    {
        performance::PartSettings part;
        part.voiceMode = performance::VoiceMode::legato;
        part.glideMs = 40;
        part.velocityPercent = 70;
        proc.setPartSettings (p, part);
    }
    start (proc, settings, 8192);
    juce::AudioBuffer<float> buffer (2, 8192);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    for (int i = 0; i < 40; ++i)
    {
        for (int channel = 1; channel <= 16; ++channel)
            midi.addEvent (juce::MidiMessage::noteOn (channel, 36 + (i + channel) % 40, (juce::uint8) (20 + i)), i * 200);
        midi.addEvent (juce::MidiMessage::programChange (1 + i % 6, i), i * 200 + 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 6, 16 + i % 60, i * 3), i * 200 + 7);
        midi.addEvent (juce::MidiMessage::pitchWheel (1 + i % 6, 8192 + i * 50), i * 200 + 11);
    }
    size_t count = 0;
    {
        alloccount::ScopedAllocationCount counter;
        proc.processBlock (buffer, midi);
        count = counter.count();
    }
    EXPECT_EQ (count, 0u);
    EXPECT_NE (proc.getSoundingChannels(), 0);
}

namespace
{
// A WAV of a tone written by JUCE's own writer, in any layout it takes.
juce::File writeWav (const juce::File& file, double rate, int channels, int bits, double seconds, float level)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.release(), rate, (unsigned int) channels, bits, {}, 0));
    juce::AudioBuffer<float> audio (channels, (int) (rate * seconds));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, level * std::sin ((float) i * 0.05f));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}
} // namespace

TEST (ConsoleProcessor, AWavOnAPadPlaysOrChangesNothingAndSaysWhy)
{
    juce::TemporaryFile holder;
    const auto dir = holder.getFile();
    ASSERT_TRUE (dir.createDirectory());
    VezivurEZProcessor proc;

    // Any rate, channel count and depth JUCE reads, up to two seconds.
    EXPECT_EQ (proc.loadDrumPad (0, writeWav (dir.getChildFile ("kick.wav"), 96000.0, 2, 24, 0.5, 0.8f)), "");
    EXPECT_EQ (proc.getDrumPadName (0), "kick.wav");
    EXPECT_EQ (proc.loadDrumPad (8, writeWav (dir.getChildFile ("crash.wav"), 22050.0, 1, 8, 1.9, 0.5f)), "");
    EXPECT_EQ (proc.getDrumPadName (8), "crash.wav");

    dir.getChildFile ("notes.wav").replaceWithText ("not a sound");
    const juce::File refused[] { writeWav (dir.getChildFile ("long.wav"), 44100.0, 1, 16, 2.5, 0.5f),
                                 writeWav (dir.getChildFile ("empty.wav"), 44100.0, 1, 16, 0.0, 0.5f),
                                 dir.getChildFile ("notes.wav"), dir.getChildFile ("missing.wav") };
    for (const auto& file : refused)
    {
        const auto reason = proc.loadDrumPad (0, file);
        EXPECT_TRUE (reason.contains (file.getFileName())) << reason;
        EXPECT_FALSE (reason.containsChar ('\n')) << reason;
        EXPECT_EQ (proc.getDrumPadName (0), "kick.wav") << file.getFileName();
    }
    EXPECT_FALSE (proc.loadDrumPad (9, dir.getChildFile ("kick.wav")).isEmpty());

    proc.clearDrumPad (0);
    EXPECT_EQ (proc.getDrumPadName (0), "");
    EXPECT_EQ (proc.getDrumPadName (8), "crash.wav");
    dir.deleteRecursively();
}
