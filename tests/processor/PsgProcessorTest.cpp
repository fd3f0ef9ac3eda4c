// The console's PSG through the processor: heard and recorded while the setting is on, its
// setting, sounds and pad noise in the state, nothing allocated while it plays.
#include "AllocationCounter.h"
#include "ProcessorTestAccess.h"
#include "PsgPart.h"
#include "WriteRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

performance::Settings withPsg (bool on)
{
    performance::Settings s;
    s.psg = on;
    return s;
}

void start (VezivurEZProcessor& proc, const performance::Settings& settings, int channels = 2, int size = block)
{
    proc.setPerformanceSettings (settings);
    proc.setPlayConfigDetails (0, channels, rate, size);
    proc.prepareToPlay (rate, size);
}

// Plays `midi` in blocks and returns the first output channel.
std::vector<float> render (VezivurEZProcessor& proc, const juce::MidiBuffer& midi, int samples, int channels = 2)
{
    std::vector<float> out;
    for (int pos = 0; pos < samples; pos += block)
    {
        juce::AudioBuffer<float> buffer (channels, block);
        buffer.clear();
        juce::MidiBuffer part;
        part.addEvents (midi, pos, block, -pos);
        proc.processBlock (buffer, part);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}

float peak (const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, samples.size()); ++i)
        p = std::max (p, std::abs (samples[i]));
    return p;
}

// The PSG bytes of a take, with their sample positions.
std::vector<vgm::RecordedWrite> psgWrites (vgm::WriteRecorder& recorder)
{
    std::vector<vgm::RecordedWrite> drained, take, psg;
    recorder.drain (drained);
    vgm::appendToTake (take, drained);
    for (const auto& w : take)
        if ((w.flags & vgm::psgWrite) != 0)
            psg.push_back (w);
    return psg;
}

juce::MemoryBlock stateOf (VezivurEZProcessor& proc)
{
    juce::MemoryBlock state;
    proc.getStateInformation (state);
    return state;
}
} // namespace

TEST (PsgProcessor, ANoteOnMidi7IsHeardAndRecordedOnlyWhileThePsgIsOn)
{
    constexpr int noteAt = 700;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (7, 69, (juce::uint8) 100), noteAt);

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "psg on" : "psg off");
        VezivurEZProcessor proc;
        start (proc, withPsg (on));
        auto recorder = std::make_unique<vgm::WriteRecorder>();
        proc.setWriteRecorder (recorder.get());
        const auto out = render (proc, midi, 8 * block);
        proc.setWriteRecorder (nullptr);

        EXPECT_EQ (peak (out, 0, noteAt), 0.0f);
        EXPECT_GT (peak (out, noteAt), 0.01f);
        const auto writes = psgWrites (*recorder);
        if (! on)
        {
            EXPECT_TRUE (writes.empty());
            continue;
        }
        // Tone 1's period for A4 (latch with the low four bits, then the upper six) at the
        // note's own sample, and its attenuation brought up from silence.
        const auto period = performance::psgPeriod (0.0f);
        std::vector<uint8_t> atNote;
        bool audible = false;
        for (const auto& w : writes)
        {
            // The take begins with the chip's registers, every channel silent until the note.
            if (w.sample == 0)
            {
                if ((w.value & 0x90) == 0x90)
                {
                    EXPECT_EQ (w.value & 0x0f, 15);
                }
                continue;
            }
            EXPECT_GE (w.sample, (uint64_t) noteAt);
            if (w.sample == (uint64_t) noteAt)
                atNote.push_back (w.value);
            audible = audible || ((w.value & 0xf0) == 0x90 && (w.value & 0x0f) < 15);
        }
        ASSERT_GE (atNote.size(), 2u);
        EXPECT_EQ (atNote[0], 0x80 | (period & 0x0f));
        EXPECT_EQ (atNote[1], (period >> 4) & 0x3f);
        EXPECT_TRUE (audible);
    }
}

