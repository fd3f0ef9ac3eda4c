#pragma once

#include "Psg.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

// Measuring the PSG's output: rendering a held sound, its spectrum, and how far its aliases sit
// below the tone.
namespace psgtest
{
// Latch + data for a tone period, then the attenuation.
inline std::vector<uint8_t> toneBytes(int channel, uint32_t period, uint32_t attenuation)
{
    const auto c = static_cast<uint32_t>(channel) << 5;
    return { static_cast<uint8_t>(0x80u | c | (period & 0x0fu)), static_cast<uint8_t>((period >> 4) & 0x3fu),
             static_cast<uint8_t>(0x90u | c | attenuation) };
}

// `count` samples of the PSG after the bytes and `settle` samples for the high-pass to settle.
inline std::vector<float> renderPsg(const std::vector<uint8_t>& bytes, double rate, size_t count,
                                    size_t settle = 8192, const psg::PsgConfig& config = {})
{
    psg::Psg chip;
    chip.reset(rate, config);
    for (uint8_t b : bytes)
        chip.write(b);
    std::vector<float> out(settle + count);
    chip.render(out.data(), static_cast<int>(out.size()));
    return std::vector<float>(out.begin() + static_cast<long>(settle), out.end());
}

inline double rms(const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(x.size()));
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Frequency from the upward zero crossings, interpolated between samples.
inline double zeroCrossingFrequency(const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    return count < 2 ? 0.0 : (count - 1) * rate / (last - first);
}

// Power spectrum (|X|^2) of x under a Kaiser window (beta 20: sidelobes far below anything
// measured here), radix-2; x.size() must be a power of two.
inline std::vector<double> powerSpectrum(const std::vector<float>& x)
{
    const size_t n = x.size();
    auto i0 = [](double v)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
        {
            term *= (v / (2.0 * k)) * (v / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    constexpr double beta = 20.0;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
    {
        const double r = 2.0 * static_cast<double>(i) / static_cast<double>(n - 1) - 1.0;
        a[i] = x[i] * i0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0(beta);
    }
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> wk(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
    std::vector<double> power(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        power[i] = std::norm(a[i]);
    return power;
}

// How far (dB) the strongest component that is not a harmonic of f0 (nor the high-pass region
// near DC) lies below the fundamental. Every such component of a square is an alias.
inline double aliasingBelowTone(const std::vector<float>& x, double rate, double f0)
{
    const auto p = powerSpectrum(x);
    const double binHz = rate / static_cast<double>(x.size());
    constexpr double guard = 14.0; // bins either side: the window's main lobe
    auto nearHarmonic = [&](size_t bin)
    {
        const double f = static_cast<double>(bin) * binHz;
        const double k = std::round(f / f0);
        return f < 60.0 || (k >= 1.0 && std::abs(f - k * f0) <= guard * binHz);
    };
    const auto fundamental = static_cast<size_t>(std::round(f0 / binHz));
    double tone = 0.0, alias = 1e-300;
    for (size_t b = fundamental - 3; b <= fundamental + 3; ++b)
        tone = std::max(tone, p[b]);
    for (size_t b = 0; b < p.size(); ++b)
        if (! nearHarmonic(b))
            alias = std::max(alias, p[b]);
    return 10.0 * std::log10(tone / alias);
}
} // namespace psgtest
