#include "ChipPitch.h"

#include <cmath>

namespace performance
{
namespace
{
constexpr double chipRate = 53267.0;
} // namespace

ChipPitch chipPitch (float semitonesFromA4) noexcept
{
    const double x = std::pow (2.0, static_cast<double> (semitonesFromA4) / 12.0);
    const double t = x * 440.0 * 1048576.0;

    ChipPitch pitch { 7, 2047 };
    for (int b = 0; b < 8; ++b)
    {
        const double f = std::round (t / (std::ldexp (1.0, b - 1) * chipRate));
        if (f < 2048.0)
        {
            pitch.block = b;
            pitch.fnum = static_cast<int32_t> (f);
            break;
        }
    }
    return pitch;
}
} // namespace performance
