// Rendering speed of the PSG alone, and of a VGM with both chips through ChipRenderer as
// brakka-vgm plays it. The "audio_per_cpu" counter is seconds of audio produced per second of
// CPU time (300 means 300 times faster than real time).
#include "Psg.h"
#include "VgmPlayer.h"
#include "VgmRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
void tone(psg::Psg& chip, int channel, uint32_t period, uint32_t attenuation)
{
    const auto c = static_cast<uint32_t>(channel) << 5;
    chip.write(static_cast<uint8_t>(0x80u | c | (period & 0x0fu)));
    chip.write(static_cast<uint8_t>((period >> 4) & 0x3fu));
    chip.write(static_cast<uint8_t>(0x90u | c | attenuation));
}

// Argument 0: three tones in the middle of the range and white noise, as game music has them.
// Argument 1: the worst case, every square near the top of the chip's range (thousands of steps
// per host sample block) and the noise following the third.
void BM_PsgRender44k(benchmark::State& state)
{
    constexpr int block = 512;
    constexpr double rate = 44100.0;
    psg::Psg chip;
    chip.reset(rate);
    const bool treble = state.range(0) != 0;
    for (int c = 0; c < 3; ++c)
        tone(chip, c, treble ? static_cast<uint32_t>(2 + c) : static_cast<uint32_t>(0x0fe - 40 * c), 2);
    chip.write(treble ? 0xe7 : 0xe4);
    chip.write(0xf3);
    std::vector<float> out(block);
    for (auto _ : state)
    {
        chip.render(out.data(), block);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["audio_per_cpu"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PsgRender44k)->Arg(0)->Arg(1)->MinTime(1.0);

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Ten seconds of both chips (or, without the PSG's clock, the FM chip's part alone): six FM channels keyed, and every frame new PSG attenuations and
// periods with the noise running, the way a game's driver writes them.
std::vector<uint8_t> bothChips(bool withPsg)
{
    std::vector<uint8_t> b(0x100, 0);
    b[0] = 'V';
    b[1] = 'g';
    b[2] = 'm';
    b[3] = ' ';
    put32(b, 0x08, 0x171);
    put32(b, 0x0c, withPsg ? 3579545 : 0);
    put32(b, 0x28, 0x00100009);
    put32(b, 0x2c, 7670453);
    put32(b, 0x34, 0x100 - 0x34);
    auto fm = [&](int port, int address, int value)
    {
        b.insert(b.end(), { static_cast<uint8_t>(0x52 + port), static_cast<uint8_t>(address), static_cast<uint8_t>(value) });
    };
    constexpr int offsets[4] = { 0, 8, 4, 12 };
    for (int c = 0; c < 6; ++c)
    {
        const int port = c / 3, index = c % 3;
        fm(port, 0xb0 + index, 0x34);
        fm(port, 0xb4 + index, 0xc0);
        for (int slot = 0; slot < 4; ++slot)
        {
            fm(port, 0x30 + offsets[slot] + index, slot + 1);
            fm(port, 0x40 + offsets[slot] + index, slot * 4);
            fm(port, 0x50 + offsets[slot] + index, 0x1f);
            fm(port, 0x80 + offsets[slot] + index, 0x2a);
        }
        fm(port, 0xa4 + index, 0x1a);
        fm(port, 0xa0 + index, 0x80 + 13 * c);
        fm(0, 0x28, 0xf0 | (c < 3 ? c : c + 1));
    }
    for (int frame = 0; frame < 600; ++frame)
    {
        for (int c = 0; c < 3; ++c)
        {
            const int period = 0x080 + ((frame * 7 + c * 50) % 0x300);
            b.insert(b.end(), { 0x50, static_cast<uint8_t>(0x80 | c << 5 | (period & 15)), 0x50,
                                static_cast<uint8_t>(period >> 4), 0x50, static_cast<uint8_t>(0x90 | c << 5 | (frame % 8)) });
        }
        b.insert(b.end(), { 0x50, static_cast<uint8_t>(frame % 32 == 0 ? 0xe4 : 0xf0 | (frame % 6)), 0x62 });
    }
    b.push_back(0x66);
    put32(b, 0x04, static_cast<uint32_t>(b.size() - 4));
    put32(b, 0x18, 600 * 735);
    return b;
}

// Argument 0: the FM part alone, for comparison; 1: both chips.
void BM_VgmBothChips44k(benchmark::State& state)
{
    const auto file = bothChips(state.range(0) != 0);
    for (auto _ : state)
    {
        vgm::ChipRenderer renderer(44100, true, [](const float* l, const float* r, size_t)
        {
            benchmark::DoNotOptimize(l);
            benchmark::DoNotOptimize(r);
            return true;
        });
        vgm::PlayResult result;
        std::string error;
        vgm::play(file, renderer, {}, result, error);
    }
    state.counters["audio_per_cpu"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 10.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VgmBothChips44k)->Arg(0)->Arg(1)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
