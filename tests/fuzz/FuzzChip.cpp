// Arbitrary register writes interleaved with renders at arbitrary host rates.
#include "FMChip.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static FMChip chip;
    static float left[4096], right[4096];
    FuzzedDataProvider in (data, size);

    const double rates[] { 0.0, -1.0, 8000.0, 22050.0, 44100.0, 48000.0, 53267.0, 96000.0, 192000.0, 384000.0 };
    chip.reset (in.ConsumeBool() ? rates[in.ConsumeIntegralInRange<int> (0, 9)]
                                 : in.ConsumeFloatingPointInRange (1000.0, 400000.0));
    chip.setLadder (in.ConsumeBool());

    for (int op = 0; op < 256 && in.remaining_bytes() > 0; ++op)
    {
        if (in.ConsumeIntegralInRange<int> (0, 7) != 0)
        {
            const int port = in.ConsumeIntegral<int>();
            const int address = in.ConsumeBool() ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange<int> (0x20, 0xb6);
            chip.write (port, address, in.ConsumeIntegral<int>());
        }
        else
        {
            // Short renders keep the fuzzer fast; render() itself splits nothing by length.
            const int count = in.ConsumeIntegralInRange<int> (-4, 300);
            chip.render (left, right, count);
            for (int i = 0; i < count; ++i)
                if (! std::isfinite (left[i]) || ! std::isfinite (right[i]) || std::abs (left[i]) > 8.0f
                    || std::abs (right[i]) > 8.0f)
                    std::abort();
        }
    }
    return 0;
}
