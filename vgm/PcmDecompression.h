#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The compressed stream data blocks of VGM 1.60 and later (types 0x40-0x7E) and the
// decompression tables they use (type 0x7F). Ripping tools pack 8-bit DAC samples into fewer
// bits this way; a player that skipped them would lose the drums and voices of many game files.
namespace vgm
{
enum class Compression : uint8_t
{
    bitPacking = 0x00,   // n-bit values: copied, shifted left or looked up in a table
    dpcm = 0x01,         // differences looked up in a table, summed from a start value
};

// A type 0x7F block: values a compressed block looks its codes up in.
struct DecompressionTable
{
    Compression compression = Compression::bitPacking;
    uint8_t subType = 0;
    uint8_t bitsDecompressed = 0;
    uint8_t bitsCompressed = 0;
    std::vector<uint32_t> values;
};

// Reads the body of a type 0x7F block (what follows its 32-bit size). False with a one-line
// reason when the table is malformed or claims more values than its body holds.
bool readDecompressionTable (std::span<const uint8_t> body, DecompressionTable& table, std::string& error);

// Expands the body of a compressed stream block (what follows its 32-bit size) and appends the
// decompressed bytes to `out`. `tables` are the tables read so far; the newest one that fits the
// block's compression and bit widths is used. Nothing is appended and false comes back with a
// one-line reason when the block is malformed, needs a table the file has not given, holds fewer
// codes than it declares, or would decompress to more than `maxBytes`.
bool decompressBlock (std::span<const uint8_t> body, std::span<const DecompressionTable> tables, uint64_t maxBytes,
                      std::vector<uint8_t>& out, std::string& error);
} // namespace vgm
