#include "FMChip.h"
#include "GmSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int window = 2400; // 50 ms

// Loads a GM sound into chip channel 1 as the instrument would: operators in the editor's
// numbering, which is the chip's slot order, at register offsets +0, +8, +4, +12.
void load (FMChip& chip, const gm::GmSound& sound)
{
    const auto& v = sound.values;
    constexpr int offsets[4] { 0, 8, 4, 12 };
    for (int op = 0; op < 4; ++op)
    {
        const auto* o = &v[static_cast<size_t> (2 + 11 * op)];
        const int r = offsets[op];
        chip.write (0, 0x30 + r, (o[8] << 4) | o[7]);
        chip.write (0, 0x40 + r, o[5]);
        chip.write (0, 0x50 + r, (o[6] << 6) | o[0]);
        chip.write (0, 0x60 + r, (o[9] << 7) | o[1]);
        chip.write (0, 0x70 + r, o[2]);
        chip.write (0, 0x80 + r, (o[4] << 4) | o[3]);
        chip.write (0, 0x90 + r, o[10]);
    }
    chip.write (0, 0xB0, (v[1] << 3) | v[0]);
    chip.write (0, 0xB4, 0xC0 | (v[48] << 4) | v[49]);
    chip.write (0, 0x22, (v[46] << 3) | v[47]);
}

void setNote (FMChip& chip, int note)
{
    const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    for (int block = 0; block < 8; ++block)
    {
        const double fnum = hz * 1048576.0 / FMChip::chipRate / std::ldexp (1.0, block - 1);
        if (fnum < 2047.0 || block == 7)
        {
            const int f = std::min (2047, static_cast<int> (std::lround (fnum)));
            chip.write (0, 0xA4, (block << 3) | (f >> 8));
            chip.write (0, 0xA0, f & 0xFF);
            return;
        }
    }
}

// RMS of each 50 ms of a note held for `heldSeconds` and then let go, for `tailSeconds` more.
std::vector<double> playNote (const gm::GmSound& sound, int note, double heldSeconds, double tailSeconds)
{
    FMChip chip;
    chip.reset (hostRate);
    load (chip, sound);
    setNote (chip, note);
    chip.write (0, 0x28, 0xF0);
    std::vector<double> levels;
    std::vector<float> left (window), right (window);
    const auto run = [&] (double seconds)
    {
        for (int n = 0; n < static_cast<int> (seconds * hostRate) / window; ++n)
        {
            chip.render (left.data(), right.data(), window);
            double sum = 0.0;
            for (int i = 0; i < window; ++i)
                sum += static_cast<double> (left[(size_t) i]) * left[(size_t) i];
            levels.push_back (std::sqrt (sum / window));
        }
    };
    run (heldSeconds);
    chip.write (0, 0x28, 0x00);
    run (tailSeconds);
    return levels;
}
} // namespace

// Every sound is heard at the bottom, middle and top of a keyboard's useful range, and falls
// silent once the key is let go: nothing of ours drones on after its note.
TEST (GmSounds, NotesAreHeardAndEndAfterTheirRelease)
{
    constexpr double held = 1.0, tail = 4.0;
    constexpr size_t heldWindows = static_cast<size_t> (held * hostRate) / window;
    for (const auto& sound : gm::gmSounds)
        for (const int note : { 36, 60, 84 })
        {
            SCOPED_TRACE (sound.name);
            SCOPED_TRACE (note);
            const auto levels = playNote (sound, note, held, tail);
            ASSERT_GT (levels.size(), heldWindows);
            const double loudest = *std::max_element (levels.begin(), levels.begin() + (long) heldWindows);
            EXPECT_GT (loudest, 0.02);
            EXPECT_LT (levels.back(), 0.001);
        }
}
