#include "TakeSpool.h"

#include <cstring>

namespace vgm
{
namespace
{
constexpr size_t bufferSize = 1u << 16;
constexpr size_t maxRecord = 14; // a ten-byte distance and four bytes

void putVarint (std::vector<uint8_t>& out, uint64_t value)
{
    while (value >= 0x80)
    {
        out.push_back (static_cast<uint8_t> (value | 0x80));
        value >>= 7;
    }
    out.push_back (static_cast<uint8_t> (value));
}

// Distances are mostly small and forward; a write out of order goes back, so they are stored
// with the sign in the lowest bit.
uint64_t zigzag (uint64_t from, uint64_t to)
{
    const auto d = static_cast<int64_t> (to - from);
    return (static_cast<uint64_t> (d) << 1) ^ static_cast<uint64_t> (d >> 63);
}

uint64_t unzigzag (uint64_t z)
{
    return (z >> 1) ^ (0 - (z & 1));
}
} // namespace

TakeSpool::TakeSpool (std::string path) : path_ (std::move (path)) {}

TakeSpool::~TakeSpool()
{
    if (file_ != nullptr)
        std::fclose (file_);
}

void TakeSpool::fail (const std::string& why)
{
    if (! failed_)
        error_ = why;
    failed_ = true;
}

bool TakeSpool::open()
{
    if (file_ != nullptr)
        return true;
    if (failed_)
        return false;
    if (path_.empty())
        file_ = std::tmpfile();
    else
    {
        file_ = std::fopen (path_.c_str(), "w+b");
        if (file_ != nullptr)
            std::remove (path_.c_str());
    }
    if (file_ == nullptr)
    {
        fail ("cannot make a file to keep the recording in" + (path_.empty() ? std::string() : ": " + path_));
        return false;
    }
    out_.reserve (bufferSize + maxRecord);
    return true;
}

bool TakeSpool::flush()
{
    if (out_.empty())
        return ! failed_;
    if (! open())
        return false;
    if (reading_ && std::fseek (file_, static_cast<long> (length_), SEEK_SET) != 0)
        fail ("cannot write the recording to disk");
    reading_ = false;
    if (! failed_ && std::fwrite (out_.data(), 1, out_.size(), file_) != out_.size())
        fail ("cannot write the recording to disk (is it full?)");
    length_ += out_.size();
    out_.clear();
    return ! failed_;
}

void TakeSpool::append (std::span<const RecordedWrite> writes)
{
    for (const auto& write : writes)
    {
        if ((write.flags & takeStart) != 0)
        {
            clear();
            continue;
        }
        if (failed_)
            continue;
        putVarint (out_, zigzag (lastSample_, write.sample));
        lastSample_ = write.sample;
        out_.push_back (write.port);
        out_.push_back (write.address);
        out_.push_back (write.value);
        out_.push_back (write.flags);
        ++count_;
        if (out_.size() >= bufferSize)
            flush();
    }
}

void TakeSpool::clear()
{
    // The file keeps its size and is written over from the start; only length_ counts.
    out_.clear();
    length_ = 0;
    count_ = 0;
    lastSample_ = 0;
    reading_ = true; // the next flush seeks to length_
    readLeft_ = 0;
    in_.clear();
    inAt_ = 0;
}

bool TakeSpool::rewind()
{
    readFailed_ = false;
    if (! flush())
        return false;
    in_.clear();
    inAt_ = 0;
    readSample_ = 0;
    readLeft_ = length_;
    if (length_ == 0)
        return true;
    reading_ = true;
    if (std::fseek (file_, 0, SEEK_SET) != 0)
    {
        readFailed_ = true;
        return false;
    }
    return true;
}

bool TakeSpool::next (RecordedWrite& write)
{
    if (in_.size() - inAt_ < maxRecord && readLeft_ > 0)
    {
        in_.erase (in_.begin(), in_.begin() + static_cast<std::ptrdiff_t> (inAt_));
        inAt_ = 0;
        const size_t keep = in_.size();
        const auto wanted = static_cast<size_t> (std::min<uint64_t> (readLeft_, bufferSize));
        in_.resize (keep + wanted);
        if (std::fread (in_.data() + keep, 1, wanted, file_) != wanted)
        {
            readFailed_ = true;
            readLeft_ = 0;
            in_.clear();
            return false;
        }
        readLeft_ -= wanted;
    }
    if (inAt_ >= in_.size())
        return false;

    uint64_t z = 0;
    int shift = 0;
    while (inAt_ < in_.size() && shift < 64)
    {
        const uint8_t b = in_[inAt_++];
        z |= static_cast<uint64_t> (b & 0x7f) << shift;
        shift += 7;
        if ((b & 0x80) == 0)
            break;
    }
    if (in_.size() - inAt_ < 4)
    {
        // Only this spool writes the file: a torn record means the disk gave back other bytes.
        readFailed_ = true;
        return false;
    }
    readSample_ += unzigzag (z);
    write.sample = readSample_;
    write.port = in_[inAt_];
    write.address = in_[inAt_ + 1];
    write.value = in_[inAt_ + 2];
    write.flags = in_[inAt_ + 3];
    inAt_ += 4;
    return true;
}
} // namespace vgm
