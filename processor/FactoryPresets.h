#pragma once

#include <array>
#include <cstddef>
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

// Calls set (parameterIndex, plainValue) for each instrument parameter the program gives a value
// (all but the ladder, gain and bend range, which a program leaves as they are), in host order
// of the globals, then operator by operator.
template <typename Set>
void forEachPresetValue (int index, Set&& set)
{
    if (static_cast<unsigned> (index) >= static_cast<unsigned> (numFactoryPresets))
        return;
    const auto& values = factoryPresets[(size_t) index].values;
    // Host order of the globals: alg, fb, lfoOn, lfoFreq, ams, pms.
    set (0, values[presetslot::alg]);
    set (1, values[presetslot::fb]);
    set (2, values[presetslot::lfoOn]);
    set (3, values[presetslot::lfoFreq]);
    set (4, values[presetslot::ams]);
    set (5, values[presetslot::pms]);

    // Preset slots hold an operator's fields in this order (ar d1r d2r rr sl tl ks mul dt am);
    // these are their offsets among an operator's parameters (ar d1r sl d2r rr tl ks mul dt am ssg).
    constexpr int slotFields[] { 0, 1, 3, 4, 2, 5, 6, 7, 8, 9 };
    constexpr int firstOperatorParameter = 9, operatorParameters = 11, ssgField = 10;
    for (int op = 0; op < 4; ++op)
    {
        const int base = presetslot::firstOperator + presetslot::perOperator * op;
        const int first = firstOperatorParameter + op * operatorParameters;
        for (int k = 0; k < 10; ++k)
            set (first + slotFields[k], values[(size_t) (base + k)]);
        const int ssgCode = values[(size_t) (base + 10)];
        set (first + ssgField, ssgCode == 0 ? 0 : ssgCode - 7);
    }
}
