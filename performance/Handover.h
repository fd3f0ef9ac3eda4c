#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace performance
{
// Hands immutable objects from the message thread to the audio thread without locks, and without
// the audio thread ever freeing one.
//
// Three objects at most are alive: the one the audio thread uses (`playing`, its own), one
// waiting for it (`pending`) and one it has let go (`retired`).
//   - publish puts the new object in `pending` with an exchange. What it takes back was never
//     seen by the audio thread (which takes `pending` with an exchange too), so it is freed at
//     once. Then it frees whatever is in `retired`.
//   - acquire takes `pending` only while `retired` is empty, and then moves `playing` there: a
//     retirement is never overwritten, so none is lost. Only the audio thread fills `retired`,
//     only the message thread empties it, and once empty it stays so until the audio thread
//     fills it.
//   - Because publish empties `retired` after filling `pending`, an object waiting is always
//     taken at the next acquire: the audio thread can only have filled `retired` again by taking
//     `pending`.
//   - With no audio thread running, every publish frees the object it replaces in `pending`.
// The last published object is never freed while it is the last: it is `pending` or `playing`
// (a retired one has always been replaced by a newer one), so latest() stays valid.
template <typename T>
class Handover
{
public:
    explicit Handover (std::unique_ptr<T> first) : playing (first.release()), newest (playing) {}
    ~Handover()
    {
        delete pending.exchange (nullptr);
        delete retired.exchange (nullptr);
        delete playing;
    }

    Handover (const Handover&) = delete;
    Handover& operator= (const Handover&) = delete;

    // Message thread: takes effect at the audio thread's next acquire(); frees what the audio
    // thread has let go.
    void publish (std::unique_ptr<T> next)
    {
        newest = next.get();
        delete pending.exchange (next.release(), std::memory_order_acq_rel);
        delete retired.exchange (nullptr, std::memory_order_acquire);
    }

    // Message thread: what was published last.
    const T& latest() const noexcept { return *newest; }

    // Audio thread, once per block: the object to use now.
    const T& acquire() noexcept
    {
        if (retired.load (std::memory_order_acquire) == nullptr)
            if (auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
                retired.store (std::exchange (playing, next), std::memory_order_release);
        return *playing;
    }

private:
    T* playing;
    std::atomic<T*> pending { nullptr };
    std::atomic<T*> retired { nullptr };
    const T* newest;
};
} // namespace performance
