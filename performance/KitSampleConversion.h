#pragma once

#include "DrumKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace performance
{
// Turns a sound the user gives a pad into the kit's format: mono, 8-bit unsigned, kitRate.
// Message thread; allocates.

enum class KitRefusal
{
    none,
    empty,      // no samples
    tooLong,    // longer than maxPadSeconds
    badRate     // not a finite rate within minSourceRate..maxSourceRate
};

inline constexpr double minSourceRate = 1000.0;
inline constexpr double maxSourceRate = 384000.0;

// Whether a source of `count` samples at `sourceRate` can become a pad, judged before anything
// is read or converted.
KitRefusal checkKitSource (size_t count, double sourceRate) noexcept;

// Why a source was refused, as the end of a sentence naming the file ("... has no sound");
// "" for none.
const char* refusalText (KitRefusal refusal) noexcept;

// Mono float (-1..1, clamped beyond, NaN as silence) at sourceRate to 8-bit unsigned at kitRate,
// at most maxPadBytes long. Empty when checkKitSource refuses the source.
std::vector<uint8_t> toKitSample (const float* mono, size_t count, double sourceRate);
} // namespace performance
