#include "VgmFileSink.h"

#include "VgmFileIo.h"

#include <zlib.h>

#include <algorithm>

namespace vgm
{
VgmFileSink::~VgmFileSink() { abandon(); }

void VgmFileSink::abandon()
{
    if (zip_ != nullptr)
    {
        deflateEnd (zip_);
        delete zip_;
        zip_ = nullptr;
    }
    if (file_ != nullptr)
    {
        std::fclose (file_);
        file_ = nullptr;
        std::remove (temp_.c_str());
    }
}

bool VgmFileSink::open (const std::string& path, std::string& error)
{
    abandon();
    path_ = path;
    temp_ = path + ".part";
    ok_ = true;
    file_ = std::fopen (temp_.c_str(), "wb");
    if (file_ == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }
    if (endsWithVgz (path))
    {
        zip_ = new z_stream {};
        // 15 window bits + 16: a gzip wrapper rather than a zlib one.
        if (deflateInit2 (zip_, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        {
            delete zip_;
            zip_ = nullptr;
            abandon();
            error = "cannot start the gzip encoder";
            return false;
        }
        packed_.resize (1u << 16);
    }
    return true;
}

bool VgmFileSink::writeOut (const uint8_t* data, size_t size)
{
    if (ok_ && size > 0 && std::fwrite (data, 1, size, file_) != size)
        ok_ = false;
    return ok_;
}

bool VgmFileSink::deflateSome (const uint8_t* data, size_t size, bool finish)
{
    zip_->next_in = const_cast<Bytef*> (data);
    zip_->avail_in = static_cast<uInt> (size);
    for (;;)
    {
        zip_->next_out = packed_.data();
        zip_->avail_out = static_cast<uInt> (packed_.size());
        const int result = deflate (zip_, finish ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_ERROR)
            return ok_ = false;
        if (! writeOut (packed_.data(), packed_.size() - zip_->avail_out))
            return false;
        if (finish ? result == Z_STREAM_END : zip_->avail_in == 0 && zip_->avail_out != 0)
            return true;
    }
}

bool VgmFileSink::put (std::span<const uint8_t> bytes)
{
    if (file_ == nullptr || ! ok_)
        return false;
    if (zip_ == nullptr)
        return writeOut (bytes.data(), bytes.size());
    // zlib counts in 32 bits.
    for (size_t done = 0; done < bytes.size();)
    {
        const size_t n = std::min<size_t> (bytes.size() - done, 1u << 30);
        if (! deflateSome (bytes.data() + done, n, false))
            return false;
        done += n;
    }
    return true;
}

bool VgmFileSink::commit (std::string& error)
{
    if (file_ == nullptr)
    {
        error = "cannot write " + path_;
        return false;
    }
    if (zip_ != nullptr && ok_)
        deflateSome (nullptr, 0, true);
    const bool written = ok_ && std::fclose (file_) == 0;
    file_ = nullptr;
    if (zip_ != nullptr)
    {
        deflateEnd (zip_);
        delete zip_;
        zip_ = nullptr;
    }
    if (! written)
    {
        std::remove (temp_.c_str());
        error = "cannot write " + path_;
        return false;
    }
    if (std::rename (temp_.c_str(), path_.c_str()) != 0)
    {
        std::remove (temp_.c_str());
        error = "cannot replace " + path_;
        return false;
    }
    return true;
}
} // namespace vgm
