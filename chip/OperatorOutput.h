#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Operator output: a quarter-wave log-sine table followed by an exponent table, so that
// attenuation is a plain addition in the log domain.
namespace fmchip
{

// -log2(sin((i + 0.5) * pi / 512)) * 256, rounded: attenuation of a quarter sine wave in
// 1/256 steps of a factor of two.
inline constexpr uint16_t LogSinTable[256] = {
    2137, 1731, 1543, 1419, 1326, 1252, 1190, 1137, 1091, 1050, 1013, 979, 949, 920, 894, 869,
    846, 825, 804, 785, 767, 749, 732, 717, 701, 687, 672, 659, 646, 633, 621, 609,
    598, 587, 576, 566, 556, 546, 536, 527, 518, 509, 501, 492, 484, 476, 468, 461,
    453, 446, 439, 432, 425, 418, 411, 405, 399, 392, 386, 380, 375, 369, 363, 358,
    352, 347, 341, 336, 331, 326, 321, 316, 311, 307, 302, 297, 293, 289, 284, 280,
    276, 271, 267, 263, 259, 255, 251, 248, 244, 240, 236, 233, 229, 226, 222, 219,
    215, 212, 209, 205, 202, 199, 196, 193, 190, 187, 184, 181, 178, 175, 172, 169,
    167, 164, 161, 159, 156, 153, 151, 148, 146, 143, 141, 138, 136, 134, 131, 129,
    127, 125, 122, 120, 118, 116, 114, 112, 110, 108, 106, 104, 102, 100, 98, 96,
    94, 92, 91, 89, 87, 85, 83, 82, 80, 78, 77, 75, 74, 72, 70, 69,
    67, 66, 64, 63, 62, 60, 59, 57, 56, 55, 53, 52, 51, 49, 48, 47,
    46, 45, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30,
    29, 28, 27, 26, 25, 24, 23, 23, 22, 21, 20, 20, 19, 18, 17, 17,
    16, 15, 15, 14, 13, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7,
    7, 7, 6, 6, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2,
    2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
};

// (2^(i / 256) - 1) * 1024, rounded: the fractional part of the exponent.
inline constexpr uint16_t ExpTable[256] = {
    0, 3, 6, 8, 11, 14, 17, 20, 22, 25, 28, 31, 34, 37, 40, 42,
    45, 48, 51, 54, 57, 60, 63, 66, 69, 72, 75, 78, 81, 84, 87, 90,
    93, 96, 99, 102, 105, 108, 111, 114, 117, 120, 123, 126, 130, 133, 136, 139,
    142, 145, 148, 152, 155, 158, 161, 164, 168, 171, 174, 177, 181, 184, 187, 190,
    194, 197, 200, 204, 207, 210, 214, 217, 220, 224, 227, 231, 234, 237, 241, 244,
    248, 251, 255, 258, 262, 265, 268, 272, 276, 279, 283, 286, 290, 293, 297, 300,
    304, 308, 311, 315, 318, 322, 326, 329, 333, 337, 340, 344, 348, 352, 355, 359,
    363, 367, 370, 374, 378, 382, 385, 389, 393, 397, 401, 405, 409, 412, 416, 420,
    424, 428, 432, 436, 440, 444, 448, 452, 456, 460, 464, 468, 472, 476, 480, 484,
    488, 492, 496, 501, 505, 509, 513, 517, 521, 526, 530, 534, 538, 542, 547, 551,
    555, 560, 564, 568, 572, 577, 581, 585, 590, 594, 599, 603, 607, 612, 616, 621,
    625, 630, 634, 639, 643, 648, 652, 657, 661, 666, 670, 675, 680, 684, 689, 693,
    698, 703, 708, 712, 717, 722, 726, 731, 736, 741, 745, 750, 755, 760, 765, 770,
    774, 779, 784, 789, 794, 799, 804, 809, 814, 819, 824, 829, 834, 839, 844, 849,
    854, 859, 864, 869, 874, 880, 885, 890, 895, 900, 906, 911, 916, 921, 927, 932,
    937, 942, 948, 953, 959, 964, 969, 975, 980, 986, 991, 996, 1002, 1007, 1013, 1018,
};

// Signed 14-bit output (magnitude at most 8168) for a waveform position, of which only
// bits 9-0 count, and a 10-bit attenuation.
constexpr int32_t operatorOutput(int32_t position, uint32_t attenuation)
{
    const auto p = static_cast<uint32_t>(position) & 1023u;
    // The second and fourth quarters mirror the first and third.
    const uint32_t index = (p & 0x100u) != 0 ? (~p & 0xFFu) : (p & 0xFFu);
    const uint32_t t = LogSinTable[index] + attenuation * 4u;
    if (t > 8191)
        return 0;
    const auto magnitude =
        static_cast<int32_t>(((ExpTable[255u - (t & 0xFFu)] + 1024u) * 4u) >> (t >> 8));
    return (p & 0x200u) != 0 ? -magnitude : magnitude;
}

// The same function restructured for the sample loop: a full-wave log-sine table carries the
// sign of the half wave in bit 13, and a signed table indexed by log-sine + 4 x attenuation
// holds the finished outputs. One addition and two loads per operator.
inline constexpr std::array<uint16_t, 1024> SignedLogSinTable = [] {
    std::array<uint16_t, 1024> table{};
    for (uint32_t p = 0; p < 1024; ++p)
    {
        const uint32_t index = (p & 0x100u) != 0 ? (~p & 0xFFu) : (p & 0xFFu);
        table[p] = static_cast<uint16_t>(LogSinTable[index] | ((p & 0x200u) != 0 ? 0x2000u : 0u));
    }
    return table;
}();

inline constexpr std::array<int16_t, 16384> SignedExpTable = [] {
    std::array<int16_t, 16384> table{};
    for (uint32_t t = 0; t < 8192; ++t)
    {
        const uint32_t mantissa = (ExpTable[255u - (t & 0xFFu)] + 1024u) * 4u;
        const auto magnitude = static_cast<int16_t>(mantissa >> (t >> 8));
        table[t] = magnitude;
        table[t + 8192] = static_cast<int16_t>(-magnitude);
    }
    return table;
}();

// operatorOutput for a 10-bit attenuation. Values up to 1149 (a limited attenuation plus the
// largest tremolo) are accepted too and give 0 from 1023 up, as the limited value would.
inline int32_t operatorOutputFast(int32_t position, uint32_t attenuation)
{
    const size_t logSin = SignedLogSinTable[static_cast<uint32_t>(position) & 1023u];
    return SignedExpTable[logSin + size_t{attenuation} * 4];
}

} // namespace fmchip
