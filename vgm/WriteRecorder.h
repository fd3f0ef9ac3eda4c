#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vgm
{
// One register write the instrument made to its chip, at a sample position of the render.
struct RecordedWrite
{
    uint64_t sample = 0;   // output samples since the take began
    uint8_t port = 0;
    uint8_t address = 0;
    uint8_t value = 0;
    uint8_t flags = 0;     // takeStart: the chip was reset; everything before this is void
                           // psgWrite: a byte for the PSG's bus in `value`; port and address unused
};

inline constexpr uint8_t takeStart = 1;
inline constexpr uint8_t psgWrite = 2;

// A single-producer, single-consumer ring of chip writes. The audio thread pushes (no
// allocation, no lock: two atomic indices), the recording tool drains between blocks. The
// storage is fixed, so the object is allocated once by whoever records, never by the audio
// thread. A full ring drops the write and remembers that it did: a recording with a hole in it
// is refused by the tool rather than written.
class WriteRecorder
{
public:
    // Bumped whenever the layout changes: the plug-in and the tool that records from it are
    // built separately and check they agree before sharing one of these.
    static constexpr uint32_t layoutVersion = 1;
    static constexpr uint32_t capacity = 1u << 16;

    // Producer side. False (and remembered) when the ring is full.
    bool push (const RecordedWrite& write) noexcept
    {
        const uint32_t head = head_.load (std::memory_order_relaxed);
        const uint32_t tail = tail_.load (std::memory_order_acquire);
        if (head - tail >= capacity)
        {
            overflowed_.store (true, std::memory_order_relaxed);
            return false;
        }
        slots_[head % capacity] = write;
        head_.store (head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: appends everything pushed so far to `out`; returns how many.
    size_t drain (std::vector<RecordedWrite>& out)
    {
        const uint32_t tail = tail_.load (std::memory_order_relaxed);
        const uint32_t head = head_.load (std::memory_order_acquire);
        for (uint32_t i = tail; i != head; ++i)
            out.push_back (slots_[i % capacity]);
        tail_.store (head, std::memory_order_release);
        return static_cast<size_t> (head - tail);
    }

    bool overflowed() const noexcept { return overflowed_.load (std::memory_order_relaxed); }

    uint32_t layout() const noexcept { return layout_; }

private:
    const uint32_t layout_ = layoutVersion;
    std::atomic<uint32_t> head_ { 0 };
    std::atomic<uint32_t> tail_ { 0 };
    std::atomic<bool> overflowed_ { false };
    std::array<RecordedWrite, capacity> slots_ {};
};

// Drained writes turned into a take: a takeStart marker drops what came before it (the chip was
// reset), so what remains plays from a cold chip.
inline void appendToTake (std::vector<RecordedWrite>& take, const std::vector<RecordedWrite>& drained)
{
    for (const auto& write : drained)
    {
        if ((write.flags & takeStart) != 0)
        {
            take.clear();
            continue;
        }
        take.push_back (write);
    }
}
} // namespace vgm
