// The PSG as brakka-vgm plays it (the VGM player, ChipRenderer and the console mix) against
// Debian's libgme on the same small PSG-only files: pitch, attenuation steps, the noise's
// spectrum, and how far each keeps a square's aliases below the tone. libgme is linked into this
// test only, as a reference player.
#include "PsgTestUtil.h"

#include "../vgm/VgmBytes.h"
#include "VgmPlayer.h"
#include "VgmRenderer.h"

#include "ConsoleMix.h"

#include <gme/gme.h>
#include <gtest/gtest.h>

#include <cstdio>

using namespace psgtest;
using vgmtest::VgmBytes;

namespace
{
constexpr double rate = 44100.0;
constexpr double ntscTicks = 3579545.0 / 16.0;

// A PSG-only file: the console's chip, the bytes, then `seconds` of waiting.
std::vector<uint8_t> psgFile(const std::vector<uint8_t>& bytes, double seconds)
{
    VgmBytes file(0x151, 0x100, 0);
    file.set32(0x0c, 3579545).set32(0x28, 0x0009 | 16u << 16);
    for (uint8_t b : bytes)
        file.add({ 0x50, b });
    auto samples = static_cast<uint32_t>(seconds * 44100.0);
    file.set32(0x18, samples);
    while (samples > 0)
    {
        const uint32_t step = std::min<uint32_t>(samples, 0xffff);
        file.add({ 0x61, static_cast<int>(step & 0xff), static_cast<int>(step >> 8) });
        samples -= step;
    }
    return file.add({ 0x66 }).bytes;
}

// The left channel, skipping the first `skip` samples.
std::vector<float> playOurs(const std::vector<uint8_t>& file, size_t count, size_t skip = 8192)
{
    std::vector<float> out;
    vgm::ChipRenderer renderer(44100, true, [&](const float* left, const float*, size_t n)
    {
        out.insert(out.end(), left, left + n);
        return true;
    });
    vgm::PlayResult result;
    std::string error;
    EXPECT_TRUE(vgm::play(file, renderer, {}, result, error)) << error;
    out.resize(skip + count);
    return std::vector<float>(out.begin() + static_cast<long>(skip), out.end());
}

// libgme as it plays by default, or with its treble filter flat (flat = true), for comparing
// spectra above a few kHz.
std::vector<float> playGme(const std::vector<uint8_t>& file, size_t count, size_t skip = 8192, bool flat = false)
{
    Music_Emu* emu = nullptr;
    std::vector<float> out;
    if (gme_open_data(file.data(), static_cast<long>(file.size()), &emu, 44100) != nullptr)
    {
        ADD_FAILURE() << "libgme refused the file";
        return std::vector<float>(count);
    }
    gme_ignore_silence(emu, 1);
    if (flat)
    {
        gme_equalizer_t eq {};
        gme_equalizer(emu, &eq);
        eq.treble = 0.0;
        gme_set_equalizer(emu, &eq);
    }
    gme_start_track(emu, 0);
    std::vector<short> frames(2 * (skip + count));
    gme_play(emu, static_cast<int>(frames.size()), frames.data());
    gme_delete(emu);
    for (size_t i = skip; i < skip + count; ++i)
        out.push_back(frames[2 * i] / 32768.0f);
    return out;
}

// Energy in `bands` equal slices of 0..Nyquist, each as a share (dB) of the whole.
std::vector<double> bandShares(const std::vector<float>& x, int bands)
{
    const auto p = powerSpectrum(x);
    std::vector<double> energy(static_cast<size_t>(bands));
    double total = 0.0;
    for (size_t b = 1; b < p.size(); ++b)
    {
        energy[b * static_cast<size_t>(bands) / p.size()] += p[b];
        total += p[b];
    }
    for (auto& e : energy)
        e = 10.0 * std::log10(e / total);
    return energy;
}
} // namespace

TEST(PsgReference, PitchMatchesLibgme)
{
    for (uint32_t period : { 0x3ffu, 0x0feu, 0x040u, 0x014u, 0x00au })
    {
        SCOPED_TRACE(period);
        const auto file = psgFile(toneBytes(0, period, 0), 1.0);
        const double ours = zeroCrossingFrequency(playOurs(file, 22050), rate);
        const double theirs = zeroCrossingFrequency(playGme(file, 22050), rate);
        EXPECT_NEAR(ours, ntscTicks / (2.0 * period), ours * 0.002);
        EXPECT_NEAR(ours, theirs, theirs * 0.002);
    }
}

