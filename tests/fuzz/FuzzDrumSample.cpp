// Arbitrary bytes as a WAV file dropped on a drum pad: never a crash or a hang, and always either
// a pad's worth of bytes or a one-line reason, never both nor neither.
#include "DrumSampleFile.h"
#include "DrumKit.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto load = drumsamplefile::loadPadSample (data, size);
    const bool loaded = ! load.bytes.empty();
    if (loaded == load.error.isNotEmpty())
        std::abort();
    if (load.bytes.size() > static_cast<size_t> (performance::maxPadBytes))
        std::abort();
    if (load.error.containsAnyOf ("\r\n"))
        std::abort();
    return 0;
}
