#pragma once

#include <array>
#include <cstdint>

// The chip's eight ways of wiring its four operators, as small diagrams: where each operator's
// box sits, which modulator feeds which operator, and which operators are heard. The algorithm
// selector draws them; the editor asks `isCarrier` for its role labels and panel outlines.
namespace fmui
{

struct DiagramPosition
{
    float x; // column 0..3
    float y; // row 0..1; 0.5 sits between the rows
};

struct DiagramLink
{
    int32_t from; // operator index 0..3 of the modulator
    int32_t to;   // operator index 0..3 it feeds
};

struct AlgorithmDiagram
{
    std::array<DiagramPosition, 4> position;
    std::array<DiagramLink, 3> links; // slots past numLinks hold { 0, 0 } and are ignored
    int32_t numLinks;
    std::array<bool, 4> carrier;      // heard directly
};

// Index = algorithm number - 1, i.e. the value of the "alg" parameter.
inline constexpr std::array<AlgorithmDiagram, 8> algorithmDiagrams { {
    // 1: one chain, 1 -> 2 -> 3 -> 4
    { { { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } } }, { { { 0, 1 }, { 1, 2 }, { 2, 3 } } }, 3, { false, false, false, true } },
    // 2: 1 and 2 both feed 3, which feeds 4
    { { { { 0, 0 }, { 0, 1 }, { 1, 0.5f }, { 2, 0.5f } } }, { { { 0, 2 }, { 1, 2 }, { 2, 3 } } }, 3, { false, false, false, true } },
    // 3: 1 feeds 4 directly, 2 feeds 4 through 3
    { { { { 1, 0 }, { 0, 1 }, { 1, 1 }, { 2, 0.5f } } }, { { { 0, 3 }, { 1, 2 }, { 2, 3 } } }, 3, { false, false, false, true } },
    // 4: 1 -> 2 -> 4, and 3 feeds 4 alone
    { { { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 0.5f } } }, { { { 0, 1 }, { 1, 3 }, { 2, 3 } } }, 3, { false, false, false, true } },
    // 5: two pairs, 1 -> 2 and 3 -> 4
    { { { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } } }, { { { 0, 1 }, { 2, 3 }, { 0, 0 } } }, 2, { false, true, false, true } },
    // 6: 1 feeds each of the three others
    { { { { 1, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 } } }, { { { 0, 1 }, { 0, 2 }, { 0, 3 } } }, 3, { false, true, true, true } },
    // 7: 1 -> 2, and 3 and 4 play plain
    { { { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 } } }, { { { 0, 1 }, { 0, 0 }, { 0, 0 } } }, 1, { false, true, true, true } },
    // 8: four plain operators added together
    { { { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } } }, { { { 0, 0 }, { 0, 0 }, { 0, 0 } } }, 0, { true, true, true, true } },
} };

// Whether operator operatorIndex (0..3) is heard in algorithm index algorithm (0..7). The
// algorithm is clamped into range, since it may come from a parameter read mid-automation;
// an operator index outside 0..3 names no operator and yields false.
bool isCarrier (int algorithm, int operatorIndex) noexcept;

} // namespace fmui
