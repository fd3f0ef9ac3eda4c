#pragma once

#include "BandLimitedSteps.h"
#include "NoiseGenerator.h"
#include "PsgRegisters.h"

#include <array>
#include <cstdint>

namespace psg
{
// How a particular chip of the family is built; the defaults are the console's.
struct PsgConfig
{
    static constexpr uint32_t ntscClock = 3579545;
    static constexpr uint32_t palClock = 3546893;

    uint32_t clock = ntscClock;
    NoiseShape noise {};
    bool zeroIsMaxPeriod = false;   // a period of 0 counts as 1024 instead of holding the output high
};

// Everything that moves while the chip plays, beside its registers.
struct PsgCounters
{
    uint32_t tone[3] = { 1, 1, 1 };   // ticks until the square flips
    uint32_t toneHigh[3] = {};        // 1 bit each
    uint32_t noise = 1;               // ticks until the shift register moves (rates 0-2)
    uint32_t lfsr = 0x8000;

    bool operator==(const PsgCounters&) const = default;
};

// The console's PSG, the SN76489 variant: three square-wave tones and a noise channel, mono.
//
// The chip ticks at clock / 16. Each channel's output is its attenuation's amplitude while it is
// high and nothing while it is low; the four add up. Descriptions of the variant differ on the
// polarity; this model takes the one-sided form (0 or +level), the real chip's, and lets the
// DC-blocking high-pass of the output centre it, so a tone held high (period 0 or 1) is a step
// that decays, as sample playback through the volume register needs. Descriptions differ on
// period 0 as well: here, as in SMS Power's description of the console's chip, 0 and 1 hold the
// output high (libgme silences them, and periods up to 2, instead: tests/psg shows both); the
// header flag other chips use, "0 counts as 1024", is honoured when set. The noise seed is 0x8000.
//
// A full-volume channel swings 0.25 before the high-pass, so all four at full volume reach 1.
// Not thread-safe; allocates nothing after construction.
class Psg
{
public:
    static constexpr float channelScale = 0.25f;
    static constexpr double minHostRate = 8000.0;
    static constexpr double maxHostRate = 384000.0;
    static constexpr uint32_t minClock = 100000;
    static constexpr uint32_t maxClock = 16000000;

    Psg();

    // Power-on state. A host rate outside 8 kHz..384 kHz (or not finite) means 48 kHz, a clock
    // outside 100 kHz..16 MHz the NTSC clock, a noise width outside 1..16 or a feedback of no
    // bits inside it the console's 16 bits with bits 0 and 3.
    void reset(double hostRate, uint32_t clock = PsgConfig::ntscClock);
    void reset(double hostRate, const PsgConfig& config);

    // One bus byte (see PsgRegisters.h); takes effect at the start of the next render.
    void write(uint8_t byte);

    // Writes count mono samples at the host rate; count < 1 does nothing.
    void render(float* out, int count);

    const PsgRegisters& registers() const { return registers_; }
    const PsgCounters& counters() const { return counters_; }
    const PsgConfig& config() const { return config_; }

    // The amplitude of each attenuation, 2 dB a step, 15 silent, for a channel at full scale 1.
    static float amplitude(uint32_t attenuation);

private:
    float level() const;
    uint32_t tonePeriod(int channel) const;
    uint32_t noisePeriod() const;
    void shiftNoise();
    void refreshChannels();
    void runBlock(int count);

    PsgConfig config_;
    PsgRegisters registers_;
    PsgCounters counters_;
    BandLimitedSteps steps_;
    uint64_t tickStep_ = 0;   // host samples per chip tick, 32.32 fixed point
    uint64_t nextTick_ = 0;   // position of the next tick in the pending block, 32.32
    float heard_ = 0.0f;      // the level the steps so far add up to

    // What follows from the registers, kept from one write to the next: the counters move tens
    // of thousands of times a second and would otherwise work it all out again at every move.
    uint32_t period_[3] = { 1, 1, 1 };   // tonePeriod() of each tone
    uint32_t noisePeriod_ = 32;          // noisePeriod()
    float amplitude_[4] = {};            // each channel's attenuation as an amplitude
    uint32_t held_[3] = {};              // 1 where the period holds the tone high
    float output_[4] = {};               // what each channel adds to level() now
};
} // namespace psg
