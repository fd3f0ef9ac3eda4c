// Register interface: reset state, address decoding, masking, latches and key edges.
#include "ChipTestUtil.h"
#include "FMChip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace chiptest;

namespace
{

FMChip freshChip(double rate = 48000.0)
{
    FMChip chip;
    chip.reset(rate);
    return chip;
}

} // namespace

TEST(ChipReset, SetsPowerOnDefaults)
{
    FMChip chip = freshChip(44100.0);
    const FMChipState& s = chip.state();
    EXPECT_EQ(s.hostRate, 44100.0);
    EXPECT_EQ(s.egCounter, 1u);
    EXPECT_EQ(s.egDivider, 0u);
    EXPECT_EQ(s.dacData, 128u);
    EXPECT_EQ(s.dacOn, 0u);
    EXPECT_EQ(s.ladder, 1u);
    EXPECT_EQ(s.lfoEnabled, 0u);
    EXPECT_EQ(s.lfoStep, 0u);
    EXPECT_EQ(s.renderPhase, 0.0);
    for (const FMChannel& ch : s.channels)
    {
        EXPECT_EQ(ch.left, 1u);
        EXPECT_EQ(ch.right, 1u);
        EXPECT_EQ(ch.algorithm, 0u);
        for (const FMOperator& o : ch.operators)
        {
            EXPECT_EQ(o.level, 1023);
            EXPECT_EQ(o.egState, EnvelopeState::Release);
            EXPECT_EQ(o.keyOn, 0u);
            EXPECT_EQ(o.phase, 0u);
        }
    }
}

TEST(ChipReset, NonPositiveRateMeans48000)
{
    for (double rate : {0.0, -1.0, -96000.0})
        EXPECT_EQ(freshChip(rate).state().hostRate, 48000.0) << rate;
}

TEST(ChipReset, ClearsEverythingWritten)
{
    FMChip chip = freshChip();
    for (int a = 0x22; a < 0xB8; ++a)
    {
        chip.write(0, a, 0xFF);
        chip.write(1, a, 0x5A);
    }
    keyOn(chip, 0);
    chip.setLadder(false);
    float l[64], r[64];
    chip.render(l, r, 64);
    chip.reset(48000.0);
    EXPECT_EQ(chip.state(), freshChip().state());
}

// One operator register field: where it lives and what a write of 'value' leaves there.
struct FieldCase
{
    int port;
    int address;
    int value;
    int channel;
    int slot;
    std::function<uint32_t(const FMOperator&)> field;
    uint32_t expected;
};

TEST(ChipRegisters, OperatorFieldsDecodeToChannelAndSlot)
{
    const std::vector<FieldCase> cases = {
        {0, 0x30, 0x7F, 0, 0, [](const FMOperator& o) { return o.dt; }, 7},
        {0, 0x30, 0x7F, 0, 0, [](const FMOperator& o) { return o.mul; }, 15},
        {0, 0x34, 0x25, 0, 2, [](const FMOperator& o) { return o.dt * 16 + o.mul; }, 0x25},
        {0, 0x38, 0x25, 0, 1, [](const FMOperator& o) { return o.dt * 16 + o.mul; }, 0x25},
        {0, 0x3C, 0x25, 0, 3, [](const FMOperator& o) { return o.dt * 16 + o.mul; }, 0x25},
        {0, 0x31, 0xFF, 1, 0, [](const FMOperator& o) { return o.dt * 16 + o.mul; }, 0x7F},
        {1, 0x36, 0x15, 5, 2, [](const FMOperator& o) { return o.dt * 16 + o.mul; }, 0x15},
        {0, 0x42, 0xFF, 2, 0, [](const FMOperator& o) { return o.tl; }, 127},
        {1, 0x4D, 0x23, 4, 3, [](const FMOperator& o) { return o.tl; }, 0x23},
        {0, 0x50, 0xDF, 0, 0, [](const FMOperator& o) { return o.ks; }, 3},
        {0, 0x50, 0xDF, 0, 0, [](const FMOperator& o) { return o.ar; }, 31},
        {1, 0x58, 0x65, 3, 1, [](const FMOperator& o) { return o.ks * 32 + o.ar; }, 0x25},
        {0, 0x61, 0x9F, 1, 0, [](const FMOperator& o) { return o.amOn; }, 1},
        {0, 0x61, 0x9F, 1, 0, [](const FMOperator& o) { return o.d1r; }, 31},
        {0, 0x61, 0x60, 1, 0, [](const FMOperator& o) { return o.amOn * 32 + o.d1r; }, 0},
        {1, 0x72, 0xEE, 5, 0, [](const FMOperator& o) { return o.d2r; }, 14},
        {0, 0x80, 0xA7, 0, 0, [](const FMOperator& o) { return o.sl * 16 + o.rr; }, 0xA7},
        {0, 0x9C, 0xFB, 0, 3, [](const FMOperator& o) { return o.ssg; }, 0xB},
    };
    for (const FieldCase& c : cases)
    {
        FMChip chip = freshChip();
        chip.write(c.port, c.address, c.value);
        EXPECT_EQ(c.field(op(chip, c.channel, c.slot)), c.expected)
            << "port " << c.port << " $" << std::hex << c.address << " = $" << c.value;
    }
}

