#pragma once

#include <array>
#include <cstdint>

// Band-limited synthesis of a signal made of steps, straight at the host rate.
//
// The PSG's output only ever jumps. Each jump is drawn as a band-limited step: its derivative,
// a windowed sinc, goes into a buffer of differences at the jump's exact fractional position,
// and reading integrates that buffer. A square's harmonics above the host's Nyquist frequency
// are thereby removed before they exist, instead of folding back as they do when the square is
// simply sampled.
//
// The kernel: a sinc with its cutoff at 0.46 of the host rate under a Kaiser window (beta 9.0,
// 64 taps): -6 dB at 0.46 of the host rate, 54 dB down at the Nyquist frequency and about 90 dB
// from just above it (0.505); flat within 0.01 dB to 0.42 of the host rate (18.5 kHz at
// 44.1 kHz), -0.8 dB at 0.44. The kernel is tabulated at 64 fractional positions and
// interpolated linearly between them: the interpolated step stays within -79 dB (rms over its
// taps, against a unit step) of the exact one, an error that changes smoothly with the position
// and so adds no spurs of its own worth measuring. Measured at 44.1 kHz (tests/psg, strongest
// single alias against the tone, Kaiser-windowed FFT of 65536 samples): a 5.6 kHz square's
// aliases 99.8 dB below the tone, an 880 Hz square's 107.4 dB. By the same measure a naive
// sampled square manages 14 and 29 dB, libgme 33 and 47 dB. At 22.05 kHz the 5.6 kHz square's
// aliases lie 92.6 dB down.
//
// Everything is in host samples, so the same table serves every host rate. The kernel is
// symmetric, so the output lags the chip by half its length, 31.5 host samples (0.7 ms at
// 44.1 kHz).
//
// The integrator leaks: it is the integrator and a first-order DC-blocking high-pass (16 Hz) in
// one, as the coupling capacitor of real hardware's output removes the PSG's DC offset. It also
// keeps rounding errors of the running sum from ever adding up.
namespace psg
{
class BandLimitedSteps
{
public:
    static constexpr int halfWidth = 32;
    static constexpr int taps = 2 * halfWidth;
    static constexpr int phases = 64;
    static constexpr int blockSize = 1024;        // most host samples one read may cover
    static constexpr double cutoff = 0.46;        // of the host rate
    static constexpr double kaiserBeta = 9.0;
    static constexpr double highPassHz = 16.0;

    BandLimitedSteps();

    // Silence, and the high-pass set for `hostRate`.
    void clear(double hostRate);

    // A step of `height` at `position`: host samples from the start of the pending block, in
    // 32.32 fixed point. The position must be below blockSize samples.
    void addStep(uint64_t position, float height);

    // Writes the next `count` (1..blockSize) host samples to out; steps at positions below
    // count must all have been added. Positions count from the new block start afterwards.
    void read(float* out, int count);

private:
    using Kernel = std::array<float, (phases + 1) * taps>;   // row p: the step's derivative at offset p / phases
    static const Kernel& kernel();

    const float* kernel_;
    std::array<float, blockSize + taps> deltas_ {};
    double integral_ = 0.0;
    double leak_ = 1.0;
};
} // namespace psg
