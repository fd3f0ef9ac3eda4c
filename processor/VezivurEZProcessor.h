#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "FMChip.h"
#include "NotePlayer.h"
#include "ParameterLayout.h"
#include "PerformanceSettings.h"

#include <array>
#include <memory>
#include <atomic>
#include <cstdint>

namespace vgm
{
class WriteRecorder;
}

class VezivurEZProcessor final : public juce::AudioProcessor,
                                 private performance::PlayerOutput
{
public:
    static constexpr int numVoices = 6;
    static constexpr int maxRenderChunk = 4096;

    VezivurEZProcessor();
    ~VezivurEZProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    juce::VST3ClientExtensions* getVST3ClientExtensions() override;

    // Records every chip write into `recorder` from the next block on (null stops). The recorder
    // must stay alive until it is detached and processing has stopped. Any thread.
    void setWriteRecorder (vgm::WriteRecorder* recorder) noexcept;

    // Sets one parameter by id from its plain value, telling the host; unknown ids are ignored.
    void setParameterValue (const char* id, float plainValue);

    // How the instrument is played (velocity, voice mode, glide, sustain pedal, CC map, stereo
    // output), saved with the project beside the parameters. Any thread; a change takes effect
    // at the next audio block. MIDI controllers may change the stereo output on the audio thread.
    performance::Settings getPerformanceSettings() const noexcept;
    void setPerformanceSettings (const performance::Settings& settings) noexcept;

    juce::AudioProcessorValueTreeState parameters;

    // The last value the patch writer put into each port-0 register, for the editor's register view.
    std::array<std::atomic<uint8_t>, 256> registerSnapshot;

    // While the processor is not prepared (the standalone app without an audio device, a host
    // that has not started audio yet), puts the current sound's port-0 patch bytes into
    // registerSnapshot without touching the chip, so the register view still shows the sound.
    // Message thread; does nothing once audio is prepared, when the patch writer keeps it.
    void showPatchWhileStopped();

private:
    // What the note player asks of the chip and the sound.
    void writeRegister (int port, int address, int value) noexcept override;
    void velocityChanged (int channel) noexcept override;
    void editSound (const performance::SoundEdit& edit) noexcept override;
    void stereoChanged (performance::Stereo stereo) noexcept override;
    float bendRange() const noexcept override;

    // Patch-to-register mapping: the bytes of one channel's patch registers, the same for all six.
    struct PatchBytes
    {
        int lfo = 0;               // $22
        int algorithmFeedback = 0; // $B0
        int panLfoDepths = 0;      // $B4
        int operators[4][7] {};    // $30..$90 of operators 1..4
    };
    PatchBytes patchBytes() const noexcept;
    void writePatch (bool force);
    // One channel's operator registers, its carriers turned down by the note's velocity.
    void writeOperators (int channel, const PatchBytes& bytes);
    void writeIfChanged (int port, int address, int value);
    // Every chip write goes through here, so a recording sees all of them.
    void writeChip (int port, int address, int value) noexcept;
    void clearChipImage() noexcept;
    void startTake() noexcept;

    void dispatchMidi (const uint8_t* data, int numBytes);
    void setCurrentProgramImpl (int index);
    float raw (int parameterIndex) const noexcept;
    int rawInt (int parameterIndex) const noexcept;
    bool rawBool (int parameterIndex) const noexcept;

    FMChip chip;
    performance::NotePlayer player { *this };
    uint32_t appliedPerformance = performance::pack ({});
    int32_t registerShadow[2][256];
    // Written by the audio thread (MIDI program change) and the message thread, so atomic.
    std::atomic<int32_t> currentProgram { 0 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;

    // Resolved once, in host order, so the audio thread never looks a parameter up by name.
    std::array<std::atomic<float>*, params::numParameters> rawValues {};
    std::array<juce::RangedAudioParameter*, params::numParameters> parameterObjects {};
    uint32_t patchWriteCount = 0; // registers written by writeIfChanged, for tests and benchmarks
    std::atomic<bool> prepared { false };
    std::atomic<uint32_t> performanceWord { performance::pack ({}) };

    // Recording (see ChipWriteTap.h). The message thread sets recorderSlot; the audio thread picks
    // it up at the start of a block and then alone uses `recorder`. When nobody records, a write
    // costs two byte stores and a null test more.
    std::atomic<vgm::WriteRecorder*> recorderSlot { nullptr };
    vgm::WriteRecorder* recorder = nullptr;
    uint64_t takePosition = 0;   // samples since the take began, at the start of this block
    int blockPosition = 0;       // the sample in this block where the current writes happen
    // What the chip has been told since its reset, so a take that starts mid-session can begin
    // with the chip's whole state.
    uint8_t chipImage[2][256] {};
    bool chipImageSet[2][256] {};
    uint8_t keyImage[8] {};      // the last $28 value per channel code
    bool keyImageSet[8] {};
    struct WriteTap;
    std::unique_ptr<WriteTap> writeTap;

    friend struct ProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VezivurEZProcessor)
};
