#include "PadExchange.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace performance
{
PadExchange::PadExchange() : playing (new PadSet()), newest (playing) {}

PadExchange::~PadExchange()
{
    delete pending.exchange (nullptr);
    delete retired.exchange (nullptr);
    delete playing;
}

void PadExchange::publish (PadSet next)
{
    auto set = std::make_unique<PadSet> (std::move (next));
    for (size_t pad = 0; pad < set->bytes.size(); ++pad)
    {
        const auto& bytes = set->bytes[pad];
        set->view[pad] = bytes.empty() ? DrumSample {}
                                       : DrumSample { bytes.data(), static_cast<int32_t> (std::min<size_t> (bytes.size(), maxPadBytes)) };
    }
    newest = set.get();
    delete pending.exchange (set.release(), std::memory_order_acq_rel);
    freeRetired();
}

void PadExchange::freeRetired() noexcept
{
    delete retired.exchange (nullptr, std::memory_order_acquire);
}

const std::array<DrumSample, numPads>* PadExchange::acquire() noexcept
{
    if (retired.load (std::memory_order_acquire) == nullptr)
    {
        if (auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
        {
            retired.store (std::exchange (playing, next), std::memory_order_release);
        }
    }
    return &playing->view;
}
} // namespace performance
