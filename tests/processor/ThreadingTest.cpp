// The audio thread plays while the message thread does what hosts and the editor do: save and
// restore state, pick programs, move parameters and read the register snapshot.
#include "ProcessorTestAccess.h"
#include "VgmCapture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

TEST (Threading, MessageThreadTrafficWhileAudioRuns)
{
    VezivurEZProcessor proc;
    proc.setPlayConfigDetails (0, 2, 48000.0, 256);
    proc.prepareToPlay (48000.0, 256);
    juce::MemoryBlock saved;
    proc.getStateInformation (saved);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int block = 0; ! stop.load(); ++block)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 40, (juce::uint8) 100), block % 256);
            if (block % 7 == 0)
                midi.addEvent (juce::MidiMessage::programChange (1, block % 46), 100);
            if (block % 5 == 0)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 200);
            proc.processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    finite = false;
            ++blocks;
        }
    });

    // The traffic starts once audio runs and goes on until a good number of blocks ran beside it
    // (bounded in time on a loaded machine).
    while (blocks.load() == 0)
        std::this_thread::yield();
    const int blocksBefore = blocks.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    int rounds = 0, badStates = 0, badPrograms = 0, badSnapshots = 0;
    for (; rounds < 200 || (blocks.load() - blocksBefore < 50 && std::chrono::steady_clock::now() < deadline); ++rounds)
    {
        // Every state saved while audio runs is whole and restorable.
        juce::MemoryBlock state;
        proc.getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (xml == nullptr || xml->getNumChildElements() != params::numParameters)
            ++badStates;
        if (rounds % 3 == 0)
            proc.setStateInformation ((rounds % 2 == 0 ? saved : state).getData(),
                                      (int) (rounds % 2 == 0 ? saved : state).getSize());
        proc.setCurrentProgram (rounds % 46);
        setPlain (proc, "op2_tl", (float) (rounds % 128));
        // The audio thread's program changes land too, but only ever on a factory program.
        const int program = proc.getCurrentProgram();
        if (program < 0 || program > 45)
            ++badPrograms;
        // Operator 2's TL register of channel 1 holds seven bits of level.
        if (proc.registerSnapshot[0x48].load() > 127)
            ++badSnapshots;
    }
    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GE (blocks.load() - blocksBefore, 50) << "audio hardly ran beside the traffic (" << rounds << " rounds)";
    EXPECT_EQ (badStates, 0);
    EXPECT_EQ (badPrograms, 0);
    EXPECT_EQ (badSnapshots, 0);

    // Afterwards the instrument is whole: a last restore and level land in the patch and it plays.
    proc.setStateInformation (saved.getData(), (int) saved.getSize());
    setPlain (proc, "op2_tl", 77.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    float peak = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        proc.processBlock (buffer, midi);
        midi.clear();
        peak = std::max (peak, buffer.getMagnitude (0, 0, 256));
    }
    EXPECT_EQ (proc.registerSnapshot[0x48].load(), 77);
    EXPECT_GT (peak, 0.01f);
}

