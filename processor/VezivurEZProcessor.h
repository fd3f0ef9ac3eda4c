#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "FMChip.h"
#include "ParameterLayout.h"
#include "Voice.h"

#include <array>
#include <atomic>
#include <cstdint>

class VezivurEZProcessor final : public juce::AudioProcessor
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

    // Sets one parameter by id from its plain value, telling the host; unknown ids are ignored.
    void setParameterValue (const char* id, float plainValue);

    juce::AudioProcessorValueTreeState parameters;

    // The last value the patch writer put into each port-0 register, for the editor's register view.
    std::array<std::atomic<uint8_t>, 256> registerSnapshot;

private:
    // Voices and note translation.
    void noteOn (int note);
    void noteOff (int note);
    void allNotesOff();
    void updatePitch (int voice);
    uint32_t nextStamp();

    // Patch-to-register mapping.
    void writePatch (bool force);
    void writeIfChanged (int port, int address, int value);

    void dispatchMidi (const uint8_t* data, int numBytes);
    void setCurrentProgramImpl (int index);
    float raw (int parameterIndex) const noexcept;
    int rawInt (int parameterIndex) const noexcept;
    bool rawBool (int parameterIndex) const noexcept;

    FMChip chip;
    std::array<Voice, numVoices> voices {};
    uint32_t eventCounter = 0;
    float bendSemitones = 0.0f;
    int32_t registerShadow[2][256];
    // Written by the audio thread (MIDI program change) and the message thread, so atomic.
    std::atomic<int32_t> currentProgram { 0 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;

    // Resolved once, in host order, so the audio thread never looks a parameter up by name.
    std::array<std::atomic<float>*, params::numParameters> rawValues {};
    std::array<juce::RangedAudioParameter*, params::numParameters> parameterObjects {};
    uint32_t patchWriteCount = 0; // registers written by writeIfChanged, for tests and benchmarks

    friend struct ProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VezivurEZProcessor)
};
