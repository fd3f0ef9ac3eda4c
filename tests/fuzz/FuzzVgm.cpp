// A whole file into the VGM reader and player, gzip or not, driving the chip models (the PSG too,
// for files that have one). The output is
// bounded (two loops, a tenth of a second) so every input finishes quickly; what matters is that
// no file makes the reader read outside it, crash or hang.
#include "VgmFileIo.h"
#include "VgmPlayer.h"
#include "VgmRenderer.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes (data, data + size);
    std::string error;
    if (size >= 2 && data[0] == 0x1f && data[1] == 0x8b)
    {
        std::vector<uint8_t> inflated;
        if (! vgm::gunzip (bytes, inflated, 1u << 20, error))
            return 0;
        bytes = std::move (inflated);
    }
    vgm::ChipRenderer renderer (44100, true, [] (const float*, const float*, size_t) { return true; });
    vgm::PlayOptions options;
    options.loops = 2;
    options.maxSamples = 4410;
    vgm::PlayResult result;
    vgm::play (bytes, renderer, options, result, error);
    return 0;
}
