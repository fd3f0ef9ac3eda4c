#pragma once

#include "NotePlayer.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Drives a note player as the processor does and keeps what it asked of the chip and the sound.
namespace perftest
{
struct Write
{
    int64_t sample;
    int port, address, value;
};

struct Recorder final : performance::PlayerOutput
{
    int64_t now = 0;
    float range = 2.0f;
    std::vector<Write> writes;
    std::vector<performance::SoundEdit> edits;
    std::vector<int> velocityChannels;
    std::vector<performance::Stereo> stereos;

    void writeRegister (int port, int address, int value) noexcept override { writes.push_back ({ now, port, address, value }); }
    void velocityChanged (int channel) noexcept override { velocityChannels.push_back (channel); }
    void editSound (const performance::SoundEdit& edit) noexcept override
    {
        edits.push_back (edit);
        if (edit.field == performance::SoundField::bendRange)
            range = static_cast<float> (edit.value);
    }
    void stereoChanged (performance::Stereo stereo) noexcept override { stereos.push_back (stereo); }
    float bendRange() const noexcept override { return range; }

    // The key writes ($28) for chip channel 1, in order: true for on, false for off.
    std::vector<bool> keys() const
    {
        std::vector<bool> k;
        for (const auto& w : writes)
            if (w.address == 0x28 && (w.value & 7) == 0)
                k.push_back ((w.value & 0xf0) != 0);
        return k;
    }

    // Channel 1's frequency as block * 2048 + F-number, after each $A0 write.
    std::vector<std::pair<int64_t, int>> pitches() const
    {
        std::vector<std::pair<int64_t, int>> p;
        int high = 0;
        for (const auto& w : writes)
        {
            if (w.port == 0 && w.address == 0xa4)
                high = w.value;
            if (w.port == 0 && w.address == 0xa0)
                p.emplace_back (w.sample, (high >> 3) * 2048 + (high & 7) * 256 + w.value);
        }
        return p;
    }
};

// Runs `samples` of time through the player in host blocks of `block`, cut where it asks, as the
// processor's render loop does.
inline void run (performance::NotePlayer& player, Recorder& out, int samples, int block)
{
    for (int done = 0; done < samples;)
    {
        const int end = std::min (samples, done + block);
        while (done < end)
        {
            const int n = std::min (end - done, player.samplesUntilUpdate());
            done += n;
            out.now += n;
            player.advance (n);
        }
    }
}

inline void send (performance::NotePlayer& player, std::initializer_list<uint8_t> bytes)
{
    player.handleMidi (bytes.begin(), static_cast<int> (bytes.size()));
}
} // namespace perftest
