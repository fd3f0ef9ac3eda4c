#pragma once

#include "ByteSink.h"

#include <cstdio>
#include <string>
#include <vector>

struct z_stream_s;

namespace vgm
{
// A VGM file written as it is made: into a temporary file next to the target (gzip-compressed
// on the way when the name ends in .vgz), which replaces the target only on commit(). Given up
// or destroyed before that, it leaves the target as it was and no temporary behind.
class VgmFileSink final : public ByteSink
{
public:
    VgmFileSink() = default;
    ~VgmFileSink() override;
    VgmFileSink (const VgmFileSink&) = delete;
    VgmFileSink& operator= (const VgmFileSink&) = delete;

    // False with a one-line message when the temporary cannot be made.
    bool open (const std::string& path, std::string& error);
    bool put (std::span<const uint8_t> bytes) override;
    // Finishes the file and puts it in place. False with a one-line message on any failure
    // since open(), the target then untouched.
    bool commit (std::string& error);

private:
    bool writeOut (const uint8_t* data, size_t size);
    bool deflateSome (const uint8_t* data, size_t size, bool finish);
    void abandon();

    std::string path_, temp_;
    std::FILE* file_ = nullptr;
    z_stream_s* zip_ = nullptr;
    std::vector<uint8_t> packed_;
    bool ok_ = true;
};
} // namespace vgm
