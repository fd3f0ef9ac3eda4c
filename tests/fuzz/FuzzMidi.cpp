// Arbitrary MIDI streams, block sizes, layouts and parameter automation into processBlock:
// output stays finite and bounded.
#include "VezivurEZProcessor.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>

namespace
{
struct Instances
{
    juce::ScopedJuceInitialiser_GUI juce;
    VezivurEZProcessor stereo, mono;
    Instances()
    {
        stereo.setPlayConfigDetails (0, 2, 48000.0, 8192);
        stereo.prepareToPlay (48000.0, 8192);
        mono.setPlayConfigDetails (0, 1, 44100.0, 8192);
        mono.prepareToPlay (44100.0, 8192);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Instances instances;
    FuzzedDataProvider in (data, size);
    auto& proc = in.ConsumeBool() ? instances.mono : instances.stereo;
    // Any way of playing: velocity, voice mode, glide, pedal, controller map, stereo, and the
    // console's poly, multi or General MIDI mode, drums and channel 3's special mode, on MIDI of
    // any channel.
    proc.setPerformanceSettings (performance::unpack (in.ConsumeIntegral<uint32_t>()));
    const int channels = proc.getTotalNumOutputChannels();

    juce::AudioBuffer<float> buffer (channels, 8192);
    juce::MidiBuffer midi;
    for (int blocks = 0; blocks < 8 && in.remaining_bytes() > 0; ++blocks)
    {
        const int n = in.ConsumeIntegralInRange<int> (1, 8192);
        buffer.setSize (channels, n, false, false, true);
        midi.clear();
        const int events = in.ConsumeIntegralInRange<int> (0, 24);
        for (int e = 0; e < events && in.remaining_bytes() > 0; ++e)
        {
            const auto bytes = in.ConsumeBytes<uint8_t> (in.ConsumeIntegralInRange<int> (1, 16));
            const int position = in.ConsumeIntegralInRange<int> (-100, n + 100);
            if (! bytes.empty())
                midi.addEvent (bytes.data(), (int) bytes.size(), position);
        }
        // A part's settings, and which part the controls show, between blocks.
        proc.setPartSettings (in.ConsumeIntegralInRange<int> (0, 5), performance::unpackPart (in.ConsumeIntegral<uint32_t>()));
        if (in.ConsumeIntegralInRange<int> (0, 7) == 0)
            proc.selectPart (in.ConsumeIntegralInRange<int> (0, 5));
        // Now and then a PSG part's sound, a pad's noise, the PSG parts' or GM channels' mute and solo.
        switch (in.ConsumeIntegralInRange<int> (0, 7))
        {
            case 0: proc.setPsgSound (in.ConsumeIntegralInRange<int> (0, 3), performance::unpackPsg (in.ConsumeIntegral<uint32_t>())); break;
            case 1: proc.setPadNoise (in.ConsumeIntegralInRange<int> (0, 8), performance::unpackPadNoise (in.ConsumeIntegral<uint32_t>())); break;
            case 2: proc.setPsgMix (in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>()); break;
            case 3: proc.setGmMix (in.ConsumeIntegral<uint16_t>(), in.ConsumeIntegral<uint16_t>()); break;
            default: break;
        }
        // Host automation between blocks.
        const int changes = in.ConsumeIntegralInRange<int> (0, 4);
        for (int c = 0; c < changes; ++c)
        {
            auto* p = proc.getParameters()[in.ConsumeIntegralInRange<int> (0, 52)];
            p->setValueNotifyingHost (in.ConsumeFloatingPointInRange (0.0f, 1.0f));
        }

        proc.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float v = buffer.getSample (ch, i);
                if (! std::isfinite (v) || std::abs (v) > 16.0f)
                    std::abort();
            }
    }
    return 0;
}
