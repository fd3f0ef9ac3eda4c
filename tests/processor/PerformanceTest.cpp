// How the processor plays with the performance settings: velocity on the carriers, the community
// controller map down to the registers, glide across host blocks, and the settings in the state.
#include "AllocationCounter.h"
#include "PerformanceState.h"
#include "ProcessorTestAccess.h"
#include "WriteRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
// Operators 1-4 (algorithm numbering) sit at register offsets +0, +8, +4, +12.
constexpr int tlRegister[4] { 0x40, 0x48, 0x44, 0x4c };

struct Played : ::testing::Test
{
    VezivurEZProcessor proc;
    ProcessorTestAccess access { proc };

    // The settings go in before prepareToPlay, and some tests send MIDI straight afterwards
    // without rendering a block.
    void prepare (performance::Settings settings, int block = 512)
    {
        proc.setPerformanceSettings (settings);
        proc.setPlayConfigDetails (0, 2, 48000.0, block);
        proc.prepareToPlay (48000.0, block);
    }

    // Event positions count from the start of the whole render and are rebased for each block:
    // with blocks of 4096, an event at 5000 lands in the second block at 904. The length is
    // rounded up to whole blocks, and events past the last one are dropped.
    void render (int samples, int block, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int done = 0; done < samples; done += block)
        {
            juce::MidiBuffer slice;
            for (const auto event : midi)
                if (event.samplePosition >= done && event.samplePosition < done + block)
                    slice.addEvent (event.data, event.numBytes, event.samplePosition - done);
            proc.processBlock (buffer, slice);
        }
    }
};

performance::Settings velocity (int percent)
{
    performance::Settings s;
    s.velocityPercent = percent;
    return s;
}
} // namespace

// In the chip's level registers a higher number is quieter, so velocity adds steps: level 20 with
// 16 steps for velocity 64 reads 36 on a carrier. Modulators must stay at 20, because their level
// shapes the timbre rather than the loudness.
TEST (Velocity, TurnsDownTheCarriersOfEachAlgorithmOnly)
{
    // Which operators each algorithm sends to the output.
    constexpr std::array<std::array<bool, 4>, 8> carriers { { { false, false, false, true }, { false, false, false, true },
                                                              { false, false, false, true }, { false, false, false, true },
                                                              { false, true, false, true }, { false, true, true, true },
                                                              { false, true, true, true }, { true, true, true, true } } };
    for (int alg = 0; alg < 8; ++alg)
    {
        // A new processor for each algorithm, so that the note below lands on the first voice
        // every time.
        VezivurEZProcessor proc;
        ProcessorTestAccess access { proc };
        proc.setPerformanceSettings (velocity (100));
        proc.setPlayConfigDetails (0, 2, 48000.0, 512);
        proc.prepareToPlay (48000.0, 512);
        for (int op = 0; op < 4; ++op)
            setPlain (proc, operatorParameterId (op, "tl").toRawUTF8(), 20.0f);
        setPlain (proc, "alg", (float) alg);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer none;
        proc.processBlock (buffer, none); // picks up the settings
        access.midi ({ 0x90, 60, 64 });   // 16 steps down at 100 %
        // The registers read below belong to channel 1, so the check means nothing unless the note
        // took voice 0.
        ASSERT_EQ (access.voices()[0].note, 60);
        for (int op = 0; op < 4; ++op)
        {
            EXPECT_EQ (access.shadow (0, tlRegister[op]), carriers[(size_t) alg][(size_t) op] ? 36 : 20)
                << "algorithm " << alg + 1 << ", operator " << op + 1;
            EXPECT_EQ (access.shadow (0, tlRegister[op] + 1), 20) << "an idle voice keeps the sound's level";
        }

        // The remaining steps move operator 4, the only carrier of algorithm 1, so one pass is
        // enough.
        if (alg != 0)
            continue;
        // A level moved while the note sounds keeps the note's offset, and the register view
        // shows what the chip was written.
        setPlain (proc, "op4_tl", 100.0f);
        access.writePatch (false);
        // The new level 100 plus the note's 16 steps.
        EXPECT_EQ (access.shadow (0, 0x4c), 116);
        EXPECT_EQ (proc.registerSnapshot[0x4c].load(), 116);
        // 120 + 16 would be 136, beyond the 7-bit field, so the sum has to stop at 127.
        setPlain (proc, "op4_tl", 120.0f);
        access.writePatch (false);
        EXPECT_EQ (access.shadow (0, 0x4c), 127) << "limited to the quietest level";
        // A second note while the first is held takes channel 2, whose registers are one higher.
        // Full velocity adds no steps, so the bare 120 appears there while channel 1 keeps its own
        // offset.
        access.midi ({ 0x90, 61, 127 });
        EXPECT_EQ (access.shadow (0, 0x4d), 120) << "a full-velocity note on the next voice";
    }
}

