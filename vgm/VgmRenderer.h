#pragma once

#include "VgmPlayer.h"

#include "ChipResampler.h"
#include "FMChip.h"
#include "Psg.h"

#include <functional>
#include <vector>

namespace vgm
{
// Plays a VGM's writes into the chip model and hands out audio at the output rate: the writes at
// 44100 Hz time t take effect at output sample round(t * rate / 44100), the same mapping the
// writer uses the other way round. A file whose header has a PSG gets one, mixed in where the
// instrument mixes it (psg/ConsoleMix.h); without one the output is the FM chip's alone.
class ChipRenderer final : public Sink
{
public:
    // Receives each stretch of rendered stereo audio; false stops playback.
    using Output = std::function<bool (const float* left, const float* right, size_t count)>;

    ChipRenderer (uint32_t outputRate, bool ladder, Output output);

    void begin (const Header& header) override;
    void write (int port, int address, int value) override;
    void writePsg (uint8_t byte) override;
    bool advance (uint64_t samples) override;

    uint64_t framesOut() const { return framesOut_; }

    // Converts the chip's stream with the HQ resampler instead of linearly, from the next output
    // on; false (and linear) when it cannot serve the rate. Its sound comes latencySamples()
    // output frames after the writes; linear has no such delay.
    bool setHqResampling (bool on);
    int latencySamples() const { return hq_ ? resampler_.latencySamples() : 0; }

private:
    static constexpr size_t chunk = 4096;

    FMChip chip_;
    ChipResampler resampler_;
    bool hq_ = false;
    uint32_t rate_;
    Output output_;
    uint64_t vgmTime_ = 0;
    uint64_t framesOut_ = 0;
    std::vector<float> left_, right_;
    psg::Psg psg_;
    bool hasPsg_ = false;
    std::vector<float> psgOut_;
    // The HQ filter delays the FM chip; the PSG, band-limited on its own, waits as long in this
    // ring so the two stay together once the delay is taken out of the file.
    std::vector<float> psgDelay_;
    size_t psgDelayPosition_ = 0;
};
} // namespace vgm
