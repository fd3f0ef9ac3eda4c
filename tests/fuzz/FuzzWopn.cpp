// Arbitrary bytes as a WOPN bank: reading never crashes, a refused file says why in one line and
// yields nothing, and every instrument of an accepted one is a sound within the chip's ranges.
#include "WopnBank.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto read = patches::readWopn (std::span<const uint8_t> (data, size));
    if (! read.ok())
    {
        if (read.error.find ('\n') != std::string::npos || ! read.bank.melodic.empty() || ! read.bank.percussion.empty())
            std::abort();
        return 0;
    }
    if (read.bank.melodic.size() + read.bank.percussion.size() == 0)
        std::abort();
    for (const auto* kind : { &read.bank.melodic, &read.bank.percussion })
        for (const auto& set : *kind)
            for (const auto& instrument : set.instruments)
                if (! patches::checkPatch (patches::wopnPatch (instrument)).empty())
                    std::abort();
    return 0;
}
