#include "ChipResampler.h"

#include <algorithm>
#include <cmath>

bool ChipResampler::prepare(double hostRate)
{
    prepared_ = false;
    if (!std::isfinite(hostRate) || hostRate < minHostRate || hostRate > maxHostRate)
        return false;
    const double ratio = hostRate / FMChip::chipRate;
    if (resampler_.setup(ratio, 2, filterHalfLength) != 0)
        return false;
    hostRate_ = hostRate;
    // The library's half length in chip samples: wider than asked when the host rate is lower.
    const auto half = static_cast<double>(resampler_.inpsize() / 2);
    // A write reaches the chip half a filter (less the centre sample) ahead of the sample the
    // output is at; the linear path hears it at once.
    latency_ = static_cast<int>(std::lround((half - 1.0) * ratio));
    prepared_ = true;
    reset();
    return true;
}

void ChipResampler::reset()
{
    if (!prepared_)
        return;
    resampler_.reset();
    // Zeros ahead of chip sample 0, and where the first output lies between input samples, so a
    // write before the first output is heard as late as any later one: a whole filter of inputs
    // less one chip step. (Steady, a write lands half a filter ahead of the output being made.)
    const double ahead = 2.0 * (resampler_.inpsize() / 2) - FMChip::chipRate / hostRate_;
    primingLeft_ = static_cast<uint32_t>(std::ceil(ahead));
    resampler_.set_phase(std::ceil(ahead) - ahead);
}

void ChipResampler::render(FMChip& chip, float* left, float* right, int count)
{
    if (!prepared_ || count < 1)
        return;
    int done = 0;
    while (done < count)
    {
        const int n = std::min(count - done, scratchFrames);
        resampler_.out_data = scratch_;
        resampler_.out_count = static_cast<unsigned>(n);
        // First whatever the samples already taken still give; from then on the resampler
        // stops short of the count only when it needs the next chip sample.
        resampler_.inp_data = nullptr;
        resampler_.inp_count = 0;
        resampler_.process();
        while (resampler_.out_count > 0)
        {
            if (primingLeft_ > 0)
            {
                resampler_.inp_data = nullptr; // read as zeros
                resampler_.inp_count = primingLeft_;
                resampler_.process();
                primingLeft_ = resampler_.inp_count;
                continue;
            }
            // One chip sample at a time, and only when asked for: the chip is never clocked
            // ahead of what the outputs written so far needed.
            const FMSample s = chip.clock();
            input_[0] = s.left;
            input_[1] = s.right;
            resampler_.inp_data = input_;
            resampler_.inp_count = 1;
            resampler_.process();
        }
        for (int i = 0; i < n; ++i)
        {
            left[done + i] = scratch_[2 * i];
            right[done + i] = scratch_[2 * i + 1];
        }
        done += n;
    }
}
