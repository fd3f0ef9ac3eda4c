#include "PcmDecompression.h"

#include <algorithm>

namespace vgm
{
namespace
{
constexpr size_t tableHeaderSize = 6;   // compression, sub-type, bit widths, value count
constexpr size_t blockHeaderSize = 10;  // compression, decompressed size, bit widths, sub-type, value
constexpr uint32_t maxBits = 32;

enum SubType : uint8_t
{
    copy = 0x00,       // the code is the value's low bits
    shiftLeft = 0x01,  // the code is the value's high bits
    useTable = 0x02,
};

uint32_t read16 (std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint32_t> (bytes[at]) | static_cast<uint32_t> (bytes[at + 1]) << 8;
}

uint32_t read32 (std::span<const uint8_t> bytes, size_t at)
{
    return read16 (bytes, at) | read16 (bytes, at + 2) << 16;
}

uint32_t bytesPerValue (uint32_t bits) { return (bits + 7u) / 8u; }

uint32_t lowBits (uint32_t value, uint32_t bits) { return bits >= 32 ? value : value & ((1u << bits) - 1u); }

bool validWidth (uint32_t bits) { return bits >= 1 && bits <= maxBits; }

// Codes follow one another without gaps, each starting at the most significant unread bit.
class BitReader
{
public:
    explicit BitReader (std::span<const uint8_t> data) : data_ (data) {}

