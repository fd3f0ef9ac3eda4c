#include "ChipResampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
// The library takes a ratio out/in whose reduced out term is at most this.
constexpr uint32_t maxOutStep = 1000;

struct StepRatio
{
    uint32_t out = 0; // host samples ...
    uint32_t in = 0;  // ... per this many chip samples
};

// The ratio the library takes that clocks the chip nearest its own rate (ties: the shorter table).
StepRatio nearestRatio(double hostRate)
{
    StepRatio best;
    double bestError = 0.0;
    for (uint32_t out = 1; out <= maxOutStep; ++out)
    {
        const double in = std::round(out * FMChip::chipRate / hostRate);
        if (in < 1.0)
            continue;
        const double error = std::abs(hostRate * in / out - FMChip::chipRate);
        if (best.out == 0 || error < bestError)
        {
            best = {out, static_cast<uint32_t>(in)};
            bestError = error;
        }
    }
    return best;
}
} // namespace

bool ChipResampler::prepare(double hostRate)
{
    prepared_ = false;
    if (!std::isfinite(hostRate) || hostRate < minHostRate || hostRate > maxHostRate)
        return false;
    const StepRatio ratio = nearestRatio(hostRate);
    if (ratio.out == 0 || resampler_.setup(ratio.in, ratio.out, 2, filterHalfLength) != 0)
        return false;
    outStep_ = ratio.out;
    inStep_ = ratio.in;
    chipClockRate_ = hostRate * inStep_ / outStep_;
    // The most chip samples one chunk takes: those due before its first output, and one more
    // each time the phase passes a whole chip sample on the way to the last.
    const uint32_t most = (chunkFrames * inStep_ + outStep_ - 1) / outStep_ + 2;
    input_.assign(2 * static_cast<size_t>(most), 0.0f);
    // The library's half length in chip samples: wider than asked when the host rate is lower.
    const auto half = static_cast<double>(resampler_.inpsize() / 2);
    // A write reaches the chip half a filter (less the centre sample) ahead of the sample the
    // output is at; the linear path hears it at once.
    latency_ = static_cast<int>(std::lround((half - 1.0) * outStep_ / inStep_));
    prepared_ = true;
    reset();
    return true;
}

void ChipResampler::reset()
{
    if (!prepared_)
        return;
    resampler_.reset();
    // A whole filter of zeros, then one output thrown away; chip sample 0 follows the zeros.
    // Output k then lies half a filter less one chip sample (the latency) behind the chip time
    // of the linear path's output k, and takes as many chip samples as that one, so a write
    // before the first output is heard as late as any later one.
    resampler_.inp_data = nullptr; // read as zeros
    resampler_.inp_count = static_cast<unsigned>(resampler_.inpsize());
    resampler_.out_data = nullptr; // computed, not written
    resampler_.out_count = 1;
    resampler_.process();
    assert(resampler_.inp_count == 0 && resampler_.out_count == 0);
    phase_ = inStep_ % outStep_;
    pending_ = inStep_ / outStep_;
}

void ChipResampler::render(FMChip& chip, float* left, float* right, int count)
{
    if (!prepared_ || count < 1)
        return;
    auto remaining = static_cast<uint32_t>(count);
    while (remaining > 0)
    {
        const uint32_t outputs = std::min(remaining, chunkFrames);
        // Before each output the library reads the chip samples due; after it the phase moves
        // on and whole chip samples it passes fall due. Those of the chunk's last output wait
        // for the next call, so the chip is never clocked ahead of the outputs written.
        const uint32_t beforeLast = phase_ + (outputs - 1) * inStep_;
        const uint32_t afterLast = beforeLast + inStep_;
        const uint32_t inputs = pending_ + beforeLast / outStep_;
        pending_ = afterLast / outStep_ - beforeLast / outStep_;
        phase_ = afterLast % outStep_;

        float* in = input_.data();
        for (uint32_t i = 0; i < inputs; ++i)
        {
            const FMSample s = chip.clock();
            in[2 * i] = s.left;
            in[2 * i + 1] = s.right;
        }
        resampler_.inp_data = in;
        resampler_.inp_count = inputs;
        resampler_.out_data = output_;
        resampler_.out_count = outputs;
        resampler_.process();
        assert(resampler_.inp_count == 0 && resampler_.out_count == 0);

        for (uint32_t i = 0; i < outputs; ++i)
        {
            left[i] = output_[2 * i];
            right[i] = output_[2 * i + 1];
        }
        left += outputs;
        right += outputs;
        remaining -= outputs;
    }
}
