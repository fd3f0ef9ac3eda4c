#include "DrumPlayer.h"

#include <algorithm>
#include <cmath>

namespace performance
{
namespace
{
constexpr int dacEnable = 0x2b;
constexpr int dacData = 0x2a;
constexpr int silence = 0x80;

// kitRate is the chip's 53267 Hz over 4; host rates are held in 1/1024 Hz, so the due times are
// exact integer divisions for every whole-hertz rate and never drift over a long sample.
constexpr int64_t fixedOne = 1024;
constexpr int64_t kitDenominator = 53267 * fixedOne;
} // namespace

DrumPlayer::DrumPlayer (PlayerOutput& output) noexcept : out (output) {}

void DrumPlayer::prepare (double hostRate) noexcept
{
    const double rate = std::isfinite (hostRate) && hostRate > 0.0 ? std::min (hostRate, 4.0e6) : 48000.0;
    rateFixed = std::max<int64_t> (1, std::llround (rate * static_cast<double> (fixedOne)));
    current = {};
    currentIsUser = false;
    next = 0;
    nextDue = 0;
    elapsed = 0;
    dacOn = false;
}

void DrumPlayer::setPads (const std::array<DrumSample, numPads>* pads) noexcept
{
    if (pads != userPads && currentIsUser)
        stop();
    userPads = pads;
}

void DrumPlayer::setEnabled (bool on) noexcept
{
    if (! on)
    {
        stop();
        if (dacOn)
            out.writeRegister (0, dacEnable, 0x00);
        dacOn = false;
    }
    isEnabled = on;
}

void DrumPlayer::hit (int note) noexcept
{
    const int pad = padOfNote (note);
    if (! isEnabled || pad < 0)
        return;

    DrumSample sample = builtInSample (pad);
    bool user = false;
    if (userPads != nullptr)
    {
        const auto& mine = (*userPads)[(size_t) pad];
        if (mine.data != nullptr && mine.size > 0)
        {
            sample = { mine.data, std::min (mine.size, maxPadBytes) };
            user = true;
        }
    }
    if (sample.data == nullptr || sample.size <= 0)
        return;

    // The DAC is (re)enabled at every hit, as drivers do: the write costs nothing, and it marks
    // where a hit begins for whoever reads the writes back, such as a VGM writer telling a cut
    // hit from the one cutting it.
    out.writeRegister (0, dacEnable, 0x80);
    dacOn = true;
    current = sample;
    currentIsUser = user;
    next = 0;
    elapsed = 0;
    writeNext();
}

void DrumPlayer::stop() noexcept
{
    if (! sounding())
        return;
    out.writeRegister (0, dacData, silence);
    current = {};
    currentIsUser = false;
}

int64_t DrumPlayer::dueAt (int32_t index) const noexcept
{
    const int64_t scaled = static_cast<int64_t> (index) * rateFixed * 4;
    return (scaled + kitDenominator - 1) / kitDenominator;
}

int DrumPlayer::samplesUntilUpdate() const noexcept
{
    if (! sounding())
        return INT_MAX;
    return static_cast<int> (std::clamp<int64_t> (nextDue - elapsed, 0, INT_MAX));
}

void DrumPlayer::advance (int samples) noexcept
{
    if (! sounding() || samples <= 0)
        return;
    elapsed += samples;
    while (sounding() && nextDue <= elapsed)
        writeNext();
}

// The byte after the last is the closing 0x80, due a byte's length after it.
void DrumPlayer::writeNext() noexcept
{
    if (next < current.size)
    {
        out.writeRegister (0, dacData, current.data[next]);
        ++next;
        nextDue = dueAt (next);
        return;
    }
    out.writeRegister (0, dacData, silence);
    current = {};
    currentIsUser = false;
}
} // namespace performance
