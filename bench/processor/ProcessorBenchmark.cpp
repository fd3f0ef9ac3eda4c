// The instrument's audio block with six held voices, and the per-block patch check on its own.
#include "ProcessorTestAccess.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// "Sierra", a bright factory lead, as a musician would play it.
void makeFactoryBright (VezivurEZProcessor& p) { p.setCurrentProgram (25); }

// A harsher case: every operator loud with full feedback, tremolo on every operator and the
// deepest vibrato at a fast LFO rate.
void makeBright (VezivurEZProcessor& p)
{
    p.setCurrentProgram (25);
    setPlain (p, "fb", 7);
    setPlain (p, "lfoOn", 1);
    setPlain (p, "lfoFreq", 5);
    setPlain (p, "ams", 3);
    setPlain (p, "pms", 7);
    for (int op = 0; op < 4; ++op)
    {
        setPlain (p, operatorParameterId (op, "tl").toRawUTF8(), 10.0f);
        setPlain (p, operatorParameterId (op, "am").toRawUTF8(), 1.0f);
    }
}

void sixVoices (benchmark::State& state, bool hq)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VezivurEZProcessor proc;
    if (state.range (0) == 0)
        makeFactoryBright (proc);
    else
        makeBright (proc);
    proc.setHqResampling (hq);
    proc.setPlayConfigDetails (0, 2, rate, blockSize);
    proc.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi, none;
    for (int n = 0; n < 6; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 5 * n, (juce::uint8) 100), 0);
    proc.processBlock (buffer, midi);

    for (auto _ : state)
    {
        proc.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);
    }
    // Seconds of audio per second of CPU time.
    state.counters["realtime_x"] = benchmark::Counter ((double) blockSize / rate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}

void processBlockSixVoices (benchmark::State& state) { sixVoices (state, false); }
BENCHMARK (processBlockSixVoices)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// The same with the HQ rate conversion: its realtime_x against the linear one's above is what
// the band-limited filter costs.
void processBlockSixVoicesHq (benchmark::State& state) { sixVoices (state, true); }
BENCHMARK (processBlockSixVoicesHq)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// A legato lead gliding without pause, touch-sensitive and driven by controllers: the chunked
// render of a glide (a frequency write every millisecond) at a large and a small host block.
void processBlockGlidingLegato (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VezivurEZProcessor proc;
    makeFactoryBright (proc);
    performance::Settings settings;
    settings.voiceMode = performance::VoiceMode::legato;
    settings.glideMs = 5000;
    settings.velocityPercent = 100;
    settings.ccMap = performance::CcMap::community;
    proc.setPerformanceSettings (settings);
    const int block = (int) state.range (0);
    proc.setPlayConfigDetails (0, 2, rate, block);
    proc.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 0);
    proc.processBlock (buffer, midi);
    int note = 40, blocks = 0;
    for (auto _ : state)
    {
        // A new target every half second keeps the glide moving; a controller every block.
        midi.clear();
        if (++blocks * block % 24000 < block)
        {
            note = note == 40 ? 76 : 40;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 70), 0);
        }
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 19, blocks % 128), 0);
        proc.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[block - 1]);
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) block / rate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK (processBlockGlidingLegato)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);