TEST(ChipRegisters, ChannelFieldsDecode)
{
    FMChip chip = freshChip();
    chip.write(0, 0xB1, 0xFF);
    EXPECT_EQ(channel(chip, 1).algorithm, 7u);
    EXPECT_EQ(channel(chip, 1).feedback, 7u);
    chip.write(1, 0xB2, 0x1D);
    EXPECT_EQ(channel(chip, 5).algorithm, 5u);
    EXPECT_EQ(channel(chip, 5).feedback, 3u);

    chip.write(1, 0xB4, 0x80 | 0x20 | 0x06);
    const FMChannel& ch4 = channel(chip, 3);
    EXPECT_EQ(ch4.left, 1u);
    EXPECT_EQ(ch4.right, 0u);
    EXPECT_EQ(ch4.ams, 2u);
    EXPECT_EQ(ch4.pms, 6u);
    chip.write(0, 0xB6, 0x4F);  // bit 3 is not PMS
    EXPECT_EQ(channel(chip, 2).left, 0u);
    EXPECT_EQ(channel(chip, 2).right, 1u);
    EXPECT_EQ(channel(chip, 2).pms, 7u);
}

TEST(ChipRegisters, GlobalRegistersDecode)
{
    FMChip chip = freshChip();
    chip.write(0, 0x22, 0x0D);
    EXPECT_EQ(chip.state().lfoEnabled, 1u);
    EXPECT_EQ(chip.state().lfoRate, 5u);
    chip.write(0, 0x27, 0x7F);
    EXPECT_EQ(chip.state().ch3Mode, 1u);
    chip.write(0, 0x27, 0x80);
    EXPECT_EQ(chip.state().ch3Mode, 2u);
    chip.write(0, 0x2A, 0x3C);
    EXPECT_EQ(chip.state().dacData, 0x3Cu);
    chip.write(0, 0x2B, 0x7F);
    EXPECT_EQ(chip.state().dacOn, 0u);
    chip.write(0, 0x2B, 0x80);
    EXPECT_EQ(chip.state().dacOn, 1u);
    chip.setLadder(false);
    EXPECT_EQ(chip.state().ladder, 0u);
    chip.setLadder(true);
    EXPECT_EQ(chip.state().ladder, 1u);
}

