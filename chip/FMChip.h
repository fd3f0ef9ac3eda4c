#pragma once

#include "FMChipState.h"

// One stereo output sample of the chip, after the final mix.
struct FMSample
{
    float left = 0.0f;
    float right = 0.0f;
};

// Sample-level model of the four-operator, six-channel FM chip. clock() produces one
// sample at the chip's own rate of 53267 Hz; render() resamples to the host rate.
// Not thread-safe; allocates nothing after construction.
class FMChip
{
public:
    static constexpr double chipRate = 53267.0;

    FMChip() = default;

    // Clears everything to the power-on state. A rate of 0 or less means 48000 Hz.
    void reset(double hostRate);

    // One register write. Only bit 0 of port and the low bytes of address and value count.
    void write(int port, int address, int value);

    // Models the DAC's ladder distortion (on after reset).
    void setLadder(bool on);

    // Computes one chip sample.
    FMSample clock();

    // Writes count samples at the host rate; count < 1 does nothing.
    void render(float* left, float* right, int count);

    // Read-only view for inspection and tests.
    const FMChipState& state() const { return state_; }

private:
    void writeKeys(uint32_t value);
    void writeOperator(FMOperator& op, uint32_t address, uint32_t value);
    void writeChannel(FMChannel& channel, uint32_t port, uint32_t address, uint32_t value);

    FMChipState state_;
};