// One instance as the whole console: six parts in multi mode, each a legato line gliding without
// pause, with drums on channel 6's DAC hitting every eighth note (a byte written every 3.6 host
// samples while a hit sounds), at a large and a small host block. With the PSG, its three tones
// play arpeggios in sixteenths on MIDI 7-9 and the kit's hi-hats play its noise.
void wholeConsole (benchmark::State& state, bool psg)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VezivurEZProcessor proc;
    performance::Settings settings;
    settings.mode = performance::Mode::multi;
    settings.drums = true;
    settings.psg = psg;
    proc.setPerformanceSettings (settings);
    for (const auto pad : { 3, 4 }) // the closed and open hi-hats
        proc.setPadNoise (pad, { psg, performance::defaultPadNoise (pad).sound });
    for (int part = 0; part < 6; ++part)
    {
        performance::PartSettings p;
        p.voiceMode = performance::VoiceMode::legato;
        p.glideMs = 400;
        p.velocityPercent = 100;
        proc.setPartSettings (part, p);
    }
    const int block = (int) state.range (0);
    proc.setPlayConfigDetails (0, 2, rate, block);
    proc.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int part = 0; part < 5; ++part)
    {
        midi.addEvent (juce::MidiMessage::programChange (part + 1, 7 + part * 6), 0);
        midi.addEvent (juce::MidiMessage::noteOn (part + 1, 40 + part * 5, (juce::uint8) 90), 0);
    }
    proc.processBlock (buffer, midi);
    constexpr int drums[] { 36, 42, 38, 42 };
    int blocks = 0, beat = 0;
    bool up = false;
    for (auto _ : state)
    {
        midi.clear();
        const int64_t start = (int64_t) ++blocks * block;
        // A new target for every part each half second keeps the glides moving; a hit each eighth.
        if (start % 24000 < block)
        {
            up = ! up;
            for (int part = 0; part < 5; ++part)
                midi.addEvent (juce::MidiMessage::noteOn (part + 1, 40 + part * 5 + (up ? 12 : 0), (juce::uint8) 70), 0);
        }
        if (start % 12000 < block)
            midi.addEvent (juce::MidiMessage::noteOn (10, drums[beat++ % 4], (juce::uint8) 100), 0);
        if (psg && start % 6000 < block)
        {
            constexpr int arpeggio[] { 0, 4, 7, 12 };
            const auto step = arpeggio[(start / 6000) % 4];
            for (int tone = 0; tone < 3; ++tone)
                midi.addEvent (juce::MidiMessage::noteOn (7 + tone, 60 + 7 * tone + step, (juce::uint8) 100), 0);
        }
        proc.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[block - 1]);
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) block / rate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
void processBlockWholeConsole (benchmark::State& state) { wholeConsole (state, false); }
BENCHMARK (processBlockWholeConsole)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);

// The same with the PSG's four parts playing; its realtime_x against the six-voice benchmark's
// above is the figure to watch.
void processBlockWholeConsoleWithPsg (benchmark::State& state) { wholeConsole (state, true); }
BENCHMARK (processBlockWholeConsoleWithPsg)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);

void writePatchUnchanged (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VezivurEZProcessor proc;
    makeBright (proc);
    proc.prepareToPlay (rate, blockSize);
    ProcessorTestAccess access (proc);
    for (auto _ : state)
        access.writePatch (false);
    // A block of audio lasts blockSize / rate seconds; this is the check's share of it per second.
    state.counters["blocks_per_s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (writePatchUnchanged)->Unit (benchmark::kNanosecond);

// General MIDI with all sixteen channels busy: one note on each, every channel its own program
// (MIDI 10 the FM drums), struck again every sixteenth at 120 bpm, each note held for a dotted
// eighth, so the nine voices are always taken and most note-ons steal one. At a large and a
// small host block; its realtime_x against processBlockSixVoices/0 is what sharing costs.
void processBlockGmSixteenChannels (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    VezivurEZProcessor proc;
    performance::Settings settings;
    settings.mode = performance::Mode::gm;
    settings.psg = true;
    proc.setPerformanceSettings (settings);
    const int block = (int) state.range (0);
    proc.setPlayConfigDetails (0, 2, rate, block);
    proc.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int channel = 1; channel <= 16; ++channel)
        midi.addEvent (juce::MidiMessage::programChange (channel, channel * 7 + 1), 0);
    proc.processBlock (buffer, midi);

    constexpr int64_t sixteenth = 6000;
    int64_t position = 0;
    int step = 0;
    for (auto _ : state)
    {
        midi.clear();
        for (int64_t at = (position + sixteenth - 1) / sixteenth * sixteenth; at < position + block; at += sixteenth, ++step)
            for (int channel = 1; channel <= 16; ++channel)
            {
                const auto offset = (int) (at - position);
                const auto noteOf = [channel] (int s) { return channel == 10 ? 36 + (s + 12) % 12 : 36 + (channel * 5 + (s + 48) * 7) % 48; };
                midi.addEvent (juce::MidiMessage::noteOff (channel, noteOf (step - 3)), offset);
                midi.addEvent (juce::MidiMessage::noteOn (channel, noteOf (step), (juce::uint8) (60 + channel * 4)), offset);
            }
        proc.processBlock (buffer, midi);
        position += block;
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[block - 1]);
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) block / rate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK (processBlockGmSixteenChannels)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
