// The performance settings through the built VST3 and the render tool, as hosts and users meet
// them: the defaults and a state saved before the settings existed render exactly as they did,
// the settings travel with the saved state, and a controller of the community map moves a
// parameter the host sees.
#include "HostTestSupport.h"
#include "PerformanceState.h"

using namespace hosttest;

namespace
{
juce::File fixture (const char* name) { return juce::File (BRAKKA_HOST_FIXTURES).getChildFile (name); }

int runRender (const juce::StringArray& args, juce::String& output)
{
    juce::StringArray command { juce::String::fromUTF8 (BRAKKA_RENDER_PATH) };
    command.addArray (args);
    command.add ("-q");
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;
    output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    return (int) process.getExitCode();
}

juce::String sha256 (const juce::File& file)
{
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { "sha256sum", file.getFullPathName() }))
        return "sha256sum did not start";
    return process.readAllProcessOutput().upToFirstOccurrenceOf (" ", false, false);
}

struct PerformanceRender : ::testing::Test
{
    juce::TemporaryFile holder;
    juce::File dir;
    void SetUp() override { ASSERT_TRUE ((dir = holder.getFile()).createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }
};
} // namespace

// The phrase sends velocities, the pedal, RPN, the map's controllers, bend and program change.
// The hashes are of bounces made by the instrument as it was before it had performance settings.
TEST_F (PerformanceRender, DefaultsAndAnOlderStateRenderAsBefore)
{
    const struct
    {
        const char* state;
        const char* hash;
    } cases[] {
        { nullptr, BRAKKA_PHRASE_DEFAULT_SHA256 },
        { "pre-performance.state", BRAKKA_PHRASE_STATE_SHA256 },
    };
    for (const auto& c : cases)
    {
        const auto out = dir.getChildFile ("phrase.wav");
        juce::StringArray args { "-m", fixture ("playing-phrase.mid").getFullPathName(), "-r", "22050", "--mono",
                                 "--float", "--tail", "0.5", "-o", out.getFullPathName() };
        if (c.state != nullptr)
            args.addArray ({ "-s", fixture (c.state).getFullPathName() });
        juce::String output;
        ASSERT_EQ (runRender (args, output), 0) << output;
        EXPECT_EQ (sha256 (out), juce::String (c.hash)) << (c.state != nullptr ? c.state : "defaults");
    }
}

TEST_F (PerformanceRender, SettingsSurviveSaveAndRestore)
{
    const auto flagged = dir.getChildFile ("flags.wav"), restored = dir.getChildFile ("restored.wav");
    const auto first = dir.getChildFile ("first.state"), second = dir.getChildFile ("second.state");
    const auto midi = fixture ("playing-phrase.mid").getFullPathName();
    juce::String output;
    ASSERT_EQ (runRender ({ "-m", midi, "-r", "22050", "--mono", "--tail", "0.5", "-o", flagged.getFullPathName(),
                            "--velocity", "60", "--voice-mode", "legato", "--glide", "80", "--sustain", "on",
                            "--cc-map", "community", "--save-state", first.getFullPathName() },
                          output),
               0)
        << output;
    ASSERT_EQ (runRender ({ "-m", midi, "-r", "22050", "--mono", "--tail", "0.5", "-o", restored.getFullPathName(),
                            "-s", first.getFullPathName(), "--save-state", second.getFullPathName() },
                          output),
               0)
        << output;

    const auto settingsIn = [] (const juce::File& state)
    {
        juce::MemoryBlock block;
        state.loadFileAsData (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml == nullptr ? performance::Settings {}
                              : performancestate::fromTree (juce::ValueTree::fromXml (*xml).getChildWithName (performancestate::elementType));
    };
    performance::Settings expected;
    expected.velocityPercent = 60;
    expected.voiceMode = performance::VoiceMode::legato;
    expected.glideMs = 80;
    expected.sustainPedal = true;
    expected.ccMap = performance::CcMap::community;
    expected.stereo = performance::Stereo::right; // the phrase's CC 77 (value 32, step 1) chose the right side
    EXPECT_EQ (settingsIn (first), expected);
    EXPECT_EQ (settingsIn (second), expected);
}

namespace
{
void communityMapOn (juce::AudioPluginInstance& plugin)
{
    auto xml = savedXml (plugin);
    ASSERT_NE (xml, nullptr);
    performance::Settings settings;
    settings.ccMap = performance::CcMap::community;
    xml->addChildElement (performancestate::toTree (settings).createXml().release());
    juce::MemoryBlock own;
    juce::AudioProcessor::copyXmlToBinary (*xml, own);
    const auto host = hostStateWithComponent (own);
    plugin.setStateInformation (host.getData(), (int) host.getSize());
}
} // namespace

TEST (PerformanceHosted, CommunityControllerMovesAParameterTheHostSees)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);
    communityMapOn (*plugin);

    auto* level = byName (*plugin, "Op1 Level (0 = loud)");
    ASSERT_NE (level, nullptr);
    struct Listener final : juce::AudioProcessorParameter::Listener
    {
        std::atomic<int> changes { 0 };
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
    } listener;
    level->addListener (&listener);
    const float before = level->getValue();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 16, 100), 10); // TL 27 of 127
    render (*plugin, 1024, midi);
    level->removeListener (&listener);

    EXPECT_GT (listener.changes.load(), 0);
    EXPECT_NE (level->getValue(), before);
    EXPECT_EQ (level->getText (level->getValue(), 100), "27");
}

// A sequencer sends a whole RPN at one tick. VST3 carries controllers as parameters, and the
// wrapper hands one sample's controllers on grouped by controller: the null comes before the
// data entry, which must still set the range.
TEST (PerformanceHosted, RpnSentAtOneTickSetsTheBendRange)
{
    for (const int gap : { 0, 96 })
    {
        auto plugin = loadOrFail();
        ASSERT_NE (plugin, nullptr);
        communityMapOn (*plugin);
        auto* range = byName (*plugin, "Pitch bend range");
        ASSERT_NE (range, nullptr);
        ASSERT_EQ (range->getText (range->getValue(), 100), "2");

        juce::MidiBuffer midi;
        int at = 10;
        for (const auto& [number, value] : { std::pair { 101, 0 }, { 100, 0 }, { 6, 12 }, { 38, 0 }, { 101, 127 }, { 100, 127 } })
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), at);
            at += gap;
        }
        render (*plugin, 2048, midi);
        EXPECT_EQ (range->getText (range->getValue(), 100), "12") << gap << " samples apart";
    }
}
