#pragma once

#include "DrumKit.h"
#include "Handover.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace performance
{
// The user's pad samples, immutable once published.
struct PadSet
{
    std::array<std::vector<uint8_t>, numPads> bytes; // empty = built-in
    std::array<std::string, numPads> names;          // the file name shown on the pad ("" = built-in)
    std::array<DrumSample, numPads> view;            // pointers into bytes (filled by publish)
};

// Hands pad sets from the message thread to the audio thread without locks, and without the
// audio thread ever freeing one (see Handover).
class PadExchange
{
public:
    PadExchange();

    // Message thread: takes effect at the audio thread's next acquire(); frees sets the audio
    // thread has let go. Pads over maxPadBytes play only their first maxPadBytes.
    void publish (PadSet next);
    // Message thread: what was published last (for the state and the screen).
    const PadSet& latest() const noexcept { return sets.latest(); }

    // Audio thread, once per block: the view to use now.
    const std::array<DrumSample, numPads>* acquire() noexcept;

private:
    Handover<PadSet> sets;
};
} // namespace performance
