#pragma once

#include "DrumKit.h"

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
// audio thread ever freeing one.
//
// Three sets at most are alive: the one the audio thread plays from (`playing`, its own), one
// waiting for it (`pending`) and one it has let go (`retired`).
//   - publish puts the new set in `pending` with an exchange. What it takes back was never seen
//     by the audio thread (which takes `pending` with an exchange too), so it is freed at once.
//     Then it frees whatever is in `retired`.
//   - acquire takes `pending` only while `retired` is empty, and then moves `playing` there: a
//     retirement is never overwritten, so none is lost. Only the audio thread fills `retired`,
//     only the message thread empties it, and once empty it stays so until the audio thread
//     fills it.
//   - Because publish empties `retired` after filling `pending`, a set waiting is always taken at
//     the next acquire: the audio thread can only have filled `retired` again by taking `pending`.
//   - With no audio thread running, every publish frees the set it replaces in `pending`.
// The last published set is never freed while it is the last: it is `pending` or `playing`
// (a retired set has always been replaced by a newer one), so latest() stays valid.
class PadExchange
{
public:
    PadExchange();
    ~PadExchange();

    PadExchange (const PadExchange&) = delete;
    PadExchange& operator= (const PadExchange&) = delete;

    // Message thread: takes effect at the audio thread's next acquire(); frees sets the audio
    // thread has let go. Pads over maxPadBytes play only their first maxPadBytes.
    void publish (PadSet next);
    // Message thread: what was published last (for the state and the screen).
    const PadSet& latest() const noexcept { return *newest; }

    // Audio thread, once per block: the view to use now.
    const std::array<DrumSample, numPads>* acquire() noexcept;

private:
    void freeRetired() noexcept;

    PadSet* playing;
    std::atomic<PadSet*> pending { nullptr };
    std::atomic<PadSet*> retired { nullptr };
    const PadSet* newest;
};
} // namespace performance
