// The console alone: multi mode's parts, the drums on the DAC and channel 3's operators, with a
// recorder in place of the processor.
#include "Console.h"
#include "ChipPitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <vector>

using namespace performance;

namespace
{
struct Write
{
    int64_t sample;
    int port, address, value;
};

struct Recorder final : ConsoleOutput
{
    int64_t now = 0;
    std::vector<Write> writes;
    std::vector<std::pair<int, int>> programs;   // (part, program)
    std::vector<std::pair<int, SoundEdit>> edits;
    std::vector<int> velocityChannels;
    std::vector<std::pair<bool, bool>> switches;

    void writeRegister (int port, int address, int value) noexcept override { writes.push_back ({ now, port, address, value }); }
    void velocityChanged (int channel) noexcept override { velocityChannels.push_back (channel); }
    void editSound (int part, const SoundEdit& edit) noexcept override { edits.emplace_back (part, edit); }
    void stereoChanged (int, Stereo) noexcept override {}
    float bendRange (int) const noexcept override { return 2.0f; }
    void programChange (int part, int program) noexcept override { programs.emplace_back (part, program); }
    void switched (bool drums, bool ch3) noexcept override { switches.emplace_back (drums, ch3); }

    std::vector<Write> at (int port, int address) const
    {
        std::vector<Write> found;
        for (const auto& w : writes)
            if (w.port == port && w.address == address)
                found.push_back (w);
        return found;
    }
};

struct Fixture
{
    Recorder out;
    Console console { out };

    explicit Fixture (Settings settings, std::array<PartSettings, Console::numParts> parts = {})
    {
        console.prepare (48000.0);
        console.setSettings (settings, parts);
        out.writes.clear();
        out.velocityChannels.clear();
    }

    void midi (std::initializer_list<uint8_t> bytes) { console.handleMidi (bytes.begin(), static_cast<int> (bytes.size())); }

    // Time passing as the processor's render loop cuts it.
    void run (int samples)
    {
        for (int done = 0; done < samples;)
        {
            const int n = std::min (samples - done, console.samplesUntilUpdate());
            done += n;
            out.now += n;
            console.advance (n);
        }
    }
};

Settings multiMode (bool drums = false, bool ch3 = false)
{
    Settings s;
    s.mode = Mode::multi;
    s.drums = drums;
    s.ch3Special = ch3;
    return s;
}

constexpr int channelCode (int channel) { return channel < 3 ? channel : channel + 1; }
} // namespace

TEST (ConsoleMulti, EachMidiChannelKeysItsOwnFmChannelOnly)
{
    for (int channel = 0; channel < 6; ++channel)
    {
        Fixture f (multiMode());
        f.midi ({ static_cast<uint8_t> (0x90 | channel), 60, 100 });
        const auto keys = f.out.at (0, 0x28);
        ASSERT_EQ (keys.size(), 2u) << "MIDI channel " << channel + 1;
        EXPECT_EQ (keys[0].value, channelCode (channel));
        EXPECT_EQ (keys[1].value, 0xf0 | channelCode (channel));
        // The frequency goes to the channel's own register on its own port.
        EXPECT_EQ (f.out.at (channel < 3 ? 0 : 1, 0xa0 + channel % 3).size(), 1u);
        EXPECT_EQ (f.console.soundingChannels(), 1u << channel);
    }

    // Channels beyond the parts are not listened to.
    Fixture f (multiMode());
    for (const uint8_t status : { uint8_t { 0x96 }, uint8_t { 0x99 }, uint8_t { 0x9f } })
        f.midi ({ status, 60, 100 });
    EXPECT_TRUE (f.out.writes.empty());
}

TEST (ConsoleMulti, ProgramChangesGoToTheirPartAndPolyKeepsOneSound)
{
    Fixture multi (multiMode());
    for (uint8_t channel = 0; channel < 8; ++channel)
        multi.midi ({ static_cast<uint8_t> (0xc0 | channel), static_cast<uint8_t> (10 + channel) });
    const std::vector<std::pair<int, int>> parts { { 0, 10 }, { 1, 11 }, { 2, 12 }, { 3, 13 }, { 4, 14 }, { 5, 15 } };
    EXPECT_EQ (multi.out.programs, parts);

    Fixture poly ({});
    poly.midi ({ 0xc4, 7 });
    EXPECT_EQ (poly.out.programs, (std::vector<std::pair<int, int>> { { -1, 7 } }));
}

TEST (ConsoleMulti, MuteAndSoloSilenceThroughTheAttenuation)
{
    std::array<PartSettings, Console::numParts> parts {};
    Fixture f (multiMode(), parts);
    parts[1].muted = true;
    f.console.setSettings (multiMode(), parts);
    EXPECT_EQ (f.console.attenuation (1), 127);
    EXPECT_EQ (f.out.velocityChannels, std::vector<int> { 1 });

    parts[1].muted = false;
    parts[4].soloed = true;
    f.console.setSettings (multiMode(), parts);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ (f.console.attenuation (c), c == 4 ? 0 : 127) << c;
}

