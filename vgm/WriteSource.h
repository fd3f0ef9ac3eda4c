#pragma once

#include "WriteRecorder.h"

#include <span>

namespace vgm
{
// A take's writes, read from the start as often as the writer needs: it goes over a take several
// times rather than keep it, so an hour's recording can wait on disk.
class WriteSource
{
public:
    virtual ~WriteSource() = default;
    // Back to the first write. False when the take cannot be read.
    virtual bool rewind() = 0;
    // The next write; false at the end or when reading fails.
    virtual bool next (RecordedWrite& write) = 0;
    // False once a read has failed: the take came out short.
    virtual bool intact() const = 0;
};

// Writes held in memory.
class SpanSource final : public WriteSource
{
public:
    explicit SpanSource (std::span<const RecordedWrite> writes) : writes_ (writes) {}

    bool rewind() override
    {
        at_ = 0;
        return true;
    }

    bool next (RecordedWrite& write) override
    {
        if (at_ >= writes_.size())
            return false;
        write = writes_[at_++];
        return true;
    }

    bool intact() const override { return true; }

private:
    std::span<const RecordedWrite> writes_;
    size_t at_ = 0;
};
} // namespace vgm
