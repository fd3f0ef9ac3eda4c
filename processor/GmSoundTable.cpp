#include "GmSoundTable.h"

#include "FactoryPresets.h"
#include "GmMap.h"
#include "GmSounds.h"

#include <algorithm>

namespace
{
// Kick, snare, closed hat, open hat, cymbal, tom and clap: the factory drum programs in a row.
constexpr int firstFactoryDrum = 36;
} // namespace

std::array<int32_t, 50> gmSoundValues (int sound) noexcept
{
    const int s = std::clamp (sound, 0, numGmVoiceSounds - 1);
    if (s >= gm::numPrograms)
        return factoryPresets[(size_t) (firstFactoryDrum + s - gm::numPrograms)].values;
    const auto ref = gm::soundFor (s);
    if (ref.factory)
        return factoryPresets[(size_t) std::min<int> (ref.index, numFactoryPresets - 1)].values;
    return gm::gmSounds[(size_t) std::min<int> (ref.index, gm::numGmSounds - 1)].values;
}
