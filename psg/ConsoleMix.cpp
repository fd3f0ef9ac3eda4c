#include "ConsoleMix.h"

namespace psg
{
void addPsgToMix(const float* psg, float* left, float* right, int count)
{
    if (right == nullptr)
    {
        for (int i = 0; i < count; ++i)
            left[i] += psg[i] * psgMixGain;
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const float v = psg[i] * psgMixGain;
        left[i] += v;
        right[i] += v;
    }
}
} // namespace psg