TEST(ChipRegisters, ArgumentsAreReducedToTheirLowBits)
{
    struct Case
    {
        int port, address, value;
        int expectedChannel;
        uint32_t expectedTl;
    };
    const Case cases[] = {
        {0, 0x40, 0x100 + 0x12, 0, 0x12},
        {0, 0x40, -1, 0, 0x7F},                 // 0xFF masked to 7 bits
        {0, 0x40, -256 + 0x34, 0, 0x34},
        {0, 0x40 - 256, 0x21, 0, 0x21},          // negative address keeps its low byte
        {0, 0x40 + 0x300, 0x22, 0, 0x22},
        {2, 0x40, 0x23, 0, 0x23},                // port 2 is port 0
        {3, 0x40, 0x24, 3, 0x24},                // port 3 is port 1
        {-1, 0x40, 0x25, 3, 0x25},               // ...and so is -1
        {-2, 0x41, 0x26, 1, 0x26},
    };
    for (const Case& c : cases)
    {
        FMChip chip = freshChip();
        chip.write(c.port, c.address, c.value);
        EXPECT_EQ(op(chip, c.expectedChannel, 0).tl, c.expectedTl)
            << c.port << " " << c.address << " " << c.value;
    }
}

TEST(ChipRegisters, UnlistedAddressesChangeNothing)
{
    const FMChipState reference = freshChip().state();
    std::vector<std::pair<int, int>> writes;
    for (int a = 0; a < 0x30; ++a)
    {
        writes.push_back({1, a});  // port 1 has no global registers
        if (a != 0x22 && a != 0x27 && a != 0x28 && a != 0x2A && a != 0x2B)
            writes.push_back({0, a});
    }
    for (int a = 0x30; a <= 0xB6; a += 4)
    {
        writes.push_back({0, a | 3});  // channel number 3 of a port does not exist
        writes.push_back({1, a | 3});
    }
    for (int a = 0xA8; a <= 0xAE; ++a)
        writes.push_back({1, a});  // channel 3 extras exist on port 0 only
    for (int a = 0xB7; a <= 0xFF; ++a)
    {
        writes.push_back({0, a});
        writes.push_back({1, a});
    }
    for (const auto& [port, address] : writes)
    {
        for (int value : {0xFF, 0x00, 0x5A})
        {
            FMChip chip = freshChip();
            chip.write(port, address, value);
            EXPECT_EQ(chip.state(), reference)
                << "port " << port << " $" << std::hex << address << " = $" << value;
        }
    }
}

TEST(ChipRegisters, FrequencyUsesThePortLatch)
{
    FMChip chip = freshChip();
    chip.write(0, 0xA0, 0x44);  // no latch written yet: latch 0
    EXPECT_EQ(channel(chip, 0).fnum, 0x44u);
    EXPECT_EQ(channel(chip, 0).block, 0u);

    chip.write(0, 0xA4, 0x24);  // a latch write alone changes no pitch
    EXPECT_EQ(channel(chip, 0).fnum, 0x44u);
    EXPECT_EQ(chip.state().fnumLatch[0], 0x24u);
    chip.write(0, 0xA0, 0x3B);
    EXPECT_EQ(channel(chip, 0).fnum, 1083u);
    EXPECT_EQ(channel(chip, 0).block, 4u);
    EXPECT_EQ(channel(chip, 0).keyCode, 4u * 4 + 2 + 0);

    // The latch is per port and shared by that port's channels, whichever channel it was meant for.
    chip.write(0, 0xA6, 0x3F);
    chip.write(0, 0xA1, 0xFF);
    EXPECT_EQ(channel(chip, 1).fnum, 2047u);
    EXPECT_EQ(channel(chip, 1).block, 7u);
    EXPECT_EQ(channel(chip, 1).keyCode, 31u);
    chip.write(1, 0xA2, 0x10);  // port 1's latch is still 0
    EXPECT_EQ(channel(chip, 5).fnum, 0x10u);
    EXPECT_EQ(channel(chip, 5).block, 0u);
    chip.write(1, 0xA4, 0xC9);  // bits 7-6 of the latch are unused
    chip.write(1, 0xA2, 0x10);
    EXPECT_EQ(channel(chip, 5).fnum, 0x110u);
    EXPECT_EQ(channel(chip, 5).block, 1u);
}

