#include "Psg.h"

#include <algorithm>
#include <cmath>

namespace psg
{
namespace
{
// Attenuation 0..14 in 2 dB steps; 15 is off.
struct AmplitudeTable
{
    float value[16] = {};
    AmplitudeTable()
    {
        for (int a = 0; a < 15; ++a)
            value[a] = static_cast<float>(std::pow(10.0, -2.0 * a / 20.0));
    }
};
const AmplitudeTable amplitudes;

constexpr int ticksPerClock = 16;
constexpr uint32_t noiseRateTicks[3] = { 32, 64, 128 }; // clock / 512, / 1024, / 2048
} // namespace

Psg::Psg()
{
    reset(48000.0);
}

float Psg::amplitude(uint32_t attenuation)
{
    return amplitudes.value[attenuation & 15u];
}

void Psg::reset(double hostRate, uint32_t clock)
{
    PsgConfig config;
    config.clock = clock;
    reset(hostRate, config);
}

void Psg::reset(double hostRate, const PsgConfig& config)
{
    if (! std::isfinite(hostRate) || hostRate < minHostRate || hostRate > maxHostRate)
        hostRate = 48000.0;
    config_ = config;
    if (config_.clock < minClock || config_.clock > maxClock)
        config_.clock = PsgConfig::ntscClock;
    const uint32_t widthMask = config_.noise.width >= 1 && config_.noise.width <= 16
                                 ? (1u << config_.noise.width) - 1u
                                 : 0u;
    if (widthMask == 0 || (config_.noise.feedback & widthMask) == 0)
        config_.noise = NoiseShape {};
    config_.noise.feedback &= (1u << config_.noise.width) - 1u;

    registers_ = {};
    counters_ = {};
    counters_.lfsr = noiseSeed(config_.noise);
    steps_.clear(hostRate);
    tickStep_ = static_cast<uint64_t>(std::llround(hostRate * ticksPerClock / config_.clock * 0x1p32));
    nextTick_ = 0;
    heard_ = 0.0f;
    refreshChannels();
}

void Psg::write(uint8_t byte)
{
    if (writeRegister(registers_, byte))
        counters_.lfsr = noiseSeed(config_.noise);
    refreshChannels();
    // A new attenuation, or a period that holds the output high, is heard at once.
    const float now = level();
    if (now != heard_)
    {
        steps_.addStep(0, now - heard_);
        heard_ = now;
    }
}

uint32_t Psg::tonePeriod(int channel) const
{
    const uint32_t p = registers_.period[channel];
    if (p == 0 && config_.zeroIsMaxPeriod)
        return 1024;
    return std::max<uint32_t>(p, 1);
}

uint32_t Psg::noisePeriod() const
{
    return noiseRateTicks[std::min<uint32_t>(registers_.noise & 3u, 2)];
}

void Psg::refreshChannels()
{
    for (int c = 0; c < 3; ++c)
    {
        const uint32_t p = registers_.period[c];
        period_[c] = tonePeriod(c);
        held_[c] = p == 1 || (p == 0 && ! config_.zeroIsMaxPeriod) ? 1u : 0u;
        amplitude_[c] = amplitudes.value[registers_.attenuation[c]];
        output_[c] = (held_[c] | counters_.toneHigh[c]) != 0 ? amplitude_[c] : 0.0f;
    }
    noisePeriod_ = noisePeriod();
    amplitude_[3] = amplitudes.value[registers_.attenuation[3]];
    output_[3] = (counters_.lfsr & 1u) != 0 ? amplitude_[3] : 0.0f;
}

// The channels add up in a fixed order; a channel that is low adds an exact 0, so the sum is
// the same whichever of them are high.
float Psg::level() const
{
    return (((output_[0] + output_[1]) + output_[2]) + output_[3]) * channelScale;
}

void Psg::shiftNoise()
{
    counters_.lfsr = psg::shiftNoise(counters_.lfsr, config_.noise, (registers_.noise & 4u) != 0);
    output_[3] = (counters_.lfsr & 1u) != 0 ? amplitude_[3] : 0.0f;
}

// Runs the counters through the ticks that fall inside the next `count` host samples, jumping
// from one event (a square flipping, the noise shifting) to the next.
void Psg::runBlock(int count)
{
    const uint64_t end = static_cast<uint64_t>(count) << 32;
    const bool noiseFollowsTone = (registers_.noise & 3u) == 3u;
    for (;;)
    {
        uint32_t ticks = std::min({ counters_.tone[0], counters_.tone[1], counters_.tone[2] });
        if (! noiseFollowsTone)
            ticks = std::min(ticks, counters_.noise);
        const uint64_t at = nextTick_ + (ticks - 1) * tickStep_;
        if (at >= end)
        {
            // No event before the block ends: the counters move on by the ticks left in it,
            // none of them far enough to reach 0.
            if (nextTick_ < end)
            {
                const auto left = static_cast<uint32_t>((end - nextTick_ - 1) / tickStep_ + 1);
                for (int c = 0; c < 3; ++c)
                    counters_.tone[c] -= left;
                if (! noiseFollowsTone)
                    counters_.noise -= left;
                nextTick_ += left * tickStep_;
            }
            return;
        }
        nextTick_ += ticks * tickStep_;

        for (int c = 0; c < 3; ++c)
        {
            counters_.tone[c] -= ticks;
            if (counters_.tone[c] == 0)
            {
                counters_.tone[c] = period_[c];
                counters_.toneHigh[c] ^= 1u;
                output_[c] = (held_[c] | counters_.toneHigh[c]) != 0 ? amplitude_[c] : 0.0f;
                if (c == 2 && noiseFollowsTone && counters_.toneHigh[c] != 0)
                    shiftNoise();
            }
        }
        if (! noiseFollowsTone)
        {
            counters_.noise -= ticks;
            if (counters_.noise == 0)
            {
                counters_.noise = noisePeriod_;
                shiftNoise();
            }
        }
        const float now = level();
        if (now != heard_)
        {
            steps_.addStep(at, now - heard_);
            heard_ = now;
        }
    }
}

void Psg::render(float* out, int count)
{
    while (count > 0)
    {
        const int n = std::min(count, BandLimitedSteps::blockSize);
        runBlock(n);
        steps_.read(out, n);
        nextTick_ -= static_cast<uint64_t>(n) << 32;
        out += n;
        count -= n;
    }
}
} // namespace psg
