#pragma once

#include "FMChip.h"

#include <zita-resampler/resampler.h>

#include <cstdint>
#include <vector>

// The high-quality way from the chip's rate to the host's: a band-limited resampler in place of
// FMChip::render's linear interpolation, whose images of the chip's upper partials fold back
// into the audible band. It clocks the chip exactly as many samples as the outputs asked for so
// far need, so register writes made between calls land on the same chip samples as on the
// linear path; the sound comes out latencySamples() later.
//
// The filter's ratio is fixed and of whole numbers, host/chip = n/s with n at most 1000 (the
// library's limit), and a fixed ratio costs far less per sample than a variable one. So the chip
// runs at hostRate * s / n instead of 53267 Hz: less than 0.005 cents off at the rates hosts use
// from 8 to 192 kHz, 0.013 cents at 352.8 and 705.6 kHz. An odd rate close to a simple fraction
// of the chip's can be up to 0.9 cents off. chipClockRate() tells which.
//
// prepare() allocates; reset() and render() never allocate or lock, so they belong on the audio
// thread. Not thread-safe.
class ChipResampler
{
public:
    // Half the filter length, in output samples when the host rate is below the chip's (the
    // library widens it by the ratio on its side and rounds it up to a multiple of 4). 24 is the
    // shortest that keeps the band flat to 18 kHz at 44.1 kHz (0.2 dB down there; 22 loses
    // 0.6 dB, 16 loses 4 dB); a pure sine's images lie 110 dB and more down at any of these
    // lengths. The cost grows with it.
    static constexpr unsigned filterHalfLength = 24;
    static constexpr double minHostRate = 8000.0;
    static constexpr double maxHostRate = 768000.0;

    ChipResampler() = default;
    ChipResampler(const ChipResampler&) = delete;
    ChipResampler& operator=(const ChipResampler&) = delete;

    // Builds the filter for the host rate and resets. False (and unprepared) for a rate outside
    // minHostRate..maxHostRate or when the library refuses.
    bool prepare(double hostRate);
    bool isPrepared() const { return prepared_; }

    // Forgets all chip samples taken so far: the next render starts from silence.
    void reset();

    // Host samples between a register write and its sound, beyond what the linear path takes.
    int latencySamples() const { return latency_; }

    // Chip samples per second of host time, once prepared: the host rate times s / n.
    double chipClockRate() const { return chipClockRate_; }

    // Writes count host-rate samples, clocking chip as the filter asks. count < 1, or an
    // unprepared resampler, writes nothing.
    void render(FMChip& chip, float* left, float* right, int count);

private:
    // Outputs per call into the library: the chip samples for them are taken up front.
    static constexpr uint32_t chunkFrames = 256;

    Resampler resampler_;
    bool prepared_ = false;
    int latency_ = 0;
    double chipClockRate_ = FMChip::chipRate;
    // The library's ratio and its phase, mirrored: the phase counts in 1/outStep_ of a chip
    // sample and moves by inStep_ per output; pending_ chip samples are due before the next one.
    uint32_t outStep_ = 1;
    uint32_t inStep_ = 1;
    uint32_t phase_ = 0;
    uint32_t pending_ = 0;
    std::vector<float> input_;        // one chunk's chip samples, interleaved; sized by prepare()
    float output_[2 * chunkFrames] = {};
};
