#include "VgmRenderer.h"
#include "VgmWriter.h"

#include <algorithm>

namespace vgm
{
ChipRenderer::ChipRenderer (uint32_t outputRate, bool ladder, Output output)
    : rate_ (outputRate), output_ (std::move (output)), left_ (chunk), right_ (chunk)
{
    chip_.reset (static_cast<double> (rate_));
    chip_.setLadder (ladder);
}

void ChipRenderer::write (int port, int address, int value)
{
    chip_.write (port, address, value);
}

bool ChipRenderer::setHqResampling (bool on)
{
    hq_ = on && resampler_.prepare (static_cast<double> (rate_));
    return hq_ == on;
}

bool ChipRenderer::advance (uint64_t samples)
{
    vgmTime_ += samples;
    // round(vgmTime * rate / 44100), in whole seconds and the rest so nothing overflows.
    const uint64_t target = (vgmTime_ / vgmRate) * rate_ + ((vgmTime_ % vgmRate) * rate_ + vgmRate / 2) / vgmRate;
    while (framesOut_ < target)
    {
        const auto n = static_cast<size_t> (std::min<uint64_t> (chunk, target - framesOut_));
        if (hq_)
            resampler_.render (chip_, left_.data(), right_.data(), static_cast<int> (n));
        else
            chip_.render (left_.data(), right_.data(), static_cast<int> (n));
        if (! output_ (left_.data(), right_.data(), n))
            return false;
        framesOut_ += n;
    }
    return true;
}
} // namespace vgm
