#pragma once

// Where the console's two chips meet: the PSG's mono output added into the FM chip's stereo
// output, both at the host rate. Everything that plays both chips (brakka-vgm, the instrument)
// mixes here, so their balance cannot drift apart.
//
// The balance: the one published reference at hand, Debian's libgme, mixes a full-volume PSG
// square 6.7 dB (rms) below a full-level FM sine. Measured on our models at 44.1 kHz: a single
// carrier at TL 0 (algorithm 7, the other operators silent) gives 0.11988 rms on each side; a
// full-volume PSG square gives 0.125 rms (Psg::channelScale / 2). For the square to sit 6.7 dB
// below the sine: 0.11988 * 10^(-6.7 / 20) / 0.125 = 0.4434. tests/psg checks the figure.
// The instrument's output gain applies to the sum.
namespace psg
{
inline constexpr float psgMixGain = 0.4434f;

// left[i] += psg[i] * psgMixGain, and the same for right: the PSG sits in the middle. A mono
// output (right null) takes it once, at the level of each stereo side.
void addPsgToMix(const float* psg, float* left, float* right, int count);
} // namespace psg
