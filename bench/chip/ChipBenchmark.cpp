// Rendering speed of the chip with every channel busy. The "audio_per_cpu" counter is seconds
// of audio produced per second of CPU time (300 means 300 times faster than real time).
#include "FMChip.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

void writeOp(FMChip& chip, int c, int slot, int base, int value)
{
    constexpr int offsets[4] = {0, 8, 4, 12};
    chip.write(c / 3, base + offsets[slot] + c % 3, value);
}

// Six keyed channels, all four operators audible or modulating, operator-1 feedback, and the
// LFO running with tremolo and vibrato on every operator.
void brightPatch(FMChip& chip, int lfoRate)
{
    chip.write(0, 0x22, 0x08 | lfoRate);  // LFO on
    for (int c = 0; c < 6; ++c)
    {
        const int port = c / 3, index = c % 3;
        chip.write(port, 0xB0 + index, (6 << 3) | 4);     // algorithm 4, feedback 6
        chip.write(port, 0xB4 + index, 0xC0 | 0x30 | 0x05);  // both sides, AMS 3, PMS 5
        for (int slot = 0; slot < 4; ++slot)
        {
            writeOp(chip, c, slot, 0x30, ((slot & 3) << 4) | (slot + 1));
            writeOp(chip, c, slot, 0x40, slot * 4);
            writeOp(chip, c, slot, 0x50, 0x5F);
            writeOp(chip, c, slot, 0x60, 0x80 | 0x02);
            writeOp(chip, c, slot, 0x70, 0x01);
            writeOp(chip, c, slot, 0x80, 0x2A);
        }
        chip.write(port, 0xA4 + index, (3 << 3) | ((650 + 61 * c) >> 8));
        chip.write(port, 0xA0 + index, (650 + 61 * c) & 0xFF);
        chip.write(0, 0x28, 0xF0 | (c < 3 ? c : c + 1));
    }
}

// Argument: the LFO rate (0..7). The fastest rate steps the LFO every 5 chip samples, which
// refreshes every vibrato increment and tremolo attenuation that often.
void BM_RenderBrightPatch48k(benchmark::State& state)
{
    constexpr int block = 512;
    constexpr double rate = 48000.0;
    FMChip chip;
    chip.reset(rate);
    brightPatch(chip, static_cast<int>(state.range(0)));
    std::vector<float> left(block), right(block);
    for (auto _ : state)
    {
        chip.render(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    state.counters["audio_per_cpu"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / rate,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBrightPatch48k)->Arg(4)->Arg(7)->MinTime(1.0);

void BM_ClockBrightPatch(benchmark::State& state)
{
    FMChip chip;
    chip.reset(48000.0);
    brightPatch(chip, 4);
    for (auto _ : state)
    {
        FMSample s = chip.clock();
        benchmark::DoNotOptimize(s);
    }
    state.counters["chip_samples"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClockBrightPatch);

} // namespace

BENCHMARK_MAIN();
