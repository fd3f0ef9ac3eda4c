#pragma once

#include "DrumKit.h"
#include "PlayerOutput.h"

#include <array>
#include <climits>
#include <cstdint>

namespace performance
{
// Plays drum hits on chip channel 6's DAC the way console sound drivers did: the DAC on ($2B bit
// 7), then the sample's bytes into $2A one after another at kitRate, 0x80 when the hit is over.
// One hit at a time; a new hit cuts the one sounding.
//
// Everything runs on the audio thread: fixed-size state, no allocation.
class DrumPlayer
{
public:
    explicit DrumPlayer (PlayerOutput& output) noexcept;

    // Forgets any hit, and that the DAC was on (the owner starts the chip afresh); nothing written.
    void prepare (double hostRate) noexcept;

    // User samples for the pads; an empty DrumSample keeps the built-in one. The array is owned by
    // the caller and must stay alive while set (null = built-in kit only). Takes effect at the
    // next hit, except that a user sample sounding from an array being replaced stops at once
    // ($2A=0x80): its bytes may be freed as soon as the new array is handed over.
    void setPads (const std::array<DrumSample, numPads>* pads) noexcept;

    // Off (how it starts): stops a hit and writes $2B=0x00 if the player had turned the DAC on.
    // On: writes nothing until a hit.
    void setEnabled (bool on) noexcept;
    bool enabled() const noexcept { return isEnabled; }

    // A kit note (others are ignored, as is everything while disabled): $2B=0x80, then the
    // sample's byte 0 to $2A now and later bytes at kitRate.
    void hit (int note) noexcept;
    // The hit sounding stops: $2A=0x80.
    void stop() noexcept;

    // Host samples until the next byte is due (INT_MAX when idle), and the time passing: advance
    // writes every byte due up to and including the new position.
    int samplesUntilUpdate() const noexcept;
    void advance (int samples) noexcept;

    bool sounding() const noexcept { return current.data != nullptr; }

private:
    int64_t dueAt (int32_t index) const noexcept;
    void writeNext() noexcept;

    PlayerOutput& out;
    // The host rate in 1/1024 Hz: byte k is due at ceil (k * hostRate * 4 / 53267) exactly.
    int64_t rateFixed = 48000 * 1024;
    const std::array<DrumSample, numPads>* userPads = nullptr;
    bool isEnabled = false;
    bool dacOn = false;

    // The hit sounding: its sample (null when idle), the next byte to write (size = the closing
    // 0x80), the host sample it is due at (kept, as the processor asks between every two of its
    // chunks and working it out takes a 64-bit division), and host samples since the hit.
    DrumSample current;
    bool currentIsUser = false;
    int32_t next = 0;
    int64_t nextDue = 0;
    int64_t elapsed = 0;
};
} // namespace performance
