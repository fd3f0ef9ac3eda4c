#include "GmBank.h"

#include <algorithm>

namespace gm
{
int Bank::pick (const std::vector<BankSet>& sets, int msb, int lsb) noexcept
{
    if (sets.empty())
        return -1;
    for (size_t s = 0; s < sets.size(); ++s)
        if (sets[s].msb == msb && sets[s].lsb == lsb)
            return static_cast<int> (s);
    return 0;
}

std::array<int32_t, 50> patchValues (const patches::Patch& patch, bool lfoOn, uint8_t lfoRate)
{
    std::array<int32_t, 50> v {};
    v[0] = patch.alg;
    v[1] = patch.fb;
    for (size_t k = 0; k < 4; ++k)
    {
        const auto& op = patch.ops[k];
        const size_t base = 2 + 11 * k;
        // ar d1r d2r rr sl tl ks mul dt am ssg
        const int32_t fields[] { op.ar, op.d1r, op.d2r, op.rr, op.sl, op.tl, op.ks, op.mul, op.dt, op.am ? 1 : 0, op.ssg };
        std::copy (std::begin (fields), std::end (fields), v.begin() + static_cast<std::ptrdiff_t> (base));
    }
    v[46] = lfoOn ? 1 : 0;
    v[47] = lfoRate & 7;
    v[48] = patch.ams;
    v[49] = patch.pms;
    return v;
}

namespace
{
void addSets (const std::vector<patches::WopnBankSet>& from, std::vector<BankSet>& to, bool lfoOn, uint8_t lfoRate)
{
    const size_t count = std::min (from.size(), Bank::maxSetsPerKind);
    to.resize (count);
    for (size_t s = 0; s < count; ++s)
    {
        to[s].msb = from[s].msb;
        to[s].lsb = from[s].lsb;
        for (size_t i = 0; i < 128; ++i)
        {
            const auto& instrument = from[s].instruments[i];
            auto& sound = to[s].sounds[i];
            sound.blank = instrument.blank;
            sound.name = instrument.name;
            sound.noteOffset = static_cast<int16_t> (std::clamp<int> (instrument.noteOffset, -127, 127));
            sound.fixedNote = static_cast<uint8_t> (instrument.percussionNote & 127);
            sound.values = patchValues (patches::wopnPatch (instrument), lfoOn, lfoRate);
        }
    }
}
} // namespace

Bank bankFromWopn (const patches::WopnBank& wopn, std::string name)
{
    Bank bank;
    bank.name = std::move (name);
    bank.lfoOn = wopn.lfoOn;
    bank.lfoRate = static_cast<uint8_t> (wopn.lfoRate & 7);
    addSets (wopn.melodic, bank.melodic, bank.lfoOn, bank.lfoRate);
    addSets (wopn.percussion, bank.percussion, bank.lfoOn, bank.lfoRate);
    return bank;
}
} // namespace gm
