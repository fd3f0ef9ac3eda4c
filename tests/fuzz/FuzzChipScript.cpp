// Arbitrary text as a chip script: parsing never crashes, and a script reported valid holds
// only commands within their documented ranges.
#include "ChipScriptParser.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto script = chipscript::parseScript (std::string_view (reinterpret_cast<const char*> (data), size));
    if (! script.errors.empty())
        return 0;
    if (script.totalSamples > chipscript::MaxTotalSamples)
        std::abort();
    for (const auto& c : script.commands)
        if (c.kind == chipscript::CommandKind::Write
            && (c.port < 0 || c.port > 1 || c.address < 0 || c.address > 255 || c.value < 0 || c.value > 255))
            std::abort();
    return 0;
}
