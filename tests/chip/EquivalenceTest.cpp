// FMChip against the plain reference model: random register traffic, sample for sample.
#include "FMChip.h"
#include "ReferenceChip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{

class Traffic
{
public:
    explicit Traffic(uint32_t seed) : engine_(seed) {}

    uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }

    // A register write weighted towards the ones that shape the sound, with the occasional
    // odd address or out-of-range argument.
    void next(int& port, int& address, int& value)
    {
        static constexpr int operatorBases[] = {0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90};
        static constexpr int channelBases[] = {0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4};
        port = static_cast<int>(below(2));
        value = static_cast<int>(below(256));
        switch (below(12))
        {
        case 0:
        case 1:
        case 2:
            port = 0;
            address = 0x28;
            break;
        case 3: port = 0; address = 0x22; break;
        case 4: port = 0; address = below(4) == 0 ? 0x27 : 0x2A + static_cast<int>(below(2)); break;
        case 5:
        case 6: address = channelBases[below(6)] + static_cast<int>(below(4)); break;
        case 7:
            // Frequency pairs, the way a player writes them.
            address = 0xA4 + static_cast<int>(below(3));
            break;
        case 8:
            address = static_cast<int>(below(256));
            value = static_cast<int>(static_cast<int64_t>(engine_()) - 0x80000000LL);  // any int
            break;
        default:
            address = operatorBases[below(7)] + static_cast<int>(below(16));
            // Keep levels and rates lively so envelopes keep moving.
            if (address >= 0x40 && address < 0x50)
                value &= 0x3F;
            break;
        }
    }

private:
    std::mt19937 engine_;
};

} // namespace

TEST(ChipEquivalence, MatchesReferenceUnderRandomRegisterTraffic)
{
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        FMChip chip;
        ReferenceChip reference;
        chip.reset(48000.0);
        reference.reset(48000.0);
        Traffic traffic(seed);
        for (int burst = 0; burst < 600; ++burst)
        {
            const uint32_t writes = traffic.below(6);
            for (uint32_t w = 0; w < writes; ++w)
            {
                int port = 0, address = 0, value = 0;
                traffic.next(port, address, value);
                chip.write(port, address, value);
                reference.write(port, address, value);
            }
            if (traffic.below(50) == 0)
            {
                const bool ladder = traffic.below(2) == 1;
                chip.setLadder(ladder);
                reference.setLadder(ladder);
            }
            // Mostly short bursts; now and then a long one so envelopes reach their late stages.
            const bool longBurst = traffic.below(10) == 0;
            const uint32_t clocks = longBurst ? traffic.below(6000) : traffic.below(60);
            for (uint32_t i = 0; i < clocks; ++i)
            {
                const FMSample a = chip.clock();
                const FMSample b = reference.clock();
                ASSERT_EQ(a.left, b.left) << "seed " << seed << " burst " << burst;
                ASSERT_EQ(a.right, b.right) << "seed " << seed << " burst " << burst;
                // Compared after every sample of short bursts, so a transient divergence cannot hide.
                if (!longBurst)
                {
                    ASSERT_EQ(chip.state(), reference.state()) << "seed " << seed << " burst " << burst;
                }
            }
            ASSERT_EQ(chip.state(), reference.state()) << "seed " << seed << " burst " << burst;
        }
    }
}

TEST(ChipEquivalence, RenderMatchesReference)
{
    for (double rate : {22050.0, 44100.0, 48000.0, 53267.0, 96000.0})
    {
        FMChip chip;
        ReferenceChip reference;
        chip.reset(rate);
        reference.reset(rate);
        Traffic traffic(99);
        std::vector<float> l1(300), r1(300), l2(300), r2(300);
        for (int burst = 0; burst < 60; ++burst)
        {
            for (int w = 0; w < 8; ++w)
            {
                int port = 0, address = 0, value = 0;
                traffic.next(port, address, value);
                chip.write(port, address, value);
                reference.write(port, address, value);
            }
            const int n = static_cast<int>(traffic.below(300));
            chip.render(l1.data(), r1.data(), n);
            reference.render(l2.data(), r2.data(), n);
            ASSERT_EQ(l1, l2) << rate;
            ASSERT_EQ(r1, r2) << rate;
        }
    }
}