TEST_F (Played, CommunityControllersReachTheRegisters)
{
    performance::Settings community;
    community.ccMap = performance::CcMap::community;
    prepare (community);

    // Controllers for operator columns 1-4 go to registers +0, +4, +8, +12 (the map's register
    // order); a row gives the register field the values 0, 64 and 127 make.
    struct Row
    {
        // The field is read as (register >> shift) & mask, so neighbours that share the byte, such
        // as MUL and DT in 0x30, do not affect the comparison.
        int firstController, address, shift, mask;
        std::array<int, 3> expected;
    };
    // A field of n bits takes the top n bits of the 7-bit controller value: for AR, 64 >> 2 = 16
    // and 127 >> 2 = 31. TL is 127 minus the value, and D2R takes 4 bits although its field has 5,
    // so it ends at 15.
    const Row rows[] {
        { 16, 0x40, 0, 127, { 127, 63, 0 } }, // TL, inverted: 127 is loudest
        { 20, 0x30, 0, 15, { 0, 8, 15 } },    // MUL
        { 24, 0x30, 4, 7, { 0, 4, 7 } },      // DT
        { 39, 0x50, 6, 3, { 0, 2, 3 } },      // RS
        { 43, 0x50, 0, 31, { 0, 16, 31 } },   // AR
        { 47, 0x60, 0, 31, { 0, 16, 31 } },   // D1R
        { 51, 0x70, 0, 31, { 0, 8, 15 } },    // D2R: 16 steps
        { 55, 0x80, 4, 15, { 0, 8, 15 } },    // SL
        { 59, 0x80, 0, 15, { 0, 8, 15 } },    // RR
        { 70, 0x60, 7, 1, { 0, 1, 1 } },      // AM
        { 90, 0x90, 0, 15, { 0, 8, 15 } },    // SSG-EG: 0-7 off, then the shapes
    };
    const int values[3] { 0, 64, 127 };
    for (const auto& row : rows)
        for (int column = 0; column < 4; ++column)
            for (int v = 0; v < 3; ++v)
            {
                // Status 0xb3 is MIDI channel 4, yet the change has to show on chip channels 1 and
                // 6, since the voices share one patch.
                access.midi ({ 0xb3, (uint8_t) (row.firstController + column), (uint8_t) values[v] });
                // Columns follow register order, so the second column, CC 17 for TL, reaches 0x44,
                // which is operator 3 in algorithm numbering.
                const int address = row.address + 4 * column;
                EXPECT_EQ ((access.shadow (0, address) >> row.shift) & row.mask, row.expected[(size_t) v])
                    << "CC " << row.firstController + column << " = " << values[v];
                EXPECT_EQ ((access.shadow (1, address + 2) >> row.shift) & row.mask, row.expected[(size_t) v]) << "channel 6";
            }

    struct Global
    {
        int controller, address, shift, mask;
        std::array<int, 3> expected;
    };
    // The LFO has to be on before CC 1 is tried, because 0x22 is written as 0 while it is off and
    // the rate would not show.
    access.midi ({ 0xb0, 74, 127 });
    const Global globals[] {
        { 14, 0xb0, 0, 7, { 0, 4, 7 } }, { 15, 0xb0, 3, 7, { 0, 4, 7 } },  { 75, 0xb4, 0, 7, { 0, 4, 7 } },
        { 76, 0xb4, 4, 3, { 0, 2, 3 } }, { 77, 0xb4, 6, 3, { 0, 2, 3 } },  { 1, 0x22, 0, 7, { 0, 4, 7 } },
        { 74, 0x22, 3, 1, { 0, 1, 1 } },
    };
    for (const auto& g : globals)
        for (int v = 0; v < 3; ++v)
        {
            // Sent on MIDI channel 10 this time; these controllers change the shared sound from
            // there too.
            access.midi ({ 0xb9, (uint8_t) g.controller, (uint8_t) values[v] });
            EXPECT_EQ ((access.shadow (0, g.address) >> g.shift) & g.mask, g.expected[(size_t) v])
                << "CC " << g.controller << " = " << values[v];
        }
    // The last CC 77 value was 127, which sets both output bits.
    EXPECT_EQ (proc.getPerformanceSettings().stereo, performance::Stereo::both) << "CC 77 is saved like a setting";

    // RPN 0 sets the bend range parameter.
    for (const auto& cc : { std::pair { 101, 0 }, { 100, 0 }, { 6, 5 } })
        access.midi ({ 0xb0, (uint8_t) cc.first, (uint8_t) cc.second });
    EXPECT_EQ (plain (proc, "bendRange"), 5.0f);
}

