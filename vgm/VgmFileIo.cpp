#include "VgmFileIo.h"

#include "VgmFileSink.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vgm
{
namespace
{
struct FileCloser
{
    void operator() (std::FILE* f) const { std::fclose (f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool isGzip (const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

std::string megabytes (uint64_t bytes)
{
    return std::to_string ((bytes + (1u << 20) - 1) >> 20) + " MB";
}

} // namespace

bool endsWithVgz (const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string ext = path.substr (path.size() - 4);
    for (auto& c : ext)
        c = static_cast<char> (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".vgz";
}

bool gunzip (const std::vector<uint8_t>& packed, std::vector<uint8_t>& out, uint64_t limit, std::string& error)
{
    out.clear();
    z_stream z {};
    if (inflateInit2 (&z, 15 + 16) != Z_OK)
    {
        error = "cannot start the gzip decoder";
        return false;
    }
    z.next_in = const_cast<Bytef*> (packed.data());
    z.avail_in = static_cast<uInt> (packed.size());
    uint8_t chunk[1 << 16];
    int result = Z_OK;
    while (result != Z_STREAM_END)
    {
        z.next_out = chunk;
        z.avail_out = sizeof (chunk);
        result = inflate (&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
        {
            inflateEnd (&z);
            error = "the gzip data is damaged or incomplete";
            return false;
        }
        const size_t produced = sizeof (chunk) - z.avail_out;
        if (out.size() + produced > limit)
        {
            inflateEnd (&z);
            error = "the gzip data inflates to more than " + megabytes (limit);
            return false;
        }
        out.insert (out.end(), chunk, chunk + produced);
        if (result == Z_OK && produced == 0 && z.avail_in == 0)
        {
            inflateEnd (&z);
            error = "the gzip data is damaged or incomplete";
            return false;
        }
    }
    inflateEnd (&z);
    return true;
}

bool loadVgmFile (const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    struct stat info {};
    if (::stat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
    {
        error = "cannot read " + path;
        return false;
    }
    const auto size = static_cast<uint64_t> (info.st_size);
    if (size > maxFileBytes)
    {
        error = path + " is too large (" + megabytes (size) + "; the limit is " + megabytes (maxFileBytes) + ")";
        return false;
    }
    File file (std::fopen (path.c_str(), "rb"));
    if (file == nullptr)
    {
        error = "cannot read " + path;
        return false;
    }
    std::vector<uint8_t> raw (static_cast<size_t> (size));
    if (! raw.empty() && std::fread (raw.data(), 1, raw.size(), file.get()) != raw.size())
    {
        error = "cannot read " + path;
        return false;
    }
    if (isGzip (raw))
    {
        if (! gunzip (raw, bytes, maxFileBytes, error))
        {
            error = path + ": " + error;
            return false;
        }
        return true;
    }
    if (endsWithVgz (path))
    {
        error = path + " is not gzip data (a .vgz file must be)";
        return false;
    }
    bytes = std::move (raw);
    return true;
}

bool saveVgmFile (const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    VgmFileSink sink;
    if (! sink.open (path, error))
        return false;
    sink.put (bytes); // a refusal is remembered: commit() then cleans up and says why
    return sink.commit (error);
}
} // namespace vgm
