#pragma once

#include "SoundEdit.h"

#include <cstdint>
#include <optional>

namespace performance
{
// The controller map of the console's MIDI community (the hardware interfaces' and the open
// interface ROM's): which controller sets which field of the sound, and with how many steps.
// Operators are numbered as those interfaces write them, in register order ($30, $34, $38, $3C),
// so their operators 2 and 3 are this instrument's operators 3 and 2.
struct CcRule
{
    uint8_t controller = 0;
    SoundField field = SoundField::algorithm;
    int8_t op = -1;     // in the instrument's numbering; -1 for globals
    uint8_t steps = 0;  // how many values the controller's range is cut into
};

// The rule for a controller, if the map has one (the stereo controller 77 has none: it is a
// performance setting here, see stereoController).
const CcRule* communityRule (int controller) noexcept;

// The sound edit a controller value makes: step = value / (128 / steps), then as the field
// counts it (TL inverted so 127 is loudest, SSG-EG steps 0-7 off and 8-15 the eight shapes).
std::optional<SoundEdit> communityEdit (int controller, int value) noexcept;

inline constexpr int stereoController = 77;
// Controller 77's four steps: 0 off, 1 right, 2 left, 3 both.
int32_t stereoStep (int value) noexcept;

// Every rule, for documentation and tests.
struct CcRuleList
{
    const CcRule* rules;
    int count;
};
CcRuleList communityRules() noexcept;
} // namespace performance