// Comparing the complete saved state catches a change to any stored parameter or setting, not just
// to the ones the map names.
TEST_F (Played, ControllersChangeNothingWithTheMapOff)
{
    prepare ({});
    juce::MemoryBlock before, after;
    proc.getStateInformation (before);
    // Stops at 119 because controllers 120 to 127 are channel mode messages, such as all notes
    // off.
    for (int cc = 0; cc < 120; ++cc)
        for (const int value : { 0, 64, 127 })
            access.midi ({ 0xb0, (uint8_t) cc, (uint8_t) value });
    proc.getStateInformation (after);
    EXPECT_EQ (before, after);
}

TEST_F (Played, GlideWritesEveryMillisecondWhateverTheBlockSize)
{
    // One block size is shorter than the 48 samples of a millisecond and the other far longer. If
    // the glide moved once per block, the second would leave gaps of 4096 samples. Both divide
    // 16384 evenly.
    for (const int block : { 32, 4096 })
    {
        performance::Settings s;
        s.voiceMode = performance::VoiceMode::legato;
        s.glideMs = 50;
        prepare (s, block);
        auto recorder = std::make_unique<vgm::WriteRecorder>();
        proc.setWriteRecorder (recorder.get());
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 100);
        // No note-off comes before this, so the first note is still held and the glide runs from
        // 48 to 60.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 5000);
        render (16384, block, midi);
        // Detach before the recorder goes out of scope, or the processor would keep a dangling
        // pointer.
        proc.setWriteRecorder (nullptr);

        std::vector<vgm::RecordedWrite> drained, take;
        recorder->drain (drained);
        vgm::appendToTake (take, drained);
        std::vector<uint64_t> times;
        int keyOns = 0;
        for (const auto& w : take)
        {
            // 0xa0 on port 0 is the low frequency byte of channel 1. Starting at sample 5000
            // leaves out the write that belongs to the first note.
            if (w.sample >= 5000 && w.port == 0 && w.address == 0xa0)
                times.push_back (w.sample);
            // The upper four bits of 0x28 choose the operators to key on; with all four clear the
            // write is a key-off and is not counted.
            keyOns += w.address == 0x28 && (w.value & 0xf0) != 0 ? 1 : 0;
        }
        ASSERT_FALSE (times.empty());
        EXPECT_EQ (times.front(), 5000u) << block;
        // 50 ms * 48 samples = 2400, so the last step lands on sample 7400.
        EXPECT_EQ (times.back(), 5000u + 2400u) << "50 ms at 48 kHz, block " << block;
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_LE (times[i] - times[i - 1], 48u) << "block " << block;
        EXPECT_EQ (keyOns, 1) << "legato: the second note does not restart the envelopes";
    }
}

