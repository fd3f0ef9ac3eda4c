#include "VgmRenderer.h"
#include "VgmWriter.h"

#include "ConsoleMix.h"

#include <algorithm>
#include <utility>

namespace vgm
{
ChipRenderer::ChipRenderer (uint32_t outputRate, bool ladder, Output output)
    : rate_ (outputRate), output_ (std::move (output)), left_ (chunk), right_ (chunk)
{
    chip_.reset (static_cast<double> (rate_));
    chip_.setLadder (ladder);
}

void ChipRenderer::begin (const Header& header)
{
    hasPsg_ = header.playsPsg();
    if (! hasPsg_)
        return;
    psg::PsgConfig config;
    config.clock = header.psgClock;
    config.noise.feedback = header.psgFeedback;
    config.noise.width = header.psgWidth;
    config.zeroIsMaxPeriod = (header.psgFlags & 1u) != 0;
    psg_.reset (static_cast<double> (rate_), config);
    psgOut_.resize (chunk);
}

void ChipRenderer::write (int port, int address, int value)
{
    chip_.write (port, address, value);
}

void ChipRenderer::writePsg (uint8_t byte)
{
    if (hasPsg_)
        psg_.write (byte);
}

bool ChipRenderer::setHqResampling (bool on)
{
    hq_ = on && resampler_.prepare (static_cast<double> (rate_));
    psgDelay_.assign (static_cast<size_t> (latencySamples()), 0.0f);
    psgDelayPosition_ = 0;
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
        if (hasPsg_)
        {
            psg_.render (psgOut_.data(), static_cast<int> (n));
            if (! psgDelay_.empty())
                for (size_t i = 0; i < n; ++i)
                {
                    std::swap (psgOut_[i], psgDelay_[psgDelayPosition_]);
                    psgDelayPosition_ = (psgDelayPosition_ + 1) % psgDelay_.size();
                }
            psg::addPsgToMix (psgOut_.data(), left_.data(), right_.data(), static_cast<int> (n));
        }
        if (! output_ (left_.data(), right_.data(), n))
            return false;
        framesOut_ += n;
    }
    return true;
}
} // namespace vgm