// Where the two part on purpose: libgme silences a tone whose period is 0 or 1 (and 2), the
// console's chip holds its output high, so a game's samples played through the attenuation are
// heard here as the steps they are.
TEST(PsgReference, PeriodsZeroAndOneHoldTheOutputWhereLibgmeIsSilent)
{
    for (uint32_t period : { 0u, 1u })
    {
        SCOPED_TRACE(period);
        auto bytes = toneBytes(0, period, 15);
        for (uint32_t a : { 0u, 15u, 0u, 15u })
            bytes.push_back(static_cast<uint8_t>(0x90u | a));
        // Each attenuation 1000 samples apart: the bytes one by one with waits between.
        VgmBytes file(0x151, 0x100, 0);
        file.set32(0x0c, 3579545).set32(0x28, 0x0009 | 16u << 16);
        for (uint8_t b : bytes)
            file.add({ 0x50, b, 0x61, 0xe8, 0x03 });
        file.add({ 0x66 });
        const auto ours = playOurs(file.bytes, 4000, 3000);
        const auto theirs = playGme(file.bytes, 4000, 3000);
        EXPECT_NEAR(*std::max_element(ours.begin(), ours.end()), psg::Psg::channelScale * psg::psgMixGain, 0.01);
        EXPECT_EQ(*std::max_element(theirs.begin(), theirs.end()), 0.0f);
    }
}

TEST(PsgReference, AttenuationStepsMatchLibgme)
{
    // libgme's volume table is coarse toward the quiet end (whole steps of 1/64): the two agree
    // within 0.7 dB down to -14 dB, and the rest is only printed.
    const double oursFull = rms(playOurs(psgFile(toneBytes(1, 0x100, 0), 0.5), 8192));
    const double theirsFull = rms(playGme(psgFile(toneBytes(1, 0x100, 0), 0.5), 8192));
    for (uint32_t a = 1; a < 15; ++a)
    {
        const auto file = psgFile(toneBytes(1, 0x100, a), 0.5);
        const double ours = decibels(rms(playOurs(file, 8192)) / oursFull);
        const double theirs = decibels(rms(playGme(file, 8192)) / theirsFull);
        std::printf("attenuation %2u: ours %6.2f dB, libgme %6.2f dB\n", a, ours, theirs);
        EXPECT_NEAR(ours, -2.0 * a, 0.05);
        if (a <= 7)
        {
            EXPECT_NEAR(ours, theirs, 0.7) << a;
        }
    }
}

TEST(PsgReference, NoiseSpectrumMatchesLibgme)
{
    struct Case
    {
        const char* name;
        uint8_t control;
    };
    const Case cases[] = { { "white, clock / 512", 0x04 }, { "white, clock / 2048", 0x06 }, { "periodic, clock / 1024", 0x01 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = psgFile({ static_cast<uint8_t>(0xe0 | c.control), 0xf0 }, 2.0);
        const auto ours = bandShares(playOurs(file, 65536), 11);
        const auto theirs = bandShares(playGme(file, 65536, 8192, true), 11);
        // Where the sound is (within 2 dB), up to 10 kHz: above, libgme's own band limit rolls off.
        for (size_t b = 0; b < 5; ++b)
        {
            if (theirs[b] > -30.0)
            {
                EXPECT_NEAR(ours[b], theirs[b], 2.0) << "band " << b;
            }
        }
    }
}

// The figures of psg/BandLimitedSteps.h: at 44.1 kHz, a 5.6 kHz and an 880 Hz square's strongest
// alias against the tone, ours and libgme's.
TEST(PsgReference, AliasesSitFurtherBelowTheToneThanLibgmes)
{
    struct Case
    {
        uint32_t period;
        double atLeast;
    };
    for (const Case c : { Case { 20, 50.0 }, Case { 127, 60.0 } })
    {
        const double f0 = ntscTicks / (2.0 * c.period);
        const auto file = psgFile(toneBytes(0, c.period, 0), 2.0);
        const double ours = aliasingBelowTone(playOurs(file, 65536), rate, f0);
        const double theirs = aliasingBelowTone(playGme(file, 65536), rate, f0);
        const double theirsFlat = aliasingBelowTone(playGme(file, 65536, 8192, true), rate, f0);
        std::printf("a %.0f Hz square at 44.1 kHz: aliases %.1f dB below the tone (libgme: %.1f dB, %.1f dB with "
                    "its treble filter flat)\n", f0, ours, theirs, theirsFlat);
        EXPECT_GE(ours, c.atLeast);
        EXPECT_GT(ours, theirs);
    }
}