TEST(ChipRegisters, ChannelThreeExtraFrequencies)
{
    FMChip chip = freshChip();
    chip.write(0, 0xAD, 0x1B);  // block 3, high bits 3
    chip.write(0, 0xA9, 0x21);
    chip.write(0, 0xAC, 0x0A);
    chip.write(0, 0xA8, 0x01);
    chip.write(0, 0xAA, 0x02);  // latch is shared by all three
    const FMChipState& s = chip.state();
    EXPECT_EQ(s.ch3Fnum[1], 0x321u);
    EXPECT_EQ(s.ch3Block[1], 3u);
    EXPECT_EQ(s.ch3Fnum[0], 0x201u);
    EXPECT_EQ(s.ch3Block[0], 1u);
    EXPECT_EQ(s.ch3Fnum[2], 0x202u);
    EXPECT_EQ(s.ch3Latch, 0x0Au);
    EXPECT_EQ(channel(chip, 2).fnum, 0u);  // the channel's own frequency is untouched
    EXPECT_EQ(s.fnumLatch[0], 0u);
}

TEST(ChipKeys, ChannelCodeSelectsChannelAndBitsSelectOperators)
{
    struct Case
    {
        int value;
        int channel;  // -1: nothing keyed
        uint32_t keys; // operator 1..4 in bits 0..3
    };
    const Case cases[] = {
        {0xF0, 0, 0xF}, {0xF1, 1, 0xF}, {0xF2, 2, 0xF}, {0xF3, -1, 0},
        {0xF4, 3, 0xF}, {0xF5, 4, 0xF}, {0xF6, 5, 0xF}, {0xF7, -1, 0},
        {0x10, 0, 0x1}, {0x20, 0, 0x2}, {0x40, 0, 0x4}, {0x80, 0, 0x8},
        {0x5C, 3, 0x5}, {0xA8 | 0x06, 5, 0xA}, {0x08 | 0xF0, 0, 0xF},  // bit 3 is ignored
    };
    for (const Case& c : cases)
    {
        FMChip chip = freshChip();
        chip.write(0, 0x28, c.value);
        for (int ch = 0; ch < 6; ++ch)
            for (int slot = 0; slot < 4; ++slot)
            {
                const uint32_t want = ch == c.channel ? (c.keys >> slot) & 1u : 0u;
                EXPECT_EQ(op(chip, ch, slot).keyOn, want)
                    << "$28 = $" << std::hex << c.value << " ch " << ch << " slot " << slot;
                EXPECT_EQ(op(chip, ch, slot).egState,
                          want != 0 ? EnvelopeState::Attack : EnvelopeState::Release);
            }
    }
}

TEST(ChipKeys, PortOneGlobalWritesAreIgnored)
{
    FMChip chip = freshChip();
    chip.write(1, 0x28, 0xF0);
    chip.write(1, 0x22, 0x0F);
    chip.write(1, 0x27, 0xC0);
    EXPECT_EQ(chip.state(), freshChip().state());
}

TEST(ChipKeys, KeyOnEdgeRestartsPhaseButNotLevel)
{
    FMChip chip = freshChip();
    setFrequency(chip, 0, 4, 1083);
    writeOp(chip, 0, 0, 0x30, 0x01);
    writeOp(chip, 0, 0, 0x50, 0x0C);  // slow attack
    keyOn(chip, 0, 0x1);
    clockN(chip, 300);
    const FMOperator before = op(chip, 0, 0);
    ASSERT_NE(before.phase, 0u);
    ASSERT_LT(before.level, 1023);

    // A repeated key-on is not an edge.
    keyOn(chip, 0, 0x1);
    EXPECT_EQ(op(chip, 0, 0), before);

    keyOff(chip, 0);
    EXPECT_EQ(op(chip, 0, 0).egState, EnvelopeState::Release);
    EXPECT_EQ(op(chip, 0, 0).level, before.level);
    writeOp(chip, 0, 0, 0x80, 0x0F);
    clockN(chip, 30);
    const int32_t released = op(chip, 0, 0).level;
    ASSERT_GT(released, before.level);

    keyOn(chip, 0, 0x1);
    EXPECT_EQ(op(chip, 0, 0).phase, 0u);
    EXPECT_EQ(op(chip, 0, 0).egState, EnvelopeState::Attack);
    EXPECT_EQ(op(chip, 0, 0).level, released);  // attack starts where the release got to
}

