/*
 * Checks how parameter values become chip register writes. Each test moves parameters, runs a
 * patch pass through the access object, and then looks at the write count, the shadow of each
 * port's registers, the chip's own state or the processor's register snapshot. The fixture
 * prepares the processor first, so the tests start from a patch that has already been written.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
struct PatchFixture : ::testing::Test
{
    VezivurEZProcessor proc;
    ProcessorTestAccess access { proc };

    void SetUp() override { proc.prepareToPlay (48000.0, 512); }

    // Counts the writes made by the change itself as well as by the unforced pass that follows it.
    uint32_t writesAfter (std::function<void()> change)
    {
        const auto before = access.writeCount();
        change();
        access.writePatch (false);
        return access.writeCount() - before;
    }
    uint8_t snapshot (int address) const { return proc.registerSnapshot[(size_t) address].load(); }
};
} // namespace

// The 181 are 6 channels with 7 * 4 operator registers plus 0xb0 and 0xb4, so 6 * 30 = 180, and
// the one LFO register 0x22.
TEST_F (PatchFixture, ForcedPassWrites181RegistersAndAnUnchangedPassNone)
{
    EXPECT_EQ (writesAfter ([] {}), 0u);
    const auto before = access.writeCount();
    access.writePatch (true);
    EXPECT_EQ (access.writeCount() - before, 181u);

    // After prepare every patch register of both ports holds a shadow value.
    for (int port = 0; port < 2; ++port)
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_GE (access.shadow (port, 0xb0 + c), 0);
            EXPECT_GE (access.shadow (port, 0xb4 + c), 0);
            for (int reg = 0x30; reg <= 0x90; reg += 0x10)
                for (int offset : { 0, 4, 8, 12 })
                    EXPECT_GE (access.shadow (port, reg + offset + c), 0);
        }
    EXPECT_GE (access.shadow (0, 0x22), 0);
}

TEST_F (PatchFixture, OneOperatorLevelWritesSixRegisters)
{
    EXPECT_EQ (writesAfter ([&] { setPlain (proc, "op2_tl", 100); }), 6u);
    for (int port = 0; port < 2; ++port)
        for (int c = 0; c < 3; ++c)
        {
            // Operator 2 sits at offset +8, not +4, but the chip state lists it at index 1.
            EXPECT_EQ (access.shadow (port, 0x48 + c), 100);
            EXPECT_EQ (access.chip().channels[port * 3 + c].operators[1].tl, 100u);
        }
    EXPECT_EQ (snapshot (0x48), 100);
    EXPECT_EQ (snapshot (0x4a), 100);
}

TEST_F (PatchFixture, LadderGoesStraightToTheChip)
{
    // Settles the patch with the switch on, so that turning it off is the only change left to
    // count.
    setPlain (proc, "ladder", 1);
    access.writePatch (false);
    std::array<uint8_t, 256> before {};
    for (size_t i = 0; i < 256; ++i)
        before[i] = proc.registerSnapshot[i].load();
    EXPECT_EQ (writesAfter ([&] { setPlain (proc, "ladder", 0); }), 0u);
    EXPECT_EQ (access.chip().ladder, 0u);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ (proc.registerSnapshot[i].load(), before[i]);
}

TEST_F (PatchFixture, RegisterBytesFromParameterValues)
{
    // The cases run in turn on one processor, so earlier values stay set. Worked bytes: algorithm
    // 4 and feedback 4 give 4 * 8 + 4 = 0x24; SSG choice 4 gives the enable bit 8 plus shape 3,
    // 0x0b; with the LFO off its rate is left out and 0x22 is 0.
    const struct
    {
        std::vector<std::pair<const char*, float>> set;
        int address;
        int expected;
    } cases[] {
        { { { "lfoOn", 0 }, { "lfoFreq", 5 } }, 0x22, 0x00 },
        { { { "lfoOn", 1 }, { "lfoFreq", 3 } }, 0x22, 0x0b },
        { { { "alg", 4 }, { "fb", 4 } }, 0xb0, 0x24 },
        { { { "ams", 3 }, { "pms", 7 } }, 0xb4, 0xf7 },
        { { { "op1_dt", 7 }, { "op1_mul", 1 } }, 0x30, 0x71 },
        { { { "op3_ssg", 4 } }, 0x94, 0x0b },
        { { { "op2_ssg", 0 } }, 0x98, 0x00 },
        { { { "op4_ks", 2 }, { "op4_ar", 17 } }, 0x5c, 0x91 },
        { { { "op1_am", 1 }, { "op1_d1r", 5 } }, 0x60, 0x85 },
        { { { "op2_sl", 15 }, { "op2_rr", 3 } }, 0x88, 0xf3 },
        { { { "op3_d2r", 9 } }, 0x74, 0x09 },
    };
    for (const auto& c : cases)
    {
        for (const auto& [id, value] : c.set)
            setPlain (proc, id, value);
        access.writePatch (false);
        EXPECT_EQ (snapshot (c.address), c.expected) << std::hex << c.address;
        if (c.address >= 0x30) // channels 4-6 get the same patch on port 1
        {
            EXPECT_EQ (access.shadow (1, c.address), c.expected) << std::hex << c.address;
        }
    }
}

// The snapshot shows the patch only; notes must not disturb it.
TEST_F (PatchFixture, KeyAndFrequencyWritesStayOutOfTheSnapshot)
{
    access.noteOn (60);
    access.noteOn (72);
    EXPECT_EQ (snapshot (0x28), 0);
    for (int a = 0xa0; a <= 0xae; ++a)
        EXPECT_EQ (snapshot (a), 0) << std::hex << a;
}
