// The plug-in running in an LV2 host: notes as MIDI atom events, parameter changes as patch:Set
// messages, state through the state interface, factory presets loaded through lilv.
#include "Lv2Host.h"
#include "VezivurEZProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace lv2test;

namespace
{
constexpr uint32_t block = 512;

// Plays blocks of silence or of queued events, collecting both channels.
struct Take
{
    std::vector<float> left, right;

    void add (Instance& instance, uint32_t frames = block)
    {
        instance.run (frames);
        left.insert (left.end(), instance.left.begin(), instance.left.end());
        right.insert (right.end(), instance.right.begin(), instance.right.end());
    }

    double rms (size_t from, size_t to) const
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double) left[i] * left[i] + (double) right[i] * right[i];
        return std::sqrt (sum / (2.0 * (double) (to - from)));
    }
};

LilvState* presetState (int program)
{
    auto& w = world();
    const auto* preset = w.node (std::string (pluginUri) + ":preset" + std::to_string (program + 1));
    lilv_world_load_resource (w.world, preset);
    return lilv_state_new_from_world (w.world, &w.urids.mapData, preset);
}

std::string idOf (juce::AudioProcessorParameter& p)
{
    auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&p);
    return withId != nullptr ? withId->paramID.toStdString() : std::string();
}

// The text inside the processor's saved block, which JUCE's wrapper stores as base64.
std::string savedXml (const std::string& base64)
{
    juce::MemoryBlock saved;
    if (! saved.fromBase64Encoding (juce::String (base64.c_str())) || saved.getSize() <= 8)
        return {};
    return std::string (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 8);
}

const std::string stateKey = std::string (pluginUri) + ":StateString";
} // namespace

class Lv2Playback : public ::testing::TestWithParam<double>
{
};

TEST_P (Lv2Playback, NotesSoundAndPatchMessagesChangeTheSound)
{
    const double rate = GetParam();
    Instance plain (rate, block), quieter (rate, block);
    ASSERT_TRUE (plain.ok() && quieter.ok());

    // Two instances play the same chord; one is turned down by a patch:Set of its Output level.
    Take a, b;
    const int blocks = (int) (rate * 0.6 / block);
    for (int n = 0; n < blocks; ++n)
    {
        for (auto* instance : { &plain, &quieter })
        {
            if (n == 0)
            {
                instance->midi (10, 0x90, 60, 100);
                instance->midi (10, 0x90, 67, 90);
            }
            if (n == blocks / 2)
                instance->midi (0, 0x80, 67, 0);
        }
        if (n == blocks / 4)
            quieter.setParameter (100, "gain", -24.0f);
        a.add (plain);
        b.add (quieter);
    }

    for (const auto* take : { &a, &b })
        for (size_t i = 0; i < take->left.size(); ++i)
            ASSERT_TRUE (std::isfinite (take->left[i]) && std::abs (take->left[i]) < 4.0f
                         && std::isfinite (take->right[i]) && std::abs (take->right[i]) < 4.0f)
                << "sample " << i;
    EXPECT_LT (a.rms (0, 10), 1.0e-6);
    // Until the change both play alike; 50 ms after it the level has glided from +9 dB to -24 dB.
    const size_t early = (size_t) block, change = (size_t) (blocks / 4) * block;
    const size_t late = change + (size_t) (rate * 0.05), end = a.left.size();
    EXPECT_GT (a.rms (early, change), 0.01);
    EXPECT_GT (a.rms (late, end), 0.001);
    EXPECT_NEAR (b.rms (early, change) / a.rms (early, change), 1.0, 1.0e-6);
    EXPECT_NEAR (b.rms (late, end) / a.rms (late, end), std::pow (10.0, -33.0 / 20.0), 0.002);
}

INSTANTIATE_TEST_SUITE_P (Rates, Lv2Playback, ::testing::Values (44100.0, 48000.0, 96000.0));

TEST (Lv2State, RestoresIntoANewInstanceWithTheSameParametersAndProgram)
{
    Instance first (48000.0, block);
    ASSERT_TRUE (first.ok());
    LilvState* preset = presetState (7);
    ASSERT_NE (preset, nullptr);
    first.restore (preset);
    lilv_state_free (preset);
    // Changes a new instance (on the first program) would not have, so it must report them.
    VezivurEZProcessor fresh;
    const auto freshValue = [&] (const char* id)
    {
        auto* p = fresh.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    };
    const std::pair<const char*, float> changes[] { { "alg", freshValue ("alg") == 2.0f ? 5.0f : 2.0f },
                                                    { "op1_tl", freshValue ("op1_tl") == 50.0f ? 51.0f : 50.0f },
                                                    { "op3_ssg", freshValue ("op3_ssg") == 1.0f ? 2.0f : 1.0f } };
    for (const auto& [id, value] : changes)
        first.setParameter (0, id, value);
    first.run (block);

    const auto saved = first.storedState();
    ASSERT_EQ (saved.count (stateKey), 1u);
    const auto xml = savedXml (saved.at (stateKey));
    EXPECT_NE (xml.find ("program=\"7\""), std::string::npos) << xml.substr (0, 200);

    LilvState* state = first.saveState();
    ASSERT_NE (state, nullptr);

    Instance second (44100.0, block);
    ASSERT_TRUE (second.ok());
    EXPECT_NE (second.storedState(), saved);
    second.restore (state);
    lilv_state_free (state);
    EXPECT_EQ (second.storedState(), saved);

    // The host's controls follow the restored values.
    second.run (block);
    for (const auto& [id, value] : changes)
    {
        ASSERT_EQ (second.reported.count (id), 1u) << id;
        EXPECT_EQ (second.reported[id], value) << id;
    }
}

