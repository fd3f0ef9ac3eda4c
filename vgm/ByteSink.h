#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vgm
{
// Where a file's bytes go as they are made, so no whole file needs to be held.
class ByteSink
{
public:
    virtual ~ByteSink() = default;
    // False when the bytes could not be taken (a full disk): the output is void.
    virtual bool put (std::span<const uint8_t> bytes) = 0;
};

// Bytes kept in memory.
class VectorSink final : public ByteSink
{
public:
    bool put (std::span<const uint8_t> bytes) override
    {
        bytes_.insert (bytes_.end(), bytes.begin(), bytes.end());
        return true;
    }

    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Only counts.
class CountingSink final : public ByteSink
{
public:
    bool put (std::span<const uint8_t> bytes) override
    {
        count_ += bytes.size();
        return true;
    }

    uint64_t count() const { return count_; }

private:
    uint64_t count_ = 0;
};
} // namespace vgm