TEST(ChipKeys, SsgInversionAtKeyOnAndKeyOff)
{
    FMChip chip = freshChip();
    writeOp(chip, 0, 0, 0x90, 0x0C);  // enabled with attack bit: starts inverted
    writeOp(chip, 0, 1, 0x90, 0x04);  // attack bit without enable: no inversion
    writeOp(chip, 0, 0, 0x50, 0x1F);
    keyOn(chip, 0, 0x3);
    EXPECT_EQ(op(chip, 0, 0).ssgInverted, 1u);
    EXPECT_EQ(op(chip, 0, 1).ssgInverted, 0u);

    clockN(chip, 3);  // AR 31: level 0 at the first envelope step
    ASSERT_EQ(op(chip, 0, 0).level, 0);
    keyOff(chip, 0);
    // Inverted level 0 is heard as 512: the release continues from there.
    EXPECT_EQ(op(chip, 0, 0).level, 512);
    EXPECT_EQ(op(chip, 0, 0).ssgInverted, 0u);
    EXPECT_EQ(op(chip, 0, 0).egState, EnvelopeState::Release);
}

TEST(ChipKeys, SsgWriteClearsHoldMarker)
{
    FMChip chip = freshChip();
    writeOp(chip, 0, 0, 0x90, 0x0B);
    writeOp(chip, 0, 0, 0x50, 0x1F);
    writeOp(chip, 0, 0, 0x60, 0x1F);
    writeOp(chip, 0, 0, 0x70, 0x1F);  // SL 0: the decay goes straight to the second rate
    keyOn(chip, 0, 0x1);
    clockN(chip, 600);
    ASSERT_EQ(op(chip, 0, 0).ssgHoldDone, 1u);
    writeOp(chip, 0, 0, 0x90, 0x0B);
    EXPECT_EQ(op(chip, 0, 0).ssgHoldDone, 0u);
}

TEST(ChipLfo, DisablingReturnsToStartButKeepsCounter)
{
    FMChip chip = freshChip();
    chip.write(0, 0x22, 0x08);  // rate 0: a step every 108 samples
    clockN(chip, 108 * 5 + 40);
    EXPECT_EQ(chip.state().lfoStep, 5u);
    EXPECT_EQ(chip.state().lfoCounter, 40u);

    chip.write(0, 0x22, 0x00);
    EXPECT_EQ(chip.state().lfoStep, 0u);
    EXPECT_EQ(chip.state().lfoCounter, 40u);
    clockN(chip, 500);  // a stopped LFO does not count
    EXPECT_EQ(chip.state().lfoCounter, 40u);

    chip.write(0, 0x22, 0x08);
    clockN(chip, 67);
    EXPECT_EQ(chip.state().lfoStep, 0u);
    chip.clock();
    EXPECT_EQ(chip.state().lfoStep, 1u);
    EXPECT_EQ(chip.state().lfoCounter, 0u);

    // A write with bit 3 set keeps the position.
    chip.write(0, 0x22, 0x0F);
    EXPECT_EQ(chip.state().lfoStep, 1u);
}

TEST(ChipEnvelopeClock, CounterSkipsZero)
{
    FMChip chip = freshChip();
    clockN(chip, 2);
    EXPECT_EQ(chip.state().egCounter, 1u);
    chip.clock();
    EXPECT_EQ(chip.state().egCounter, 2u);
    EXPECT_EQ(chip.state().egDivider, 0u);
    clockN(chip, (4095 - 2) * 3);
    EXPECT_EQ(chip.state().egCounter, 4095u);
    clockN(chip, 3);
    EXPECT_EQ(chip.state().egCounter, 1u);
}
