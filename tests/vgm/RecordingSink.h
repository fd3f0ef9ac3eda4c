#pragma once

#include "VgmPlayer.h"

#include <cstdint>
#include <ostream>
#include <vector>

// What a VGM played into: each YM2612 and PSG write with the 44100 Hz time it happened at, and
// the header it began with.
namespace vgmtest
{
inline constexpr int psgPort = -1;   // a PSG byte: port psgPort, address 0, value the byte

struct TimedWrite
{
    uint64_t time;
    int port, address, value;
    bool operator== (const TimedWrite&) const = default;
};

inline std::ostream& operator<< (std::ostream& out, const TimedWrite& w)
{
    return out << "{t=" << w.time << " p" << w.port << " $" << std::hex << w.address << "=" << w.value << std::dec
               << "}";
}

struct RecordingSink final : vgm::Sink
{
    uint64_t now = 0;
    std::vector<TimedWrite> writes;
    vgm::Header header;
    void begin (const vgm::Header& h) override { header = h; }
    void write (int port, int address, int value) override { writes.push_back ({ now, port, address, value }); }
    void writePsg (uint8_t byte) override { writes.push_back ({ now, psgPort, 0, byte }); }
    bool advance (uint64_t samples) override
    {
        now += samples;
        return true;
    }
};
} // namespace vgmtest
