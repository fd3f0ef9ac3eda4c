#pragma once

#include "FMChip.h"

#include <zita-resampler/vresampler.h>

#include <cstdint>

// The high-quality way from the chip's 53267 Hz to the host's rate: a band-limited resampler in
// place of FMChip::render's linear interpolation, whose images of the chip's upper partials fold
// back into the audible band. It clocks the chip exactly when the filter needs the next sample,
// so register writes made between calls land at the same host-rate positions as on the linear
// path; the sound comes out latencySamples() later.
//
// prepare() allocates; reset() and render() never allocate or lock, so they belong on the audio
// thread. Not thread-safe.
class ChipResampler
{
public:
    // Half the filter length, in output samples when the host rate is below the chip's (the
    // library widens it by the ratio on its side). 24 is the shortest that keeps the band flat
    // to 18 kHz at 44.1 kHz (0.2 dB down there; 16 loses 4 dB); the images lie 95 dB and more
    // down at any length. The filter's cost grows with it.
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

    // Writes count host-rate samples, clocking chip as the filter asks. count < 1, or an
    // unprepared resampler, writes nothing.
    void render(FMChip& chip, float* left, float* right, int count);

private:
    static constexpr int scratchFrames = 256;

    VResampler resampler_;
    bool prepared_ = false;
    int latency_ = 0;
    double hostRate_ = 48000.0;
    uint32_t primingLeft_ = 0;        // zeros still to go in before the first chip sample
    float input_[2] = {};             // the chip sample being handed over, interleaved
    float scratch_[2 * scratchFrames] = {};
};