TEST_F (Played, NothingAllocatesWithGlideVelocityAndControllers)
{
    performance::Settings s;
    s.voiceMode = performance::VoiceMode::mono;
    s.glideMs = 30;
    s.velocityPercent = 80;
    s.sustainPedal = true;
    s.ccMap = performance::CcMap::community;
    // The buffers are also set up before counting starts, so only what processBlock itself
    // allocates is measured.
    prepare (s, 8192);
    juce::AudioBuffer<float> buffer (2, 8192);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    // The last event falls at 39 * 200 + 11 = 7811, inside the single block of 8192. The
    // controllers run from 16 to 55, most of them mapped ones, and CC 64 presses and lifts the
    // pedal in turn.
    for (int i = 0; i < 40; ++i)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i, (juce::uint8) (20 + i)), i * 200);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 16 + i % 60, i * 3), i * 200 + 7);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, i % 2 == 0 ? 127 : 0), i * 200 + 9);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + i * 50), i * 200 + 11);
    }
    size_t count = 0;
    {
        alloccount::ScopedAllocationCount counter;
        proc.processBlock (buffer, midi);
        // Read inside the scope, while the counter still exists.
        count = counter.count();
    }
    EXPECT_EQ (count, 0u);
}

TEST (PerformanceState, SavedBesideTheParametersAndDamageFallsBackToDefaults)
{
    performance::Settings s;
    s.velocityPercent = 65;
    s.voiceMode = performance::VoiceMode::legato;
    s.glideMs = 1234;
    s.sustainPedal = true;
    s.ccMap = performance::CcMap::community;
    s.stereo = performance::Stereo::left;

    VezivurEZProcessor a, b;
    a.setPerformanceSettings (s);
    juce::MemoryBlock block;
    a.getStateInformation (block);
    b.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (b.getPerformanceSettings(), s);

    // A state from before the settings existed plays with the defaults.
    VezivurEZProcessor fresh;
    juce::MemoryBlock plain;
    fresh.getStateInformation (plain);
    // b still holds the settings loaded above, so getting the defaults here shows that loading
    // replaces them and does not merely leave them alone.
    b.setStateInformation (plain.getData(), (int) plain.getSize());
    EXPECT_EQ (b.getPerformanceSettings(), performance::Settings {});

    // One attribute of an otherwise good state, overwritten with a text that must be refused.
    struct Damage
    {
        const char* attribute;
        const char* text;
    };
    // The numbers cover values just past the upper limits, a negative one, one in exponent form
    // and one too large for a 32-bit int. The others are texts that the switch and the named
    // choices do not accept.
    for (const auto d : { Damage { "velocity", "101" }, Damage { "velocity", "-5" }, Damage { "velocity", "1e2" },
                          Damage { "glide", "5001" }, Damage { "glide", "99999999999" }, Damage { "voiceMode", "Mono" },
                          Damage { "sustain", "1" }, Damage { "ccMap", "" }, Damage { "stereo", "centre" } })
    {
        auto element = performancestate::toTree (s);
        element.setProperty (d.attribute, d.text, nullptr);
        const auto read = performancestate::fromTree (element);
        // Only the damaged setting falls back; the others must keep their values from s, so one
        // bad attribute does not cost the user the rest.
        auto expected = s;
        const performance::Settings defaults;
        const juce::String name (d.attribute);
        if (name == "velocity") expected.velocityPercent = defaults.velocityPercent;
        if (name == "glide") expected.glideMs = defaults.glideMs;
        if (name == "voiceMode") expected.voiceMode = defaults.voiceMode;
        if (name == "sustain") expected.sustainPedal = defaults.sustainPedal;
        if (name == "ccMap") expected.ccMap = defaults.ccMap;
        if (name == "stereo") expected.stereo = defaults.stereo;
        EXPECT_EQ (read, expected) << d.attribute << "=\"" << d.text << "\"";
    }
}
