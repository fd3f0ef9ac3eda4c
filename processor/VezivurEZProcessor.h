#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ChipResampler.h"
#include "Console.h"
#include "FMChip.h"
#include "GmBank.h"
#include "Handover.h"
#include "PadExchange.h"
#include "ParameterLayout.h"
#include "PartBank.h"
#include "PerformanceSettings.h"
#include "Psg.h"
#include "PsgSound.h"
#include "PsgState.h"
#include "GmState.h"

#include <array>
#include <memory>
#include <atomic>
#include <vector>
#include <cstdint>

namespace vgm
{
class WriteRecorder;
}
class VgmCapture;

class VezivurEZProcessor final : public juce::AudioProcessor,
                                 private performance::ConsoleOutput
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
    // Whether the audio thread may still push into `recorder`: only a block already under way
    // when it was detached may.
    bool isUsingRecorder (const vgm::WriteRecorder* recorder) const noexcept;
    // Samples since the current take began, as of the last block.
    uint64_t getTakeLength() const noexcept { return takeLength.load (std::memory_order_relaxed); }
    // The editor's VGM capture. Message thread.
    VgmCapture& getVgmCapture() noexcept { return *capture; }

    // Sets one parameter by id from its plain value, telling the host; unknown ids are ignored.
    void setParameterValue (const char* id, float plainValue);

    // How the instrument is played (velocity, voice mode, glide, sustain pedal, CC map, stereo
    // output), saved with the project beside the parameters. Any thread; a change takes effect
    // at the next audio block. MIDI controllers may change the stereo output on the audio thread.
    performance::Settings getPerformanceSettings() const noexcept;
    void setPerformanceSettings (const performance::Settings& settings) noexcept;

    // How the chip's 53267 Hz stream reaches the host's rate: linearly (the default, as it always
    // has) or through the HQ resampler, which keeps the images of upper partials out of the
    // audible band and reports its delay to the host. Saved with the project. The audio thread
    // takes a change at its next block; message thread.
    bool isHqResampling() const noexcept { return hqWanted.load (std::memory_order_relaxed); }
    void setHqResampling (bool on);

    // Multi mode's parts (0-5, on MIDI and FM channels 1-6). The host parameters are the selected
    // part's sound: selecting a part keeps the controls' sound with the part they belonged to and
    // puts the new part's into them, telling the host, as a program change does. Message thread.
    static constexpr int numParts = PartBank::numParts;
    int getSelectedPart() const noexcept;
    void selectPart (int part);
    performance::PartSettings getPartSettings (int part) const noexcept;
    void setPartSettings (int part, const performance::PartSettings& settings) noexcept;
    // The part's sound name: its factory program's, or the sound file's it was loaded from.
    juce::String getPartName (int part) const;
    // A sound (plain parameter values in host order; the LFO, ladder, gain and bend range are
    // left alone, as a sound file has none) into a part, named after its file. Message thread.
    void setPartSound (int part, const std::array<float, params::numParameters>& values, const juce::String& name);
    // One bit per FM channel (bit 0 = channel 1) with a key down or a drum sounding, for lights.
    uint8_t getSoundingChannels() const noexcept { return soundingChannels.load (std::memory_order_relaxed); }

    // The PSG parts' sounds (tones 1-3 on MIDI 7-9, the noise on MIDI 10) and the drum pads that
    // play the PSG's noise instead of their sample, saved with the project. Any thread; a change
    // takes effect at the next audio block. A MIDI program change on MIDI 7-10 changes a sound on
    // the audio thread.
    static constexpr int numPsgParts = performance::numPsgParts;
    performance::PsgSound getPsgSound (int part) const noexcept;
    void setPsgSound (int part, const performance::PsgSound& sound) noexcept;
    performance::PadNoise getPadNoise (int pad) const noexcept;
    void setPadNoise (int pad, const performance::PadNoise& noise) noexcept;
    // Mute and solo of the PSG parts, bit n for part n, saved with the project. A solo on either
    // chip silences the unsoloed parts of both, as one mixing desk would. Any thread.
    uint8_t getPsgMuted() const noexcept { return static_cast<uint8_t> (psgMixWord.load (std::memory_order_relaxed) & 0x0f); }
    uint8_t getPsgSoloed() const noexcept { return static_cast<uint8_t> (psgMixWord.load (std::memory_order_relaxed) >> 4); }
    void setPsgMix (uint8_t muted, uint8_t soloed) noexcept;
    // One bit per PSG part with a note or a pad sounding on it, for lights.
    uint8_t getSoundingPsg() const noexcept { return soundingPsgParts.load (std::memory_order_relaxed); }

    // General MIDI mode: each MIDI channel's program and whether it sounds (as of the last
    // block), the voices in use (bit per FM channel 1-6, then the three squares), and mute and
    // solo per MIDI channel (bit n for channel n + 1), saved with the project. Any thread.
    static constexpr int numGmChannels = performance::GmPlayer::numChannels;
    int getGmProgram (int channel) const noexcept;
    uint16_t getGmSoundingChannels() const noexcept { return gmSounding.load (std::memory_order_relaxed); }
    uint16_t getGmBusyVoices() const noexcept { return gmBusy.load (std::memory_order_relaxed); }
    uint16_t getGmMuted() const noexcept { return static_cast<uint16_t> (gmMixWord.load (std::memory_order_relaxed) & 0xffff); }
    uint16_t getGmSoloed() const noexcept { return static_cast<uint16_t> (gmMixWord.load (std::memory_order_relaxed) >> 16); }
    void setGmMix (uint16_t muted, uint16_t soloed) noexcept;
    // What a channel plays, by name: the loaded bank's instrument, else the GM program's name
    // (MIDI 10: the drum kit, or the bank's percussion set). Message thread.
    juce::String getGmChannelSoundName (int channel) const;

    // A WOPN bank in place of the built-in GM map, saved with the project (the file's bytes, so
    // the project plays the same without the file). Message thread; takes effect at the next
    // block. False with a one-line reason, the instrument unchanged, for a file that is not one.
    bool loadGmBank (const juce::File& file, juce::String& error);
    bool loadGmBankData (const std::vector<uint8_t>& bytes, const juce::String& name, juce::String& error);
    void clearGmBank();
    // Empty while the built-in map plays.
    juce::String getGmBankName() const;

    // The PSG's registers as last written, for the register view: the three tone periods, the
    // four attenuations, the noise control.
    struct PsgRegisterImage
    {
        std::array<uint16_t, 3> periods {};
        std::array<uint8_t, 4> attenuations { 15, 15, 15, 15 };
        uint8_t noise = 0;
    };
    PsgRegisterImage getPsgRegisters() const noexcept;

    // The drum pads: a WAV file for a pad (0..numPads-1) in place of the built-in sound. Returns
    // an empty string, or why nothing changed in one line. Message thread.
    juce::String loadDrumPad (int pad, const juce::File& file);
    void clearDrumPad (int pad);
    // The file name a pad plays, or empty for the built-in sound.
    juce::String getDrumPadName (int pad) const;

    juce::AudioProcessorValueTreeState parameters;

    // The last value the patch writer put into each port-0 register, for the editor's register view.
    std::array<std::atomic<uint8_t>, 256> registerSnapshot;

    // While the processor is not prepared (the standalone app without an audio device, a host
    // that has not started audio yet), puts the current sound's port-0 patch bytes into
    // registerSnapshot without touching the chip, so the register view still shows the sound.
    // Message thread; does nothing once audio is prepared, when the patch writer keeps it.
    void showPatchWhileStopped();

