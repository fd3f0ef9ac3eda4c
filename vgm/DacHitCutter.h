#pragma once

#include "WriteRecorder.h"

#include <cstdint>

namespace vgm
{
// A write to the DAC's sample register ($2A on port 0).
inline bool isDacWrite (const RecordedWrite& write)
{
    return (write.flags & psgWrite) == 0 && (write.port & 1) == 0 && write.address == 0x2a;
}

// A write to the DAC's enable register ($2B): whatever follows is another hit.
inline bool isDacModeWrite (const RecordedWrite& write)
{
    return (write.flags & psgWrite) == 0 && (write.port & 1) == 0 && write.address == 0x2b;
}

// Cuts a take's DAC writes into drum hits as they go by, one write at a time, so every pass over
// a take (the one that gathers the PCM bank, the ones that write the file) cuts it the same way
// without keeping it.
class DacHitCutter
{
public:
    enum class Step
    {
        other,       // not a DAC write
        startsHit,   // a DAC write that begins a hit
        inHit        // a DAC write that carries the current hit on
    };

    // `time` is the write's VGM time, never less than the last one's.
    Step next (const RecordedWrite& write, uint64_t time)
    {
        if (isDacModeWrite (write))
            inHit_ = false;
        if (! isDacWrite (write))
            return Step::other;
        const bool starts = ! inHit_ || time - lastTime_ > maxGapInHit;
        inHit_ = true;
        lastTime_ = time;
        return starts ? Step::startsHit : Step::inHit;
    }

private:
    // The kit plays a byte every 3.3 VGM samples or so; a pause of several of those is the end of
    // a hit, so the next write starts another one.
    static constexpr uint64_t maxGapInHit = 16;

    bool inHit_ = false;
    uint64_t lastTime_ = 0;
};
} // namespace vgm