TEST (PsgProcessor, MonoHoldsThePsgAtTheLevelOfEachStereoSide)
{
    // Tone 1 alone (MIDI 7 no longer reaches the FM voices): the same on both sides in stereo,
    // and folded to mono at that same level.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (7, 72, (juce::uint8) 100), 10);
    VezivurEZProcessor stereo, mono;
    start (stereo, withPsg (true), 2);
    start (mono, withPsg (true), 1);
    const auto left = render (stereo, midi, 4 * block, 2);
    const auto folded = render (mono, midi, 4 * block, 1);
    ASSERT_EQ (left.size(), folded.size());
    EXPECT_GT (peak (left), 0.01f);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_FLOAT_EQ (left[i], folded[i]) << "sample " << i;
}

TEST (PsgProcessor, ThroughHqThePsgIsDelayedWithTheFmChip)
{
    // Tone 1 alone: through the HQ path exactly the linear output, as late as the latency the
    // host is told of, so the host lines the PSG up with the FM chip as it does the chip.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (7, 60, (juce::uint8) 100), 100);
    VezivurEZProcessor linear, hq;
    hq.setHqResampling (true);
    start (linear, withPsg (true));
    start (hq, withPsg (true));
    const int latency = hq.getLatencySamples();
    ASSERT_GT (latency, 0);
    const auto a = render (linear, midi, 4 * block), b = render (hq, midi, 4 * block);
    EXPECT_GT (peak (a), 0.01f);
    EXPECT_EQ (peak (b, 0, 100 + (size_t) latency), 0.0f);
    for (size_t i = 0; i + (size_t) latency < b.size(); ++i)
        ASSERT_FLOAT_EQ (b[i + (size_t) latency], a[i]) << "sample " << i;
}

TEST (PsgProcessor, TheSettingSoundsAndPadNoiseTravelInTheState)
{
    VezivurEZProcessor fresh;
    const auto plain = stateOf (fresh);
    const auto plainXml = juce::AudioProcessor::getXmlFromBinary (plain.getData(), (int) plain.getSize());
    ASSERT_NE (plainXml, nullptr);
    EXPECT_EQ (plainXml->getChildByName ("PSG"), nullptr);

    VezivurEZProcessor a;
    start (a, withPsg (true));
    // A program change on MIDI 8 gives tone 2 a preset, kept with the project.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (8, 3), 0);
    render (a, midi, block);
    const auto preset = performance::psgPresets()[3].sound;
    EXPECT_EQ (a.getPsgSound (1), preset);
    performance::PsgSound noise = a.getPsgSound (3);
    noise.decay = 7;
    noise.noiseType = performance::NoiseType::periodic;
    a.setPsgSound (3, noise);
    performance::PadNoise hat = a.getPadNoise (3);
    hat.on = true;
    a.setPadNoise (3, hat);
    a.setPsgMix (0x2, 0x8);

    const auto saved = stateOf (a);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("PERFORMANCE"), nullptr);
    EXPECT_EQ (xml->getChildByName ("PERFORMANCE")->getStringAttribute ("psg"), "on");
    ASSERT_NE (xml->getChildByName ("PSG"), nullptr);
    EXPECT_EQ (xml->getChildByName ("PSG")->getNumChildElements(), preset == performance::defaultPsgSound (1) ? 2 : 3);
    EXPECT_EQ (xml->getChildByName ("PSG")->getStringAttribute ("mix"), "130");

    VezivurEZProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (b.getPerformanceSettings().psg);
    EXPECT_EQ (b.getPsgSound (0), performance::defaultPsgSound (0));
    EXPECT_EQ (b.getPsgSound (1), preset);
    EXPECT_EQ (b.getPsgSound (3), noise);
    EXPECT_EQ (b.getPadNoise (3), hat);
    EXPECT_EQ (b.getPadNoise (4), performance::defaultPadNoise (4));
    EXPECT_EQ (b.getPsgMuted(), 0x2);
    EXPECT_EQ (b.getPsgSoloed(), 0x8);
    EXPECT_EQ (stateOf (b), saved);
}

