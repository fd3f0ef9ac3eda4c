#pragma once

#include "WriteSource.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace vgm
{
// A recording's take kept on disk rather than in memory: an hour of drums is tens of millions
// of DAC writes. Writes are appended as they are drained (a takeStart marker throws away what
// came before: the chip was reset) and read back, as often as the VGM writer asks, in order.
// Each takes four bytes and its distance from the one before, so a take costs about five bytes
// a write on disk and a few buffers in memory.
class TakeSpool final : public WriteSource
{
public:
    // The spool file is made at `path` and unlinked at once, so nothing is left behind whatever
    // happens to the process; an empty path puts it in the system's temporary folder.
    explicit TakeSpool (std::string path = {});
    ~TakeSpool() override;
    TakeSpool (const TakeSpool&) = delete;
    TakeSpool& operator= (const TakeSpool&) = delete;

    void append (std::span<const RecordedWrite> writes);
    // Forgets the take.
    void clear();

    uint64_t size() const { return count_; }
    // The spool could not be made or written (no such folder, a full disk): the take is void.
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

    bool rewind() override;
    bool next (RecordedWrite& write) override;
    bool intact() const override { return ! failed_ && ! readFailed_; }

private:
    bool open();
    bool flush();
    void fail (const std::string& why);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    bool readFailed_ = false;
    std::string error_;
    std::vector<uint8_t> out_;     // encoded writes not yet on disk
    uint64_t length_ = 0;          // bytes of the take on disk
    uint64_t count_ = 0;
    uint64_t lastSample_ = 0;
    bool reading_ = false;         // the file position is somewhere in the take, not at its end

    std::vector<uint8_t> in_;
    size_t inAt_ = 0;
    uint64_t readLeft_ = 0;        // bytes of the take not yet read from the file
    uint64_t readSample_ = 0;
};
} // namespace vgm