// The whole console: the audio thread plays six parts, drums and channel 3's operators while the
// message thread selects parts, sets their settings, loads drum pads, captures a VGM and saves
// and restores the state, as the editor and hosts do.
TEST (Threading, ConsoleTrafficWhileAudioRuns)
{
    juce::TemporaryFile wavHolder (".wav");
    {
        juce::WavAudioFormat wav;
        auto stream = wavHolder.getFile().createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> tone (1, 4410);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.2f));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    VezivurEZProcessor proc;
    performance::Settings settings;
    settings.mode = performance::Mode::multi;
    settings.drums = true;
    settings.ch3Special = true;
    settings.ccMap = performance::CcMap::community;
    proc.setPerformanceSettings (settings);
    proc.setPlayConfigDetails (0, 2, 48000.0, 256);
    proc.prepareToPlay (48000.0, 256);
    juce::MemoryBlock saved;
    proc.getStateInformation (saved);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        for (int block = 0; ! stop.load(); ++block)
        {
            midi.clear();
            for (int channel : { 1, 2, 3, 4, 5, 10, 11, 12, 13 })
                midi.addEvent (juce::MidiMessage::noteOn (channel, 36 + (block + channel) % 24, (juce::uint8) 100), (block * channel) % 256);
            if (block % 7 == 0)
                midi.addEvent (juce::MidiMessage::programChange (1 + block % 6, block % 46), 100);
            if (block % 11 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + block % 6, 16 + block % 40, block % 128), 120);
            if (block % 5 == 0)
                midi.addEvent (juce::MidiMessage::allNotesOff (1 + block % 16), 200);
            proc.processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    finite = false;
            ++blocks;
        }
    });

    while (blocks.load() == 0)
        std::this_thread::yield();
    const int blocksBefore = blocks.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    int rounds = 0, badStates = 0, badNames = 0;
    for (; rounds < 100 || (blocks.load() - blocksBefore < 50 && std::chrono::steady_clock::now() < deadline); ++rounds)
    {
        proc.selectPart (rounds % 6);
        performance::PartSettings part;
        part.glideMs = rounds * 7 % 300;
        part.voiceMode = rounds % 2 == 0 ? performance::VoiceMode::mono : performance::VoiceMode::legato;
        part.muted = rounds % 9 == 0;
        proc.setPartSettings (rounds % 6, part);
        if (rounds % 4 == 0)
        {
            if (! proc.loadDrumPad (rounds % 9, wavHolder.getFile()).isEmpty())
                ++badStates;
        }
        else if (rounds % 4 == 1)
            proc.clearDrumPad ((rounds + 5) % 9);
        if (proc.getPartName (rounds % 6).isEmpty())
            ++badNames;
        (void) proc.getSoundingChannels();
        if (rounds % 10 == 0)
            proc.getVgmCapture().start();
        if (rounds % 10 == 5)
            proc.getVgmCapture().cancel();

        juce::MemoryBlock state;
        proc.getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        if (xml == nullptr || xml->getChildByName ("PERFORMANCE") == nullptr)
            ++badStates;
        if (rounds % 3 == 0)
            proc.setStateInformation ((rounds % 2 == 0 ? saved : state).getData(),
                                      (int) (rounds % 2 == 0 ? saved : state).getSize());
    }
    stop = true;
    audio.join();
    proc.getVgmCapture().cancel();

    EXPECT_TRUE (finite.load());
    EXPECT_GE (blocks.load() - blocksBefore, 50) << "audio hardly ran beside the traffic (" << rounds << " rounds)";
    EXPECT_EQ (badStates, 0);
    EXPECT_EQ (badNames, 0);
}

// General MIDI: the audio thread plays all sixteen channels while the message thread loads and
// takes away a bank, mutes and solos channels, reads the screen's names and saves the state.
TEST (Threading, GmBankAndMixWhileAudioRuns)
{
    VezivurEZProcessor proc;
    performance::Settings settings;
    settings.mode = performance::Mode::gm;
    settings.psg = true;
    proc.setPerformanceSettings (settings);
    proc.setPlayConfigDetails (0, 2, 48000.0, 128);
    proc.prepareToPlay (48000.0, 128);
    const auto bank = juce::File (BRAKKA_EXAMPLES).getChildFile ("gm-bank.wopn");

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        midi.ensureSize (2048);
        for (int block = 0; ! stop.load(); ++block)
        {
            midi.clear();
            for (int channel = 1; channel <= 16; ++channel)
            {
                midi.addEvent (juce::MidiMessage::programChange (channel, (block + channel * 9) % 128), 0);
                midi.addEvent (juce::MidiMessage::noteOn (channel, 36 + (block + channel) % 24, (juce::uint8) 100), channel * 7);
                midi.addEvent (juce::MidiMessage::noteOff (channel, 36 + (block + channel + 20) % 24), channel * 7 + 1);
            }
            proc.processBlock (buffer, midi);
            ++blocks;
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();

    int badNames = 0;
    for (int round = 0; round < 60; ++round)
    {
        juce::String error;
        if (round % 3 == 0)
            EXPECT_TRUE (proc.loadGmBank (bank, error)) << error;
        else if (round % 3 == 2)
            proc.clearGmBank();
        proc.setGmMix ((uint16_t) (round * 37), (uint16_t) (round % 5 == 0 ? 1u << (round % 16) : 0u));
        if (proc.getGmChannelSoundName (round % 16).isEmpty())
            ++badNames;
        (void) proc.getGmSoundingChannels();
        (void) proc.getGmBankName();
        juce::MemoryBlock state;
        proc.getStateInformation (state);
        if (round % 4 == 0)
            proc.setStateInformation (state.getData(), (int) state.getSize());
    }
    const int target = blocks.load() + 20;
    while (blocks.load() < target)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ (badNames, 0);
}