TEST (ConsoleDrums, AHitTurnsTheDacOnAndWritesItsSampleAtTheKitRate)
{
    Fixture f (multiMode (true));
    f.run (100);
    f.midi ({ 0x99, 36, 100 });
    f.run (48000);

    const auto on = f.out.at (0, 0x2b);
    ASSERT_FALSE (on.empty());
    EXPECT_EQ (on.front().value, 0x80);
    EXPECT_EQ (on.front().sample, 100);

    const auto kick = builtInSample (padOfNote (36));
    const auto bytes = f.out.at (0, 0x2a);
    ASSERT_EQ (bytes.size(), static_cast<size_t> (kick.size) + 1); // and the closing 0x80
    for (int32_t k = 0; k < kick.size; ++k)
    {
        // Byte k at ceil (k * 48000 / kitRate) samples after the hit.
        const auto due = static_cast<int64_t> (std::ceil (static_cast<double> (k) * 48000.0 / kitRate - 1e-9));
        ASSERT_EQ (bytes[(size_t) k].value, kick.data[k]) << k;
        ASSERT_EQ (bytes[(size_t) k].sample, 100 + due) << k;
    }
    EXPECT_EQ (bytes.back().value, 0x80);
}

TEST (ConsoleDrums, ANewHitCutsTheLastAndChannelSixComesBackAsFm)
{
    Fixture f (multiMode (true));
    f.midi ({ 0x99, 36, 100 });
    f.run (200);
    const auto before = f.out.at (0, 0x2a).size();
    // MIDI channel 6 plays the kit too while the drums are on; the snare starts from its byte 0.
    f.midi ({ 0x95, 38, 100 });
    const auto snare = builtInSample (padOfNote (38));
    EXPECT_EQ (f.out.at (0, 0x2a)[before].value, snare.data[0]);
    EXPECT_EQ (f.out.at (0, 0x2a)[before].sample, 200);
    EXPECT_EQ (f.out.at (1, 0xa2).size(), 0u); // no FM note on channel 6

    // Off: the DAC goes off, and MIDI 6 plays FM channel 6 again.
    f.console.setSettings (multiMode (false), {});
    EXPECT_EQ (f.out.at (0, 0x2b).back().value, 0x00);
    f.midi ({ 0x95, 60, 100 });
    EXPECT_EQ (f.out.at (0, 0x28).back().value, 0xf0 | channelCode (5));
}

TEST (ConsoleDrums, PolyModeKeepsItsVoicesOffChannelSix)
{
    Settings s;
    s.drums = true;
    Fixture f (s);
    for (uint8_t note = 60; note < 72; ++note)
        f.midi ({ 0x90, note, 100 });
    for (const auto& w : f.out.at (0, 0x28))
        EXPECT_NE (w.value & 7, channelCode (5));
    f.midi ({ 0x99, 42, 100 });
    EXPECT_FALSE (f.out.at (0, 0x2a).empty());
}

TEST (ConsoleChannel3, EachOperatorTakesItsOwnNoteAndKey)
{
    Fixture f (multiMode (false, false));
    f.console.setSettings (multiMode (false, true), {});
    ASSERT_FALSE (f.out.at (0, 0x27).empty());
    EXPECT_EQ (f.out.at (0, 0x27).back().value, 0x40);

    struct Case
    {
        uint8_t status;
        int note, low, high, keyBit;
    };
    // MIDI 11-13: operators 1-3 at $A9/$AD, $AA/$AE, $A8/$AC; MIDI 3: operator 4 on the channel's own.
    const Case cases[] { { 0x9a, 62, 0xa9, 0xad, 0x10 }, { 0x9b, 65, 0xaa, 0xae, 0x20 },
                         { 0x9c, 69, 0xa8, 0xac, 0x40 }, { 0x92, 50, 0xa2, 0xa6, 0x80 } };
    int keys = 0;
    for (const auto& c : cases)
    {
        f.midi ({ c.status, static_cast<uint8_t> (c.note), 100 });
        keys |= c.keyBit;
        const auto pitch = chipPitch (static_cast<float> (c.note - 69));
        ASSERT_FALSE (f.out.at (0, c.low).empty());
        EXPECT_EQ (f.out.at (0, c.low).back().value, pitch.fnum % 256) << c.note;
        EXPECT_EQ (f.out.at (0, c.high).back().value, pitch.block * 8 + pitch.fnum / 256) << c.note;
        EXPECT_EQ (f.out.at (0, 0x28).back().value, keys | 2);
    }
    // A release keys off its own operator only.
    f.midi ({ 0x8b, 65, 0 });
    EXPECT_EQ (f.out.at (0, 0x28).back().value, (keys & ~0x20) | 2);

    f.console.setSettings (multiMode (false, false), {});
    EXPECT_EQ (f.out.at (0, 0x27).back().value, 0x00);
    EXPECT_EQ (f.out.at (0, 0x28).back().value, 2);
}

TEST (ConsoleSwitches, Controllers78And80SwitchOnlyWithTheCommunityMap)
{
    auto settings = multiMode();
    Fixture off (settings);
    off.midi ({ 0xb5, 78, 127 });
    EXPECT_TRUE (off.out.switches.empty());

    settings.ccMap = CcMap::community;
    Fixture on (settings);
    on.midi ({ 0xb5, 78, 127 });
    on.midi ({ 0xb2, 80, 127 });
    on.midi ({ 0xb0, 80, 127 }); // channel 1 is not channel 3's
    EXPECT_EQ (on.out.switches, (std::vector<std::pair<bool, bool>> { { true, false }, { false, true } }));
}