    uint32_t read (uint32_t bits)
    {
        uint32_t value = 0;
        while (bits > 0)
        {
            const uint32_t used = static_cast<uint32_t> (position_ & 7u);
            const uint32_t take = std::min (bits, 8u - used);
            const uint32_t byte = data_[static_cast<size_t> (position_ >> 3)];
            const uint32_t chunk = (byte >> (8u - used - take)) & ((1u << take) - 1u);
            value = static_cast<uint32_t> ((uint64_t { value } << take) | chunk);
            position_ += take;
            bits -= take;
        }
        return value;
    }

private:
    std::span<const uint8_t> data_;
    uint64_t position_ = 0;
};

const DecompressionTable* findTable (std::span<const DecompressionTable> tables, Compression compression,
                                     uint32_t bitsDecompressed, uint32_t bitsCompressed)
{
    for (auto t = tables.rbegin(); t != tables.rend(); ++t)
        if (t->compression == compression && t->bitsDecompressed == bitsDecompressed
            && t->bitsCompressed == bitsCompressed)
            return &*t;
    return nullptr;
}

// Both kinds of block start with the compression they are for.
bool readCompression (std::span<const uint8_t> body, size_t headerSize, const char* what, Compression& compression,
                      std::string& error)
{
    if (body.size() < headerSize)
    {
        error = std::string (what) + " too short for its header";
        return false;
    }
    if (body[0] != static_cast<uint8_t> (Compression::bitPacking) && body[0] != static_cast<uint8_t> (Compression::dpcm))
    {
        error = std::string (what) + " for unknown compression " + std::to_string (body[0]);
        return false;
    }
    compression = static_cast<Compression> (body[0]);
    return true;
}

std::string widths (uint32_t decompressed, uint32_t compressed)
{
    return std::to_string (compressed) + "-bit codes for " + std::to_string (decompressed) + "-bit values";
}
} // namespace

bool readDecompressionTable (std::span<const uint8_t> body, DecompressionTable& table, std::string& error)
{
    Compression compression {};
    if (! readCompression (body, tableHeaderSize, "decompression table", compression, error))
        return false;
    const uint32_t bitsDecompressed = body[2];
    const uint32_t bitsCompressed = body[3];
    if (! validWidth (bitsDecompressed) || ! validWidth (bitsCompressed))
    {
        error = "decompression table with unusable bit widths (" + widths (bitsDecompressed, bitsCompressed) + ")";
        return false;
    }
    const uint64_t count = read16 (body, 4);
    const uint64_t width = bytesPerValue (bitsDecompressed);
    if (count * width > body.size() - tableHeaderSize)
    {
        error = "decompression table declares " + std::to_string (count) + " values of " + std::to_string (width)
              + " bytes; only " + std::to_string (body.size() - tableHeaderSize) + " bytes follow";
        return false;
    }
    DecompressionTable read;
    read.compression = compression;
    read.subType = body[1];
    read.bitsDecompressed = static_cast<uint8_t> (bitsDecompressed);
    read.bitsCompressed = static_cast<uint8_t> (bitsCompressed);
    read.values.resize (static_cast<size_t> (count));
    for (size_t i = 0; i < read.values.size(); ++i)
    {
        uint32_t value = 0;
        for (size_t b = 0; b < width; ++b)
            value |= static_cast<uint32_t> (body[tableHeaderSize + i * width + b]) << (8 * b);
        read.values[i] = value;
    }
    table = std::move (read);
    return true;
}

bool decompressBlock (std::span<const uint8_t> body, std::span<const DecompressionTable> tables, uint64_t maxBytes,
                      std::vector<uint8_t>& out, std::string& error)
{
    Compression compression {};
    if (! readCompression (body, blockHeaderSize, "compressed data", compression, error))
        return false;
    const uint64_t size = read32 (body, 1);
    const uint32_t bitsDecompressed = body[5];
    const uint32_t bitsCompressed = body[6];
    const uint8_t subType = body[7];
    const uint32_t start = read16 (body, 8);   // added value, or DPCM's start value
    const auto data = body.subspan (blockHeaderSize);

    if (! validWidth (bitsDecompressed) || ! validWidth (bitsCompressed))
    {
        error = "compressed data with unusable bit widths (" + widths (bitsDecompressed, bitsCompressed) + ")";
        return false;
    }
    const uint32_t width = bytesPerValue (bitsDecompressed);
    if (size % width != 0)
    {
        error = "compressed data declares " + std::to_string (size) + " bytes, not a whole number of "
              + std::to_string (width) + "-byte values";
        return false;
    }
    if (size > maxBytes)
    {
        error = "compressed data would decompress to " + std::to_string (size) + " bytes, more than the "
              + std::to_string (maxBytes) + " left for PCM data";
        return false;
    }
    const uint64_t count = size / width;
    if (count * bitsCompressed > uint64_t { data.size() } * 8u)
    {
        error = "compressed data declares " + std::to_string (count) + " values of "
              + std::to_string (bitsCompressed) + " bits; only " + std::to_string (data.size()) + " bytes follow";
        return false;
    }

    const DecompressionTable* table = nullptr;
    const bool needsTable = compression == Compression::dpcm || subType == useTable;
    if (needsTable)
    {
        table = findTable (tables, compression, bitsDecompressed, bitsCompressed);
        if (table == nullptr)
        {
            error = std::string (compression == Compression::dpcm ? "DPCM" : "table-packed")
                  + " data with no decompression table before it for " + widths (bitsDecompressed, bitsCompressed);
            return false;
        }
    }
    else if (subType != copy && subType != shiftLeft)
    {
        error = "compressed data of unknown sub-type " + std::to_string (subType);
        return false;
    }
    else if (bitsCompressed > bitsDecompressed)
    {
        error = "compressed data with codes wider than its values (" + widths (bitsDecompressed, bitsCompressed) + ")";
        return false;
    }

    const size_t before = out.size();
    out.reserve (before + static_cast<size_t> (size));
    BitReader bits (data);
    uint32_t running = start;
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint32_t code = bits.read (bitsCompressed);
        if (table != nullptr && code >= table->values.size())
        {
            out.resize (before);
            error = "compressed data uses code " + std::to_string (code) + " of a decompression table with "
                  + std::to_string (table->values.size()) + " values";
            return false;
        }
        uint32_t value = 0;
        if (compression == Compression::dpcm)
            value = running = lowBits (running + table->values[code], bitsDecompressed);
        else if (subType == useTable)
            value = table->values[code];
        else if (subType == shiftLeft)
            value = lowBits ((static_cast<uint32_t> (uint64_t { code } << (bitsDecompressed - bitsCompressed))) + start,
                             bitsDecompressed);
        else
            value = lowBits (code + start, bitsDecompressed);
        for (uint32_t b = 0; b < width; ++b)
            out.push_back (static_cast<uint8_t> (value >> (8 * b)));
    }
    return true;
}
} // namespace vgm
