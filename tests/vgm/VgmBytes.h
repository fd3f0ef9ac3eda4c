#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Hand-made VGM files for the tests: a header of the wanted version with the YM2612 clock set,
// then the command bytes, with the end-of-file offset filled in.
namespace vgmtest
{
inline void put32 (std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t> (value >> (8 * i));
}

inline uint32_t get32 (const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t> (bytes[at + i]) << (8 * i);
    return value;
}

struct VgmBytes
{
    std::vector<uint8_t> bytes;

    // 1.50 and later: data after a header of headerSize bytes. Before 1.10 the clock sits at 0x10.
    explicit VgmBytes (uint32_t version = 0x171, uint32_t headerSize = 0x100, uint32_t clockOffset = 0x2c)
        : bytes (headerSize, 0)
    {
        bytes[0] = 'V';
        bytes[1] = 'g';
        bytes[2] = 'm';
        bytes[3] = ' ';
        put32 (bytes, 0x08, version);
        if (clockOffset != 0)
            put32 (bytes, clockOffset, 7670453);
        if (version >= 0x150)
            put32 (bytes, 0x34, headerSize - 0x34);
        finish();
    }

    VgmBytes& add (std::initializer_list<int> more)
    {
        for (int b : more)
            bytes.push_back (static_cast<uint8_t> (b));
        return finish();
    }

    VgmBytes& add32 (uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back (static_cast<uint8_t> (value >> (8 * i)));
        return finish();
    }

    // A type-0 (YM2612 PCM) data block.
    VgmBytes& pcm (std::initializer_list<int> data)
    {
        add ({ 0x67, 0x66, 0x00 });
        add32 (static_cast<uint32_t> (data.size()));
        return add (data);
    }

    // A data block of any type; `body` is what follows its size.
    VgmBytes& block (int type, std::initializer_list<int> body)
    {
        add ({ 0x67, 0x66, type });
        add32 (static_cast<uint32_t> (body.size()));
        return add (body);
    }

    // The loop starts at the next command.
    VgmBytes& loopHere()
    {
        put32 (bytes, 0x1c, static_cast<uint32_t> (bytes.size() - 0x1c));
        return *this;
    }

    VgmBytes& set32 (size_t at, uint32_t value)
    {
        put32 (bytes, at, value);
        return *this;
    }

    VgmBytes& finish()
    {
        put32 (bytes, 0x04, static_cast<uint32_t> (bytes.size() - 4));
        return *this;
    }
};
} // namespace vgmtest
