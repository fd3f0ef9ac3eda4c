#include "CommunityCcMap.h"

#include <algorithm>
#include <array>

namespace performance
{
namespace
{
using F = SoundField;

// The map's operator columns 1..4 are register order; in the instrument's numbering those are
// operators 1, 3, 2, 4.
constexpr int8_t registerOrder[4] { 0, 2, 1, 3 };

constexpr CcRule rule (int cc, F field, int op, int steps)
{
    return { static_cast<uint8_t> (cc), field, static_cast<int8_t> (op), static_cast<uint8_t> (steps) };
}

// Four controllers, one per operator column, starting at `first`.
constexpr std::array<CcRule, 4> perOperator (int first, F field, int steps)
{
    return { rule (first, field, registerOrder[0], steps), rule (first + 1, field, registerOrder[1], steps),
             rule (first + 2, field, registerOrder[2], steps), rule (first + 3, field, registerOrder[3], steps) };
}

template <size_t... N>
constexpr auto join (const std::array<CcRule, N>&... parts)
{
    std::array<CcRule, (N + ...)> all {};
    size_t i = 0;
    ((std::copy (parts.begin(), parts.end(), all.begin() + static_cast<std::ptrdiff_t> (i)), i += N), ...);
    return all;
}

constexpr auto rules = join (
    std::array<CcRule, 6> { rule (1, F::lfoRate, -1, 8), rule (14, F::algorithm, -1, 8),
                            rule (15, F::feedback, -1, 8), rule (74, F::lfoOn, -1, 2),
                            rule (75, F::pms, -1, 8), rule (76, F::ams, -1, 4) },
    perOperator (16, F::tl, 128), perOperator (20, F::mul, 16), perOperator (24, F::dt, 8),
    perOperator (39, F::ks, 4), perOperator (43, F::ar, 32), perOperator (47, F::d1r, 32),
    perOperator (51, F::d2r, 16), perOperator (55, F::sl, 16), perOperator (59, F::rr, 16),
    perOperator (70, F::am, 2), perOperator (90, F::ssg, 16));

constexpr std::array<int8_t, 128> ruleIndex = []
{
    std::array<int8_t, 128> index {};
    index.fill (-1);
    for (int i = 0; i < static_cast<int> (rules.size()); ++i)
        index[rules[static_cast<size_t> (i)].controller] = static_cast<int8_t> (i);
    return index;
}();

constexpr int32_t stepOf (int value, int steps) noexcept
{
    return std::clamp (value, 0, 127) / (128 / steps);
}
} // namespace

const CcRule* communityRule (int controller) noexcept
{
    if (controller < 0 || controller > 127)
        return nullptr;
    const int i = ruleIndex[static_cast<size_t> (controller)];
    return i < 0 ? nullptr : &rules[static_cast<size_t> (i)];
}

std::optional<SoundEdit> communityEdit (int controller, int value) noexcept
{
    const auto* r = communityRule (controller);
    if (r == nullptr)
        return std::nullopt;
    int32_t v = stepOf (value, r->steps);
    if (r->field == F::tl)
        v = 127 - v;
    else if (r->field == F::ssg)
        v = v < 8 ? 0 : v - 7;
    return SoundEdit { r->field, r->op, v };
}

int32_t stereoStep (int value) noexcept { return stepOf (value, 4); }

CcRuleList communityRules() noexcept { return { rules.data(), static_cast<int> (rules.size()) }; }
} // namespace performance
