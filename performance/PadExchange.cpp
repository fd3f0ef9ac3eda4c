/*
 * Wraps a new pad set with pointers to its samples and passes it through the handover to the audio
 * side.
 */
#include "PadExchange.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace performance
{
PadExchange::PadExchange() : sets (std::make_unique<PadSet>()) {}

void PadExchange::publish (PadSet next)
{
    // Moved to its lasting place before the views are filled, because they point into these
    // vectors.
    auto set = std::make_unique<PadSet> (std::move (next));
    for (size_t pad = 0; pad < set->bytes.size(); ++pad)
    {
        const auto& bytes = set->bytes[pad];
        set->view[pad] = bytes.empty() ? DrumSample {}
                                       : DrumSample { bytes.data(), static_cast<int32_t> (std::min<size_t> (bytes.size(), maxPadBytes)) };
    }
    sets.publish (std::move (set));
}

const std::array<DrumSample, numPads>* PadExchange::acquire() noexcept { return &sets.acquire().view; }
} // namespace performance
