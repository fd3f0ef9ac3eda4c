#include "AlgorithmDiagrams.h"

#include <algorithm>

namespace fmui
{

bool isCarrier (int algorithm, int operatorIndex) noexcept
{
    if (operatorIndex < 0 || operatorIndex > 3)
        return false;

    const auto& diagram = algorithmDiagrams[(size_t) std::clamp (algorithm, 0, 7)];
    return diagram.carrier[(size_t) operatorIndex];
}

} // namespace fmui