TEST (Lv2State, EveryFactoryPresetSetsTheControlsToItsProgram)
{
    auto& w = world();
    ASSERT_NE (w.plugin, nullptr);
    Instance instance (48000.0, block);
    ASSERT_TRUE (instance.ok());
    VezivurEZProcessor reference;

    // A host starts from the published defaults and follows the plug-in's patch:Set messages.
    std::map<std::string, float> controls;
    for (auto* p : reference.getParameters())
    {
        const auto id = idOf (*p);
        controls[id] = getFloat (w.node (parameterUri (id)), "http://lv2plug.in/ns/lv2core#default");
    }

    for (int program = 0; program < reference.getNumPrograms(); ++program)
    {
        SCOPED_TRACE (program);
        LilvState* preset = presetState (program);
        ASSERT_NE (preset, nullptr);
        EXPECT_EQ (std::string (lilv_state_get_label (preset)), reference.getProgramName (program).toStdString());
        instance.reported.clear();
        instance.restore (preset);
        lilv_state_free (preset);
        instance.run (64);
        EXPECT_FALSE (instance.reported.empty());
        for (const auto& [id, value] : instance.reported)
            controls[id] = value;

        reference.setCurrentProgram (program);
        for (auto* p : reference.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ASSERT_NE (ranged, nullptr);
            EXPECT_NEAR (controls[idOf (*p)], ranged->convertFrom0to1 (ranged->getValue()), 1.0e-4) << idOf (*p);
        }
    }
}

// A damaged session hands the plug-in text that is not a state it wrote: a size in front of the
// data far larger than the data (JUCE's decoder used to allocate it and end the host), malformed
// UTF-8, no size at all, nothing. The plug-in keeps what it had.
TEST (Lv2State, DamagedStatesLeaveTheInstrumentAsItWas)
{
    Instance instance (48000.0, block);
    ASSERT_TRUE (instance.ok());
    const auto before = instance.storedState();
    for (const char* text : { "66666666666.ABCDEFGH", "4294967296.AAAA", "999999999.AAAA", "12.\xad\xad", "no size", "" })
    {
        SCOPED_TRACE (text);
        instance.restoreText (text);
        EXPECT_EQ (instance.storedState(), before);
    }
    instance.midi (0, 0x90, 60, 100);
    instance.run (block);
    for (size_t i = 0; i < block; ++i)
        ASSERT_TRUE (std::isfinite (instance.left[i]) && std::isfinite (instance.right[i]));
}

// A host that switches a track off while a note sounds and on again later: LV2 asks activate()
// to forget the instance's history, so what follows is exactly what a brand-new instance plays,
// and the parameters the host set stay as they were.
class Lv2Activation : public ::testing::TestWithParam<double>
{
};

TEST_P (Lv2Activation, StartsAfreshWithTheSameSound)
{
    const double rate = GetParam();
    Instance reused (rate, block);
    ASSERT_TRUE (reused.ok());
    reused.setParameter (0, "op1_tl", 30.0f);
    reused.midi (0, 0x90, 60, 100);
    reused.midi (200, 0x90, 64, 90);
    Take held;
    for (int n = 0; n < 8; ++n)
        held.add (reused);
    ASSERT_GT (held.rms (held.left.size() - block, held.left.size()), 0.01) << "the notes should be sounding";

    reused.deactivate();
    reused.activate();

    Instance fresh (rate, block);
    ASSERT_TRUE (fresh.ok());
    fresh.setParameter (0, "op1_tl", 30.0f);

    // Silence first, then a new note, in blocks of uneven sizes that both instances share.
    const uint32_t sizes[] { 512, 100, 333, 1, 512, 64, 512, 250, 512, 512, 511, 512 };
    constexpr size_t silentBlocks = 4;
    Take again, reference;
    size_t noteStart = 0;
    for (size_t n = 0; n < std::size (sizes); ++n)
    {
        if (n == silentBlocks)
        {
            noteStart = again.left.size();
            for (auto* instance : { &reused, &fresh })
                instance->midi (37, 0x90, 67, 110);
        }
        if (n == std::size (sizes) - 3)
            for (auto* instance : { &reused, &fresh })
                instance->midi (5, 0x80, 67, 0);
        again.add (reused, sizes[n]);
        reference.add (fresh, sizes[n]);
    }

    // A chip fresh from reset with no key on puts out nothing at all.
    for (size_t i = 0; i < noteStart; ++i)
        ASSERT_TRUE (std::fpclassify (again.left[i]) == FP_ZERO && std::fpclassify (again.right[i]) == FP_ZERO)
            << "sample " << i << ": " << again.left[i] << ", " << again.right[i];
    EXPECT_GT (again.rms (noteStart, again.left.size()), 0.01);

    ASSERT_EQ (again.left.size(), reference.left.size());
    for (size_t i = 0; i < again.left.size(); ++i)
        ASSERT_TRUE (std::memcmp (&again.left[i], &reference.left[i], sizeof (float)) == 0
                     && std::memcmp (&again.right[i], &reference.right[i], sizeof (float)) == 0)
            << "sample " << i << ": " << again.left[i] << ", " << again.right[i] << " where a new instance plays "
            << reference.left[i] << ", " << reference.right[i];
}

INSTANTIATE_TEST_SUITE_P (Rates, Lv2Activation, ::testing::Values (44100.0, 96000.0));
