/*
 * Turns mono float audio into the unsigned 8-bit bytes a drum pad plays at kitRate. toKitSample
 * runs checkKitSource first, low-passes the source if its rate is higher than the kit's, then
 * interpolates and rounds. It allocates, so it doesn't belong on the audio thread.
 */
#include "KitSampleConversion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace performance
{
namespace
{
// A Blackman-windowed sinc low-pass at 0.45 of kitRate, in taps of the source rate, summing to 1.
// Only needed going down in rate; it spans eight kit samples each side, enough to keep what would
// fold back below the kit's Nyquist frequency some 50 dB down.
std::vector<double> lowPass (double ratio)
{
    // At a ratio of 2 the cutoff is 0.225 and `half` is 16, which makes 33 taps.
    const double cutoff = 0.45 / ratio; // cycles per source sample
    const int half = static_cast<int> (std::ceil (8.0 * ratio));
    std::vector<double> taps (static_cast<size_t> (2 * half + 1));
    double sum = 0.0;
    for (int i = -half; i <= half; ++i)
    {
        const double x = static_cast<double> (i);
        const double sinc = i == 0 ? 2.0 * cutoff : std::sin (2.0 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
        // Dividing by half + 1 puts the window's zeros just outside the outermost taps.
        const double window = 0.42 + 0.5 * std::cos (std::numbers::pi * x / (half + 1)) + 0.08 * std::cos (2.0 * std::numbers::pi * x / (half + 1));
        taps[static_cast<size_t> (i + half)] = sinc * window;
        sum += sinc * window;
    }
    for (auto& t : taps)
        t /= sum;
    return taps;
}

double sourceAt (const float* mono, size_t count, int64_t index) noexcept
{
    // Silence lies beyond both ends, so the filter and the interpolation may read past them.
    if (index < 0 || static_cast<size_t> (index) >= count)
        return 0.0;
    const float v = mono[index];
    return std::isfinite (v) ? std::clamp (static_cast<double> (v), -1.0, 1.0) : 0.0;
}
} // namespace

KitRefusal checkKitSource (size_t count, double sourceRate) noexcept
{
    // NaN needs the isfinite test, since both range comparisons are false for it.
    if (! std::isfinite (sourceRate) || sourceRate < minSourceRate || sourceRate > maxSourceRate)
        return KitRefusal::badRate;
    if (count == 0)
        return KitRefusal::empty;
    if (static_cast<double> (count) > sourceRate * maxPadSeconds)
        return KitRefusal::tooLong;
    return KitRefusal::none;
}

const char* refusalText (KitRefusal refusal) noexcept
{
    switch (refusal)
    {
        case KitRefusal::empty: return "has no sound";
        case KitRefusal::tooLong: return "is longer than 2 s";
        case KitRefusal::badRate: return "has a sample rate the kit can't use";
        case KitRefusal::none: break;
    }
    return "";
}

std::vector<uint8_t> toKitSample (const float* mono, size_t count, double sourceRate)
{
    if (mono == nullptr || checkKitSource (count, sourceRate) != KitRefusal::none)
        return {};

    const double ratio = sourceRate / kitRate; // source samples per kit sample
    // A very short source still gives one byte: 1 sample at ratio 2 floors to 0 and is raised to
    // 1.
    const auto length = std::clamp<int64_t> (static_cast<int64_t> (std::floor (static_cast<double> (count) / ratio)), 1, maxPadBytes);
    // A single tap of 1 makes `filtered` return the source sample unchanged.
    const auto taps = ratio > 1.0 ? lowPass (ratio) : std::vector<double> { 1.0 };
    const auto half = static_cast<int64_t> (taps.size() / 2);

    const auto filtered = [&] (int64_t at)
    {
        double sum = 0.0;
        for (int64_t i = -half; i <= half; ++i)
            sum += taps[static_cast<size_t> (i + half)] * sourceAt (mono, count, at + i);
        return sum;
    };

    std::vector<uint8_t> bytes (static_cast<size_t> (length));
    for (int64_t k = 0; k < length; ++k)
    {
        // Computed from k each time, so rounding errors don't add up. At ratio 2.5, byte 3 lies at
        // 7.5, halfway between samples 7 and 8.
        const double position = static_cast<double> (k) * ratio;
        const auto before = static_cast<int64_t> (std::floor (position));
        const double frac = position - static_cast<double> (before);
        const double a = filtered (before);
        const double value = frac > 0.0 ? a + (filtered (before + 1) - a) * frac : a;
        // The filter can overshoot, hence the second clamp. Bytes run from 1 to 255, with silence
        // at 0x80.
        const auto level = std::lround (std::clamp (value, -1.0, 1.0) * 127.0);
        bytes[static_cast<size_t> (k)] = static_cast<uint8_t> (0x80 + level);
    }
    return bytes;
}
} // namespace performance
