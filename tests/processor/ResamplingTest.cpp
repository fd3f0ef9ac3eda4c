// The HQ rate conversion in the instrument: saved in the state only when on, reported to the
// host as latency, switched by the audio thread at a block start without allocating, and the
// linear default untouched.
#include "AllocationCounter.h"
#include "ChipResampler.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::MemoryBlock saveState (VezivurEZProcessor& proc)
{
    juce::MemoryBlock block;
    proc.getStateInformation (block);
    return block;
}

juce::String stateText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

// The saved state with its root's attributes edited as text, as another writer might leave it.
juce::MemoryBlock withRootAttribute (const juce::MemoryBlock& block, const juce::String& attribute)
{
    auto text = stateText (block).replaceFirstOccurrenceOf ("<PARAMS ", "<PARAMS " + attribute + " ");
    juce::MemoryBlock out;
    const auto utf8 = text.toUTF8();
    const auto length = (uint32_t) utf8.sizeInBytes() - 1;
    out.append ("VC2!", 4);
    const uint8_t len[4] { (uint8_t) length, (uint8_t) (length >> 8), (uint8_t) (length >> 16), (uint8_t) (length >> 24) };
    out.append (len, 4);
    out.append (utf8.getAddress(), length + 1);
    return out;
}

// A bright chord: six voices of a factory lead held over a few blocks.
juce::AudioBuffer<float> playChord (VezivurEZProcessor& proc, double rate, int blocks = 8)
{
    proc.setCurrentProgram (25);
    proc.setPlayConfigDetails (0, 2, rate, 512);
    proc.prepareToPlay (rate, 512);
    juce::AudioBuffer<float> all (2, 512 * blocks), block (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            for (int n = 0; n < 6; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + 4 * n, (juce::uint8) 100), 7 * n);
        block.clear();
        proc.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, 512 * b, block, ch, 0, 512);
    }
    return all;
}
} // namespace

TEST (Resampling, SavedOnlyWhenOnAndRestoredWithItsLatency)
{
    VezivurEZProcessor proc;
    EXPECT_FALSE (proc.isHqResampling());
    const auto linearState = saveState (proc);
    EXPECT_FALSE (stateText (linearState).contains ("resampling"));

    proc.setHqResampling (true);
    const auto hqState = saveState (proc);
    EXPECT_TRUE (stateText (hqState).contains ("resampling=\"hq\""));
    // Switching back leaves the state as it was, byte for byte.
    proc.setHqResampling (false);
    EXPECT_TRUE (saveState (proc) == linearState);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        ChipResampler reference;
        ASSERT_TRUE (reference.prepare (rate));
        VezivurEZProcessor restored;
        restored.setPlayConfigDetails (0, 2, rate, 512);
        restored.setStateInformation (hqState.getData(), (int) hqState.getSize());
        EXPECT_TRUE (restored.isHqResampling());
        restored.prepareToPlay (rate, 512);
        EXPECT_EQ (restored.getLatencySamples(), reference.latencySamples()) << rate;
        EXPECT_GT (restored.getLatencySamples(), 0);
        // Saved again, it stays as it came in; a state without the attribute turns it off.
        EXPECT_TRUE (saveState (restored) == hqState);
        restored.setStateInformation (linearState.getData(), (int) linearState.getSize());
        EXPECT_FALSE (restored.isHqResampling());
        EXPECT_EQ (restored.getLatencySamples(), 0);
        EXPECT_TRUE (saveState (restored) == linearState);
    }
}

TEST (Resampling, DamagedAttributeMeansLinear)
{
    VezivurEZProcessor source;
    const auto state = saveState (source);
    for (const char* attribute : { "resampling=\"HQ\"", "resampling=\"hq \"", "resampling=\"\"", "resampling=\"1\"",
                                   "resampling=\"linear\"", "resampling=\"hq\" resampling=\"linear\"" })
    {
        VezivurEZProcessor proc;
        proc.setHqResampling (true);
        const auto damaged = withRootAttribute (state, attribute);
        proc.setStateInformation (damaged.getData(), (int) damaged.getSize());
        // The repeated attribute reads as the first, as every repeated attribute does.
        const bool expected = juce::String (attribute).startsWith ("resampling=\"hq\" ");
        EXPECT_EQ (proc.isHqResampling(), expected) << attribute;
        EXPECT_EQ (stateText (saveState (proc)).contains ("resampling"), expected) << attribute;
    }
}

TEST (Resampling, HqPlaysTheChordWithoutAllocatingAndLinearStaysAsItWas)
{
    VezivurEZProcessor linear, hq, linearAgain;
    hq.setHqResampling (true);
    const auto a = playChord (linear, 48000.0);
    const auto b = playChord (hq, 48000.0);
    // Switched on and off again before playing, the linear path plays exactly as before.
    linearAgain.setHqResampling (true);
    linearAgain.setHqResampling (false);
    const auto c = playChord (linearAgain, 48000.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), c.getSample (ch, i)) << i;

    // The HQ chord is as loud as the linear one, and lines up with it moved by the delay it
    // reports better than moved a few samples less or more.
    const int latency = hq.getLatencySamples();
    ASSERT_GT (latency, 0);
    const auto rms = [] (const juce::AudioBuffer<float>& x, int from, int n) { return x.getRMSLevel (0, from, n); };
    EXPECT_NEAR (rms (b, 2048 + latency, 1024), rms (a, 2048, 1024), 0.1f * rms (a, 2048, 1024));
    const auto distance = [&] (int shift)
    {
        double sum = 0.0;
        for (int i = 0; i < 3000; ++i)
            sum += std::abs (b.getSample (0, i + shift) - a.getSample (0, i));
        return sum;
    };
    EXPECT_LT (distance (latency), distance (latency - 3));
    EXPECT_LT (distance (latency), distance (latency + 3));

    // Switching while playing, in both directions, on the audio thread: nothing allocates.
    juce::AudioBuffer<float> block (2, 300);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    for (int round = 0; round < 4; ++round)
    {
        hq.setHqResampling (round % 2 == 1);
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 50 + round, (juce::uint8) 90), 17 * round);
        size_t count = 0;
        {
            alloccount::ScopedAllocationCount counter;
            hq.processBlock (block, midi);
            count = counter.count();
        }
        EXPECT_EQ (count, 0u) << round;
        for (int i = 0; i < block.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (0, i)));
    }
}

TEST (Resampling, MonoAndEveryRateTheInstrumentTakes)
{
    for (const double rate : { 22050.0, 32000.0, 44100.0, 88200.0, 192000.0 })
    {
        VezivurEZProcessor proc;
        proc.setHqResampling (true);
        proc.setPlayConfigDetails (0, 1, rate, 64);
        proc.prepareToPlay (rate, 64);
        EXPECT_GT (proc.getLatencySamples(), 0) << rate;
        juce::AudioBuffer<float> block (1, 64);
        float loudest = 0.0f;
        for (int b = 0; b < 100; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 3);
            proc.processBlock (block, midi);
            loudest = std::max (loudest, block.getMagnitude (0, 0, 64));
        }
        EXPECT_GT (loudest, 0.05f) << rate;
    }
}
