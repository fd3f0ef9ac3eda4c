#pragma once

#include <array>
#include <cstdint>

// One factory program: a whole chip patch. `values` slot order:
//   0 alg, 1 fb,
//   2 + 11 * k .. 12 + 11 * k: operator k + 1 as ar d1r d2r rr sl tl ks mul dt am ssg,
//   46 lfoOn, 47 lfoFreq, 48 ams, 49 pms.
// "dt" is the chip's detune code (= the parameter's choice index); "ssg" is the register code,
// 0 for off or 8..15.
struct FactoryPreset
{
    const char* familyName; // UTF-8
    const char* presetName; // UTF-8
    std::array<int32_t, 50> values;
};

inline constexpr int numFactoryPresets = 46;

namespace presetslot
{
inline constexpr int alg = 0;
inline constexpr int fb = 1;
inline constexpr int firstOperator = 2;
inline constexpr int perOperator = 11;
inline constexpr int lfoOn = 46;
inline constexpr int lfoFreq = 47;
inline constexpr int ams = 48;
inline constexpr int pms = 49;
} // namespace presetslot

// Program order; the records of one family are contiguous.
extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;
