#include "BandLimitedSteps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace psg
{
namespace
{
// Modified Bessel function of the first kind, order 0, by its power series; the terms fall
// below double precision long before 40 of them for the arguments a Kaiser window uses.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        const double t = x / (2.0 * k);
        term *= t * t;
        sum += term;
    }
    return sum;
}

double kernelAt(double t)
{
    constexpr double h = BandLimitedSteps::halfWidth;
    if (std::abs(t) >= h)
        return 0.0;
    const double x = 2.0 * BandLimitedSteps::cutoff * t;
    const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double r = t / h;
    const double window = besselI0(BandLimitedSteps::kaiserBeta * std::sqrt(1.0 - r * r))
                        / besselI0(BandLimitedSteps::kaiserBeta);
    return sinc * window;
}
} // namespace

// Built once, on first use, and shared by every instance: it does not depend on the rate.
const BandLimitedSteps::Kernel& BandLimitedSteps::kernel()
{
    static const Kernel table = []
    {
        Kernel k {};
    // Tap j of row p lies at time j - (halfWidth - 1) - p / phases from the step, so a step at
    // sample n + f spreads over samples n .. n + taps - 1 with its centre halfWidth - 1 + f
    // samples on: the delay that keeps the kernel causal.
        for (int p = 0; p <= phases; ++p)
        {
            double row[taps];
            double sum = 0.0;
            for (int j = 0; j < taps; ++j)
            {
                row[j] = kernelAt(j - (halfWidth - 1) - static_cast<double>(p) / phases);
                sum += row[j];
            }
            // Each row integrates to exactly one step.
            for (int j = 0; j < taps; ++j)
                k[static_cast<size_t>(p * taps + j)] = static_cast<float>(row[j] / sum);
        }
        return k;
    }();
    return table;
}

BandLimitedSteps::BandLimitedSteps() : kernel_(kernel().data())
{
    clear(48000.0);
}

void BandLimitedSteps::clear(double hostRate)
{
    deltas_.fill(0.0f);
    integral_ = 0.0;
    leak_ = 1.0 - 2.0 * std::numbers::pi * highPassHz / hostRate;
}

void BandLimitedSteps::addStep(uint64_t position, float height)
{
    const auto sample = static_cast<size_t>(position >> 32);
    const auto fraction = static_cast<uint32_t>(position);
    constexpr int phaseBits = 6; // log2(phases)
    static_assert(1 << phaseBits == phases);
    const auto phase = static_cast<size_t>(fraction >> (32 - phaseBits));
    const float between = static_cast<float>(fraction & ((1u << (32 - phaseBits)) - 1)) * 0x1p-26f;
    const float* a = kernel_ + phase * taps;
    const float* b = a + taps;
    float* d = deltas_.data() + sample;
    const float hb = height * between;
    const float ha = height - hb;
    for (int j = 0; j < taps; ++j)
        d[j] += ha * a[j] + hb * b[j];
}

void BandLimitedSteps::read(float* out, int count)
{
    double y = integral_;
    for (int i = 0; i < count; ++i)
    {
        y = y * leak_ + static_cast<double>(deltas_[static_cast<size_t>(i)]);
        out[i] = static_cast<float>(y);
    }
    integral_ = y;
    // What the last steps spread past the block moves to the front.
    const auto n = static_cast<size_t>(count);
    std::copy(deltas_.begin() + static_cast<long>(n), deltas_.begin() + static_cast<long>(n) + taps, deltas_.begin());
    std::fill(deltas_.begin() + taps, deltas_.begin() + static_cast<long>(n) + taps, 0.0f);
}
} // namespace psg