private:
    // What the console asks of the chip and the sounds.
    void writeRegister (int port, int address, int value) noexcept override;
    void velocityChanged (int channel) noexcept override;
    void editSound (int part, const performance::SoundEdit& edit) noexcept override;
    void stereoChanged (int part, performance::Stereo stereo) noexcept override;
    float bendRange (int part) const noexcept override;
    void programChange (int part, int program) noexcept override;
    void switched (bool drums, bool ch3Special) noexcept override;
    void writePsg (uint8_t byte) noexcept override;
    void psgSoundChanged (int part, const performance::PsgSound& sound) noexcept override;
    performance::GmNoteSound gmNoteSound (int bankMsb, int bankLsb, int program, bool percussion, int note) noexcept override;

    // Patch-to-register mapping: the bytes of one channel's patch registers, the same for all six.
    struct PatchBytes
    {
        int lfo = 0;               // $22
        int algorithmFeedback = 0; // $B0
        int panLfoDepths = 0;      // $B4
        int operators[4][7] {};    // $30..$90 of operators 1..4
    };
    // The patch of a part (-1: the six-voice instrument's sound, the host parameters).
    PatchBytes patchBytes (int part) const noexcept;
    // A sound given as factory-program values (General MIDI's sounds).
    static PatchBytes patchBytesOf (const std::array<int32_t, 50>& values) noexcept;
    bool gmMode() const noexcept;
    // General MIDI: FM channel `channel` with the sound, level and pan of the voice it plays.
    void writeGmChannel (int channel);
    int partOfChannel (int channel) const noexcept;
    float partValue (int part, int parameterIndex) const noexcept;
    void applySettings (uint32_t word, const std::array<uint32_t, numParts>& partWords) noexcept;
    // Hands the PSG sounds and pad noise words to the console when they changed (or always).
    void applyPsgSounds (bool force) noexcept;
    psgstate::Words psgWords() const noexcept;
    void setPsgWords (const psgstate::Words& words) noexcept;
    std::array<float, params::numParameters> currentValues() const;
    void writePatch (bool force);
    // One channel's operator registers, its carriers turned down by the note's velocity.
    void writeOperators (int channel, const PatchBytes& bytes);
    void writeIfChanged (int port, int address, int value);
    // Every chip write goes through here, so a recording sees all of them.
    void writeChip (int port, int address, int value) noexcept;
    void clearChipImage() noexcept;
    void pushPsg (uint8_t byte) noexcept;
    // Renders the PSG into the block's output up to sample upTo (nothing outside processBlock).
    void flushPsg (int upTo) noexcept;
    void snapshotPsg() noexcept;
    void clearPsgDelay() noexcept;
    // Delays psgScratch's first n samples by the HQ resampler's latency.
    void delayPsg (int n) noexcept;
    void startTake() noexcept;

    void dispatchMidi (const uint8_t* data, int numBytes);
    void setCurrentProgramImpl (int index);
    float raw (int parameterIndex) const noexcept;
    int rawInt (int parameterIndex) const noexcept;
    bool rawBool (int parameterIndex) const noexcept;

    FMChip chip;
    // Prepared with the host rate in prepareToPlay whatever the setting, so switching to HQ on
    // the audio thread takes no allocation.
    ChipResampler resampler;
    std::atomic<bool> hqWanted { false };
    std::atomic<int> hqLatency { 0 }; // the resampler's, once prepared; read on any thread
    bool hqActive = false; // the audio thread's copy, taken at the start of a block
    performance::Console console { *this };
    // Every sound a General MIDI voice may take, as register bytes: worked out once, so a note
    // changing a channel's sound costs the audio thread no more than a copy.
    std::vector<PatchBytes> gmPatches;
    // A loaded bank: its sets as the GM player picks them, their register bytes (melodic sets'
    // sounds first, then the percussion sets', 128 each), and the file it came from.
    struct GmBankData
    {
        gm::Bank bank;
        std::vector<PatchBytes> patches;
        std::vector<uint8_t> fileBytes;
        bool loaded() const noexcept { return ! fileBytes.empty(); }
    };
    performance::Handover<GmBankData> gmBank { std::make_unique<GmBankData>() };
    const GmBankData* activeBank = nullptr; // the audio thread's, taken at each block's start
    // Bank sounds are numbered from here in the GM player's voices.
    static constexpr uint16_t firstBankSound = 1024;
    std::array<std::atomic<uint8_t>, performance::GmPlayer::numChannels> gmPrograms {};
    std::atomic<uint16_t> gmSounding { 0 }, gmBusy { 0 };
    std::atomic<uint32_t> gmMixWord { 0 }; // muted in the low 16 bits, soloed in the high 16
    uint32_t appliedGmMix = 0;
    void publishGmView() noexcept;
    gmstate::Saved gmState() const;
    void setGmState (const gmstate::Saved& saved);
    uint32_t appliedPerformance = performance::pack ({});
    std::array<uint32_t, numParts> appliedParts {};
    std::unique_ptr<PartBank> parts;
    performance::PadExchange pads;
    // The console's second chip, rendered at the host rate and mixed in while the PSG setting is
    // on; left out entirely while it is off, so the FM-only output is what it always was.
    psg::Psg psgChip;
    float psgScratch[maxRenderChunk] {};
    // The block being rendered, and how far into it the PSG has been mixed.
    struct PsgTarget
    {
        float* left = nullptr;
        float* right = nullptr; // null for a mono output
        int rendered = 0;
    };
    PsgTarget psgTarget;
    bool psgTouched = false; // written since its reset: a take then begins with its registers
    // Through the HQ resampler the FM chip reaches the output its latency late; the PSG, rendered
    // straight at the host rate, waits as long in this ring so the two stay together.
    static constexpr int psgDelaySize = 1024;
    float psgDelay[psgDelaySize] {};
    int psgDelayWrite = 0;
    int psgDelaySamples = 0;
    std::array<std::atomic<uint32_t>, performance::numPsgParts> psgSoundWords;
    std::array<std::atomic<uint32_t>, performance::numPads> padNoiseWords;
    std::array<uint32_t, performance::numPsgParts> appliedPsgSounds {};
    std::array<uint32_t, performance::numPads> appliedPadNoise {};
    std::atomic<uint8_t> psgMixWord { 0 }; // muted in the low four bits, soloed in the high four
    uint8_t appliedPsgMix = 0;
    std::atomic<uint8_t> soundingPsgParts { 0 };
    // Periods in 0-2, attenuations in 3-6, the noise control in 7.
    std::array<std::atomic<uint16_t>, 8> psgRegisterSnapshot;
    std::atomic<uint8_t> soundingChannels { 0 };
    int32_t registerShadow[2][256];
    // Written by the audio thread (MIDI program change) and the message thread, so atomic.
    std::atomic<int32_t> currentProgram { 0 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;

    // Resolved once, in host order, so the audio thread never looks a parameter up by name.
    std::array<std::atomic<float>*, params::numParameters> rawValues {};
    std::array<juce::RangedAudioParameter*, params::numParameters> parameterObjects {};
    uint32_t patchWriteCount = 0; // registers written by writeIfChanged, for tests and benchmarks

    // Bumped whenever the sound may have changed behind the audio thread's back (a parameter set
    // by the host or the editor, a part's sound changed on the message thread), so a block with
    // nothing new skips the patch writer's comparison of every register of six channels.
    struct ParameterWatch final : juce::AudioProcessorParameter::Listener
    {
        explicit ParameterWatch (std::atomic<uint32_t>& g) : generation (g) {}
        void parameterValueChanged (int, float) override { generation.fetch_add (1, std::memory_order_acq_rel); }
        void parameterGestureChanged (int, bool) override {}
        std::atomic<uint32_t>& generation;
    };
    std::atomic<uint32_t> soundGeneration { 0 };
    uint32_t writtenGeneration = 0;
    ParameterWatch parameterWatch { soundGeneration };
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
    std::atomic<vgm::WriteRecorder*> recorderInUse { nullptr };
    std::atomic<bool> inBlock { false };
    std::atomic<uint64_t> takeLength { 0 };
    struct WriteTap;
    std::unique_ptr<WriteTap> writeTap;
    std::unique_ptr<VgmCapture> capture;

    friend struct ProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VezivurEZProcessor)
};
