// General MIDI mode through the processor: a GM song of ours whose every note finds a voice
// carrying its program's sound, the mode in the saved state, and no allocation while it plays.
#include "AllocationCounter.h"
#include "FactoryPresets.h"
#include "GmSoundTable.h"
#include "ProcessorTestAccess.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
performance::Settings gmMode (bool drums, bool psg)
{
    performance::Settings s;
    s.mode = performance::Mode::gm;
    s.drums = drums;
    s.psg = psg;
    return s;
}

void start (VezivurEZProcessor& proc, const performance::Settings& settings, int block = 256)
{
    proc.setPerformanceSettings (settings);
    proc.setPlayConfigDetails (0, 2, 48000.0, block);
    proc.prepareToPlay (48000.0, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer none;
    proc.processBlock (buffer, none);
}

juce::MidiMessageSequence gmSong()
{
    juce::FileInputStream in (juce::File (BRAKKA_EXAMPLES).getChildFile ("gm-song.mid"));
    juce::MidiFile file;
    EXPECT_TRUE (in.openedOk() && file.readFrom (in));
    file.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence all;
    for (int t = 0; t < file.getNumTracks(); ++t)
        all.addSequence (*file.getTrack (t), 0.0);
    all.sort();
    return all;
}
} // namespace

TEST (GmProcessor, EveryNoteOfAGmSongSoundsWithItsProgramsSound)
{
    for (const bool drums : { true, false })
    {
        VezivurEZProcessor proc;
        ProcessorTestAccess access { proc };
        start (proc, gmMode (drums, true));
        std::array<int, 16> program {};
        std::set<int> channelsHeard;
        int notes = 0;
        for (const auto* event : gmSong())
        {
            const auto& m = event->message;
            access.midi (m.getRawData(), m.getRawDataSize());
            if (m.isProgramChange())
                program[(size_t) m.getChannel() - 1] = m.getProgramChangeNumber();
            if (! m.isNoteOn())
                continue;
            ++notes;
            const int ch = m.getChannel() - 1;
            const auto& console = access.console();
            if (ch == 9 && drums)
            {
                EXPECT_NE (console.soundingChannels() & 0x20, 0) << "kit note " << m.getNoteNumber();
                channelsHeard.insert (ch);
                continue;
            }
            int voice = -1;
            for (int v = 0; v < performance::GmPlayer::numVoices; ++v)
                if (console.gm().voice (v).channel == ch && console.gm().voice (v).note == m.getNoteNumber()
                    && console.gm().voice (v).held)
                    voice = v;
            ASSERT_GE (voice, 0) << "channel " << ch + 1 << " note " << m.getNoteNumber() << " at " << m.getTimeStamp();
            channelsHeard.insert (ch);
            if (voice >= performance::GmPlayer::numFmVoices)
                continue;
            // The FM channel carries the sound the map gives the channel's program.
            const int sound = ch == 9 ? console.gm().sound (voice) : program[(size_t) ch];
            const auto values = gmSoundValues (sound);
            const int port = voice < 3 ? 0 : 1;
            EXPECT_EQ (access.shadow (port, 0xb0 + voice % 3), values[presetslot::fb] * 8 + values[presetslot::alg])
                << "channel " << ch + 1 << " program " << sound;
        }
        EXPECT_GT (notes, 100);
        // Nine parts, up to MIDI 16.
        EXPECT_EQ (channelsHeard, (std::set<int> { 0, 1, 4, 7, 9, 10, 11, 13, 15 }));
    }
}

TEST (GmProcessor, PlaysASongWithoutAllocating)
{
    VezivurEZProcessor proc;
    start (proc, gmMode (true, true));
    const auto song = gmSong();
    constexpr int block = 256;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    int next = 0;
    size_t allocations = 0;
    // The first bars hold every part, the drums and the squares.
    constexpr int64_t length = 8 * 48000;
    for (int64_t at = 0; at < length && next < song.getNumEvents(); at += block)
    {
        midi.clear();
        while (next < song.getNumEvents() && song.getEventPointer (next)->message.getTimeStamp() * 48000.0 < (double) (at + block))
        {
            const auto& m = song.getEventPointer (next++)->message;
            midi.addEvent (m, (int) std::max<int64_t> (0, (int64_t) (m.getTimeStamp() * 48000.0) - at));
        }
        alloccount::ScopedAllocationCount count;
        proc.processBlock (buffer, midi);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0u);
}

TEST (GmProcessor, TheModeTravelsInTheStateAndOldStatesStayPoly)
{
    VezivurEZProcessor proc;
    proc.setPerformanceSettings (gmMode (true, false));
    juce::MemoryBlock state;
    proc.getStateInformation (state);

    VezivurEZProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getPerformanceSettings().mode, performance::Mode::gm);
    EXPECT_TRUE (restored.getPerformanceSettings().drums);

    VezivurEZProcessor fresh;
    juce::MemoryBlock plain;
    fresh.getStateInformation (plain);
    VezivurEZProcessor again;
    again.setStateInformation (plain.getData(), (int) plain.getSize());
    EXPECT_EQ (again.getPerformanceSettings().mode, performance::Mode::poly);
}