TEST (PsgProcessor, ADamagedPsgStateFallsBackToTheDefaults)
{
    VezivurEZProcessor proc;
    const auto fresh = stateOf (proc);
    auto xml = juce::AudioProcessor::getXmlFromBinary (fresh.getData(), (int) fresh.getSize());
    ASSERT_NE (xml, nullptr);
    xml->createNewChildElement ("PERFORMANCE")->setAttribute ("psg", "yes");
    auto* psg = xml->createNewChildElement ("PSG");
    psg->setAttribute ("mix", "256");
    const char* damaged[][2] { { "0", "abc" }, { "1", "99999999999" }, { "2", "-1" }, { "9", "5" }, { "", "5" }, { "3", "" } };
    for (const auto& [part, word] : damaged)
    {
        auto* sound = psg->createNewChildElement ("SOUND");
        sound->setAttribute ("part", part);
        sound->setAttribute ("word", word);
    }
    auto* pad = psg->createNewChildElement ("PAD");
    pad->setAttribute ("index", "12");
    pad->setAttribute ("word", "2147483648");
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);

    VezivurEZProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (b.getPerformanceSettings().psg);
    for (int part = 0; part < VezivurEZProcessor::numPsgParts; ++part)
        EXPECT_EQ (b.getPsgSound (part), performance::defaultPsgSound (part));
    for (int p = 0; p < performance::numPads; ++p)
        EXPECT_EQ (b.getPadNoise (p), performance::defaultPadNoise (p));
    EXPECT_EQ (b.getPsgMuted(), 0);
    EXPECT_EQ (b.getPsgSoloed(), 0);
    EXPECT_EQ (stateOf (b), fresh);
}

TEST (PsgProcessor, MuteAndSoloSilencePartsAndTheLightsAndRegistersFollow)
{
    // Tone 1 on MIDI 7 and FM part 1 in multi mode; the noise part's solo silences both.
    auto settings = withPsg (true);
    settings.mode = performance::Mode::multi;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (7, 69, (juce::uint8) 127), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 127), 0);

    struct Case { uint8_t muted, soloed; bool heard; };
    for (const auto& c : { Case { 0, 0, true }, Case { 0x1, 0, true }, Case { 0, 0x8, false } })
    {
        SCOPED_TRACE (testing::Message() << "muted " << (int) c.muted << " soloed " << (int) c.soloed);
        VezivurEZProcessor proc;
        proc.setPsgMix (c.muted, c.soloed);
        start (proc, settings);
        const auto out = render (proc, midi, 4 * block);
        EXPECT_EQ (peak (out, block) > 0.01f, c.heard);
        const auto regs = proc.getPsgRegisters();
        if (c.muted == 0 && c.soloed == 0)
        {
            EXPECT_EQ (proc.getSoundingPsg() & 1, 1);
            EXPECT_LT (regs.attenuations[0], 15);
            EXPECT_NEAR (regs.periods[0], 254, 1); // 3579545 / (32 * 440 Hz)
        }
        else
        {
            EXPECT_EQ (regs.attenuations[0], 15);
        }
    }
}

TEST (PsgProcessor, NothingAllocatesWhileThePsgPlays)
{
    VezivurEZProcessor proc;
    for (int p = 0; p < performance::numPads; ++p)
        proc.setPadNoise (p, { true, performance::defaultPadNoise (p).sound });
    // The drums on: MIDI 10 hits the pads, which play the PSG's noise.
    auto settings = withPsg (true);
    settings.drums = true;
    start (proc, settings, 2, 8192);
    juce::AudioBuffer<float> buffer (2, 8192);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    for (int i = 0; i < 40; ++i)
    {
        for (int channel = 6; channel <= 10; ++channel)
            midi.addEvent (juce::MidiMessage::noteOn (channel, 30 + (i * 7 + channel) % 80, (juce::uint8) (20 + i)), i * 200);
        midi.addEvent (juce::MidiMessage::programChange (7 + i % 4, i), i * 200 + 3);
        midi.addEvent (juce::MidiMessage::noteOff (7 + i % 4, 30 + (i * 7) % 80), i * 200 + 100);
    }
    auto recorder = std::make_unique<vgm::WriteRecorder>();
    proc.setWriteRecorder (recorder.get());
    size_t count = 0;
    {
        alloccount::ScopedAllocationCount counter;
        proc.processBlock (buffer, midi);
        count = counter.count();
    }
    proc.setWriteRecorder (nullptr);
    EXPECT_EQ (count, 0u);
    EXPECT_FALSE (psgWrites (*recorder).empty());
    EXPECT_GT (buffer.getMagnitude (0, 0, 8192), 0.01f);
}
