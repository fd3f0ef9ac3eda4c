#pragma once

#include "Patch.h"

#include <span>

// DefleMask presets (.dmp). Version 11 files carry a system byte after the version; versions 9
// and 10 do not, and version 9 has a byte of its own before the FM data. Version 0, the first,
// has no instrument mode byte (all its presets are FM). Only FM presets for the chip's own
// system are sound files for us. Operators are in register order, detune centred on 3 (the
// chip's own code in version 0), AM in its own byte. No name is stored.
namespace patches
{
ReadResult readDmp (std::span<const uint8_t> bytes);
// Writes version 11 for the chip's system.
WriteResult writeDmp (const Patch& patch);
} // namespace patches
