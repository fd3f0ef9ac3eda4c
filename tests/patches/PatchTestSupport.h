#pragma once

#include "Patch.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace patchtest
{
using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf (const std::string& text) { return Bytes (text.begin(), text.end()); }

inline void append (Bytes& out, std::initializer_list<int> values)
{
    for (int v : values)
        out.push_back (static_cast<uint8_t> (v));
}

inline void appendText (Bytes& out, const std::string& text, bool terminate)
{
    // Byte by byte: GCC 12 at -O3 takes a range insert into an empty vector for an overflow.
    for (char c : text)
        out.push_back (static_cast<uint8_t> (c));
    if (terminate)
        out.push_back (0);
}

inline void appendU16 (Bytes& out, int v) { append (out, { v & 0xff, (v >> 8) & 0xff }); }
inline void appendU32 (Bytes& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back (static_cast<uint8_t> (v >> (8 * k)));
}

inline void writeFile (const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

inline Bytes readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return Bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

// A folder of its own per test, removed afterwards.
struct TempFolder
{
    std::filesystem::path path;

    TempFolder()
    {
        auto base = std::filesystem::temp_directory_path() / "brakka-patch-tests-XXXXXX";
        std::string pattern = base.string();
        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }
};
} // namespace patchtest
