// General MIDI mode through the processor: a GM song of ours whose every note finds a voice
// carrying its program's sound, the mode in the saved state, and no allocation while it plays.
#include "AllocationCounter.h"
#include "ChipPitch.h"
#include "FactoryPresets.h"
#include "GmSoundTable.h"
#include "ProcessorTestAccess.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstring>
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

namespace
{
// A version 1 WOPN bank: `melodic` melodic sets and one percussion set, every instrument blank
// but those the test fills in.
struct BankBuilder
{
    static constexpr size_t instrumentSize = 65;
    std::vector<uint8_t> bytes;
    size_t melodic;

    explicit BankBuilder (size_t melodicSets) : melodic (melodicSets)
    {
        const char magic[] = "WOPN2-BANK";
        bytes.assign (magic, magic + 11);
        bytes.push_back (0);
        bytes.push_back (static_cast<uint8_t> (melodicSets));
        bytes.push_back (0);
        bytes.push_back (1);
        bytes.push_back (0); // LFO off
        bytes.resize (bytes.size() + (melodicSets + 1) * 128 * instrumentSize);
    }

    // Instrument `index` of set `set` (the percussion set after the melodic ones): its name,
    // note offset, percussion note, $B0 and each register slot's bytes from `first` up.
    void set (size_t set, size_t index, const char* name, int16_t offset, uint8_t percussionNote, uint8_t fbAlg, uint8_t first)
    {
        auto* at = bytes.data() + 16 + (set * 128 + index) * instrumentSize;
        std::fill (at, at + instrumentSize, uint8_t { 0 });
        std::copy (name, name + std::strlen (name), at);
        at[32] = static_cast<uint8_t> (static_cast<uint16_t> (offset) >> 8);
        at[33] = static_cast<uint8_t> (offset & 0xff);
        at[34] = percussionNote;
        at[35] = fbAlg;
        for (int k = 0; k < 28; ++k)
            at[37 + k] = static_cast<uint8_t> (first + k);
        at[37 + 2] = 0x1f; // slot 1's attack: the operators sound
    }
};

constexpr int slotOffset[4] { 0, 4, 8, 12 }; // register slots 1-4 of channel 1
} // namespace

TEST (GmProcessor, ABanksInstrumentsReachTheRegistersAsTheBankHasThem)
{
    BankBuilder builder (2);
    builder.set (0, 5, "Bank piano", 12, 0, 0x38, 0x10);   // feedback 7, algorithm 0
    builder.set (1, 5, "Other set", 0, 0, 0x02, 0x20);     // bank select LSB 1
    builder.set (2, 36, "Bank kick", 0, 48, 0x05, 0x30);   // the percussion set

    VezivurEZProcessor proc;
    ProcessorTestAccess access { proc };
    juce::String error;
    ASSERT_TRUE (proc.loadGmBankData (builder.bytes, "tiny", error)) << error;
    start (proc, gmMode (false, false));

    const uint8_t program[] { 0xc0, 5 }, note[] { 0x90, 60, 127 };
    access.midi (program, 2);
    access.midi (note, 3);
    EXPECT_EQ (access.shadow (0, 0xb0), 0x38);
    // Register slots in the file's order; carriers' TL carries the channel's volume on top.
    for (int slot = 0; slot < 3; ++slot)
    {
        EXPECT_EQ (access.shadow (0, 0x30 + slotOffset[slot]), 0x10 + 7 * slot) << slot;
        EXPECT_EQ (access.shadow (0, 0x40 + slotOffset[slot]), 0x11 + 7 * slot) << slot;
    }
    // The note offset: an octave up.
    const auto pitch = performance::chipPitch (72.0f - 69.0f);
    EXPECT_EQ (access.chip().channels[0].block, (uint32_t) pitch.block);
    EXPECT_EQ (access.chip().channels[0].fnum, (uint32_t) pitch.fnum);
    EXPECT_EQ (proc.getGmBankName(), "tiny");

    // Bank select picks the second set; an empty slot there falls back to the built-in map.
    const uint8_t select[] { 0xb1, 32, 1 }, program1[] { 0xc1, 5 }, note1[] { 0x91, 60, 127 };
    access.midi (select, 3);
    access.midi (program1, 2);
    access.midi (note1, 3);
    EXPECT_EQ (access.shadow (0, 0xb1), 0x02);

    // MIDI 10 on FM plays the percussion set at its fixed note.
    const uint8_t kick[] { 0x99, 36, 127 };
    access.midi (kick, 3);
    EXPECT_EQ (access.shadow (0, 0xb2), 0x05);
    const auto fixed = performance::chipPitch (48.0f - 69.0f);
    EXPECT_EQ (access.chip().channels[2].block, (uint32_t) fixed.block);
    EXPECT_EQ (access.chip().channels[2].fnum, (uint32_t) fixed.fnum);

    // The bank travels in the project; a damaged one leaves the built-in map.
    juce::MemoryBlock state;
    proc.getStateInformation (state);
    VezivurEZProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getGmBankName(), "tiny");

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* element = xml->getChildByName ("GM");
    ASSERT_NE (element, nullptr);
    element->setAttribute ("bank", "AAAA" + element->getStringAttribute ("bank").substring (40));
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
    restored.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_EQ (restored.getGmBankName(), "");
}
