#pragma once

#include "FMChip.h"
#include "FMChipState.h"

// The chip written the plain way, straight from the rules: every stage recomputed for every
// operator in every sample, nothing cached, operators from the quarter-wave tables and the
// algorithms from a connection table. FMChip's optimised clock() must match it bit for bit.
class ReferenceChip
{
public:
    void reset(double hostRate);
    void write(int port, int address, int value);
    void setLadder(bool on);
    FMSample clock();
    void render(float* left, float* right, int count);
    const FMChipState& state() const { return s_; }

private:
    void writeKeys(uint32_t value);
    FMChipState s_;
};
