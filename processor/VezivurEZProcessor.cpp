#include "VezivurEZProcessor.h"

#include "ChipWriteTap.h"
#include "ConsoleMix.h"
#include "DrumPadState.h"
#include "DrumSampleFile.h"
#include "FactoryPresets.h"
#include "GmSoundTable.h"
#include "GmState.h"
#include "PerformanceState.h"
#include "PsgState.h"
#include "VelocityCurve.h"
#include "VezivurEZEditor.h"
#include "VgmCapture.h"
#include "WriteRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double defaultHostRate = 48000.0;
// The saved state's attribute for the rate conversion, present only when it is "hq".
const juce::Identifier resamplingId { "resampling" };

// Operators 1-4 live at register offsets +0, +8, +4, +12.
constexpr int operatorOffsets[4] { 0, 8, 4, 12 };

// Well-formed UTF-8 as the standard defines it: no stray or missing continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF. (JUCE's own check only compares the
// bytes of a sequence as one number, so a lead byte followed by another lead byte passes it.)
bool isWellFormedUtf8 (const uint8_t* s, size_t size) noexcept
{
    size_t i = 0;
    while (i < size)
    {
        const uint8_t lead = s[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The allowed range of the second byte depends on the lead byte; the rest are 80..BF.
        size_t extra = 0;
        uint8_t low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1;
        else if (lead == 0xE0)
        {
            extra = 2;
            low = 0xA0; // below is overlong
        }
        else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            extra = 2;
        else if (lead == 0xED)
        {
            extra = 2;
            high = 0x9F; // above are the surrogates
        }
        else if (lead == 0xF0)
        {
            extra = 3;
            low = 0x90; // below is overlong
        }
        else if (lead >= 0xF1 && lead <= 0xF3)
            extra = 3;
        else if (lead == 0xF4)
        {
            extra = 3;
            high = 0x8F; // above is past U+10FFFF
        }
        else
            return false;

        if (extra >= size - i)
            return false;
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        i += extra + 1;
    }
    return true;
}

// The "program" attribute of a saved state, read as JUCE reads an integer (leading white space,
// an optional minus, the digits up to the first other character; none at all reads as 0) but
// without its overflow: a number whose size does not fit in 31 bits, such as -2147483648 or
// 99999999999, is out of range and ignored like a missing attribute.
int32_t programFromState (const juce::String& text) noexcept
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    int64_t magnitude = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > std::numeric_limits<int32_t>::max())
            return 0;
    }
    return static_cast<int32_t> (negative ? -magnitude : magnitude);
}

// A saved value that is not a finite number ("nan", "inf", "1e999", or too large for the float
// a parameter keeps) counts as missing: its parameter goes back to its default. Read as the
// value tree would read it, so exactly the values that would have been used are checked.
void dropNonFiniteValues (juce::ValueTree& tree)
{
    static const juce::Identifier value ("value");
    for (auto child : tree)
        if (const auto* property = child.getPropertyPointer (value))
        {
            const auto number = static_cast<double> (*property);
            if (! std::isfinite (number) || std::abs (number) > std::numeric_limits<float>::max())
                child.removeProperty (value, nullptr);
        }
}

// A value tree made from XML keeps every attribute of an element, even one named twice; it reads
// the first and writes only the last back to XML. A PARAM naming two parameters was restored as
// one and saved as the other, so the saved state changed each time it was restored. Only the
// first of each name counts here, as reading does; a tree without repeats comes back unchanged.
juce::ValueTree withoutRepeatedProperties (const juce::ValueTree& tree)
{
    juce::ValueTree clean (tree.getType());
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto name = tree.getPropertyName (i); ! clean.hasProperty (name))
            clean.setProperty (name, tree.getProperty (name), nullptr);
    for (const auto& child : tree)
        clean.appendChild (withoutRepeatedProperties (child), nullptr);
    return clean;
}
} // namespace

// The VST3 side of recording: answers IChipWriteTap on the plug-in's component.
struct VezivurEZProcessor::WriteTap final : public IChipWriteTap, public juce::VST3ClientExtensions
{
    // FUnknown's id, spelled out: FUnknown::iid is defined by the VST3 wrapper alone, and this
    // code is shared with the LV2 and standalone builds, which would not link.
    static constexpr Steinberg::TUID unknownIid = INLINE_UID (0x00000000, 0x00000000, 0xC0000000, 0x00000046);

    explicit WriteTap (VezivurEZProcessor& p) : owner (p) {}

    Steinberg::tresult PLUGIN_API setRecorder (vgm::WriteRecorder* r, uint32_t layout) override
    {
        if (r != nullptr && (layout != vgm::WriteRecorder::layoutVersion || r->layout() != layout))
            return Steinberg::kInvalidArgument;
        owner.setWriteRecorder (r);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (std::memcmp (wanted, tapIid, sizeof (Steinberg::TUID)) == 0
            || std::memcmp (wanted, unknownIid, sizeof (Steinberg::TUID)) == 0)
        {
            *obj = static_cast<IChipWriteTap*> (this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Lives as long as the processor: nothing to count.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    int32_t queryIAudioProcessor (const Steinberg::TUID wanted, void** obj) override
    {
        if (std::memcmp (wanted, tapIid, sizeof (Steinberg::TUID)) != 0)
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }
        *obj = static_cast<IChipWriteTap*> (this);
        return Steinberg::kResultOk;
    }

    VezivurEZProcessor& owner;
};

VezivurEZProcessor::VezivurEZProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    for (auto& byte : registerSnapshot)
        byte.store (0, std::memory_order_relaxed);
    for (auto& port : registerShadow)
        std::fill (std::begin (port), std::end (port), -1);

    const auto& ids = allParameterIds();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        rawValues[i] = parameters.getRawParameterValue (ids[i]);
        parameterObjects[i] = parameters.getParameter (ids[i]);
        jassert (rawValues[i] != nullptr && parameterObjects[i] != nullptr);
        parameterObjects[i]->addListener (&parameterWatch);
    }

    std::array<float, params::numParameters> defaults {};
    for (size_t i = 0; i < defaults.size(); ++i)
        defaults[i] = parameterObjects[i]->convertFrom0to1 (parameterObjects[i]->getDefaultValue());
    parts = std::make_unique<PartBank> (defaults);
    gmPatches.reserve (numGmVoiceSounds);
    for (int sound = 0; sound < numGmVoiceSounds; ++sound)
        gmPatches.push_back (patchBytesOf (gmSoundValues (sound)));
    appliedParts.fill (performance::packPart ({}));
    const auto psgWords = psgstate::defaults();
    for (size_t p = 0; p < psgSoundWords.size(); ++p)
        psgSoundWords[p].store (psgWords.sounds[p], std::memory_order_relaxed);
    for (size_t p = 0; p < padNoiseWords.size(); ++p)
        padNoiseWords[p].store (psgWords.pads[p], std::memory_order_relaxed);
    appliedPsgSounds = psgWords.sounds;
    appliedPadNoise = psgWords.pads;
    psgChip.reset (defaultHostRate);
    snapshotPsg();

    writeTap = std::make_unique<WriteTap> (*this);
    capture = std::make_unique<VgmCapture> (*this);
    chip.reset (defaultHostRate);
    clearChipImage();
    setCurrentProgramImpl (0);
    showPatchWhileStopped();
}

VezivurEZProcessor::~VezivurEZProcessor()
{
    // A capture still armed lets go of its ring before the processor goes.
    capture.reset();
    for (auto* parameter : parameterObjects)
        parameter->removeListener (&parameterWatch);
}

const juce::String VezivurEZProcessor::getName() const { return "BrakkaLabs FM"; }

void VezivurEZProcessor::prepareToPlay (double sampleRate, int)
{
    chip.reset (sampleRate);
    psgChip.reset (sampleRate);
    snapshotPsg();
    psgTouched = false;
    hqLatency.store (resampler.prepare (sampleRate) ? resampler.latencySamples() : 0);
    hqActive = hqWanted.load() && resampler.isPrepared();
    setLatencySamples (hqActive ? hqLatency.load() : 0);
    psgDelaySamples = std::clamp (hqLatency.load(), 0, psgDelaySize - 1);
    clearPsgDelay();
    clearChipImage();
    recorder = nullptr; // a take in progress starts again, from this fresh chip, at the next block
    recorderInUse.store (nullptr);
    for (auto& port : registerShadow)
        std::fill (std::begin (port), std::end (port), -1);
    // The console first writes what the fresh chip must be told of the settings in force, then
    // takes any that changed meanwhile.
    console.prepare (sampleRate);
    std::array<uint32_t, numParts> partWords {};
    for (int p = 0; p < numParts; ++p)
        partWords[(size_t) p] = (*parts)[p].settings.load (std::memory_order_acquire);
    applySettings (performanceWord.load (std::memory_order_acquire), partWords);
    applyPsgSounds (true);

    outputGain.reset (sampleRate, 0.03);
    outputGain.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (raw (params::gain)));
    writtenGeneration = soundGeneration.load (std::memory_order_acquire);
    writePatch (true);
    prepared.store (true);
}

void VezivurEZProcessor::releaseResources() { prepared.store (false); }

void VezivurEZProcessor::setHqResampling (bool on)
{
    hqWanted.store (on);
    // Before the first prepareToPlay the host rate is not known yet; prepareToPlay reports it then.
    setLatencySamples (on ? hqLatency.load() : 0);
}

double VezivurEZProcessor::getTailLengthSeconds() const { return 2.0; }
bool VezivurEZProcessor::acceptsMidi() const { return true; }
bool VezivurEZProcessor::producesMidi() const { return false; }
bool VezivurEZProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VezivurEZProcessor::createEditor()
{
    return new VezivurEZEditor (*this);
}

bool VezivurEZProcessor::hasEditor() const { return true; }

bool VezivurEZProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

//==============================================================================
float VezivurEZProcessor::raw (int parameterIndex) const noexcept
{
    return rawValues[(size_t) parameterIndex]->load (std::memory_order_relaxed);
}

int VezivurEZProcessor::rawInt (int parameterIndex) const noexcept
{
    return static_cast<int> (raw (parameterIndex));
}

bool VezivurEZProcessor::rawBool (int parameterIndex) const noexcept { return raw (parameterIndex) > 0.5f; }

//==============================================================================
void VezivurEZProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // Marked before the recorder slot is read, so a recorder detached while no block runs is
    // known to be let go: the next block reads the slot before it pushes anything.
    inBlock.store (true);
    const struct BlockEnd
    {
        std::atomic<bool>& flag;
        ~BlockEnd() { flag.store (false); }
    } blockEnd { inBlock };
    if (auto* wanted = recorderSlot.load(); wanted != recorder)
    {
        recorder = wanted;
        recorderInUse.store (wanted);
        startTake();
    }
    blockPosition = 0;
    if (const auto* bank = &gmBank.acquire(); bank != activeBank)
    {
        // Voices keep their sounds' numbers: the next patch write gives them the new bank's.
        activeBank = bank;
        soundGeneration.fetch_add (1, std::memory_order_acq_rel);
    }
    if (const auto mix = gmMixWord.load (std::memory_order_relaxed); mix != appliedGmMix)
    {
        appliedGmMix = mix;
        console.setGmMix (static_cast<uint16_t> (mix & 0xffff), static_cast<uint16_t> (mix >> 16));
    }

    {
        const auto generation = soundGeneration.load (std::memory_order_acquire);
        const auto word = performanceWord.load (std::memory_order_acquire);
        bool changed = word != appliedPerformance;
        std::array<uint32_t, numParts> partWords {};
        for (int p = 0; p < numParts; ++p)
        {
            partWords[(size_t) p] = (*parts)[p].settings.load (std::memory_order_acquire);
            changed = changed || partWords[(size_t) p] != appliedParts[(size_t) p];
        }
        if (changed)
            applySettings (word, partWords);
        if (changed || generation != writtenGeneration)
        {
            writtenGeneration = generation;
            writePatch (false);
        }
    }
    applyPsgSounds (false);
    console.setPads (pads.acquire());
    if (const bool hq = hqWanted.load() && resampler.isPrepared(); hq != hqActive)
    {
        // The filter starts empty; from the linear path the sound moves by the latency the
        // message thread has told the host.
        hqActive = hq;
        resampler.reset();
        clearPsgDelay();
    }
    outputGain.setTargetValue (juce::Decibels::decibelsToGain (raw (params::gain)));

    if (numChannels == 0)
    {
        // No layout we accept gets here; still keep the voices in step with the host's MIDI.
        for (const auto event : midiMessages)
        {
            blockPosition = std::clamp (event.samplePosition, 0, numSamples);
            dispatchMidi (event.data, event.numBytes);
        }
        console.advance (numSamples);
        takePosition += static_cast<uint64_t> (numSamples);
        takeLength.store (takePosition, std::memory_order_relaxed);
        soundingChannels.store (console.soundingChannels(), std::memory_order_relaxed);
        soundingPsgParts.store (console.soundingPsg(), std::memory_order_relaxed);
        publishGmView();
        return;
    }

    float* const left = buffer.getWritePointer (0);
    float* const right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    float monoScratch[maxRenderChunk];
    int renderPosition = 0;
    psgTarget = { left, right, 0 };

    const auto renderUpTo = [&] (int target)
    {
        while (renderPosition < target)
        {
            // A glide's next frequency and a drum's next sample byte are written between chunks,
            // whatever the host's block size.
            const int n = std::min ({ target - renderPosition, maxRenderChunk, console.samplesUntilUpdate() });
            float* const l = left + renderPosition;
            float* const r = right != nullptr ? right + renderPosition : monoScratch;
            if (hqActive)
                resampler.render (chip, l, r, n);
            else
                chip.render (l, r, n);
            if (right == nullptr)
                for (int i = 0; i < n; ++i)
                    l[i] = (l[i] + monoScratch[i]) * 0.5f;
            renderPosition += n;
            blockPosition = renderPosition;
            console.advance (n);
        }
    };

    for (const auto event : midiMessages)
    {
        renderUpTo (std::clamp (event.samplePosition, 0, numSamples));
        blockPosition = renderPosition;
        dispatchMidi (event.data, event.numBytes);
    }
    renderUpTo (numSamples);
    flushPsg (numSamples);
    psgTarget = {};
    takePosition += static_cast<uint64_t> (numSamples);
    takeLength.store (takePosition, std::memory_order_relaxed);
    soundingChannels.store (console.soundingChannels(), std::memory_order_relaxed);
    soundingPsgParts.store (console.soundingPsg(), std::memory_order_relaxed);
    publishGmView();

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = outputGain.getNextValue();
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }

    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);
}

void VezivurEZProcessor::dispatchMidi (const uint8_t* data, int numBytes) { console.handleMidi (data, numBytes); }

void VezivurEZProcessor::applySettings (uint32_t word, const std::array<uint32_t, numParts>& partWords) noexcept
{
    appliedPerformance = word;
    appliedParts = partWords;
    std::array<performance::PartSettings, numParts> partSettings {};
    for (size_t p = 0; p < partSettings.size(); ++p)
        partSettings[p] = performance::unpackPart (partWords[p]);
    console.setSettings (performance::unpack (word), partSettings);
}

void VezivurEZProcessor::applyPsgSounds (bool force) noexcept
{
    std::array<uint32_t, performance::numPsgParts> soundWords {};
    bool soundsChanged = force;
    for (size_t p = 0; p < soundWords.size(); ++p)
    {
        soundWords[p] = psgSoundWords[p].load (std::memory_order_acquire);
        soundsChanged = soundsChanged || soundWords[p] != appliedPsgSounds[p];
    }
    if (soundsChanged)
    {
        appliedPsgSounds = soundWords;
        std::array<performance::PsgSound, performance::numPsgParts> sounds {};
        for (size_t p = 0; p < sounds.size(); ++p)
            sounds[p] = performance::unpackPsg (soundWords[p]);
        console.setPsgSounds (sounds);
    }

    std::array<uint32_t, performance::numPads> padWords {};
    bool padsChanged = force;
    for (size_t p = 0; p < padWords.size(); ++p)
    {
        padWords[p] = padNoiseWords[p].load (std::memory_order_acquire);
        padsChanged = padsChanged || padWords[p] != appliedPadNoise[p];
    }
    if (padsChanged)
    {
        appliedPadNoise = padWords;
        std::array<performance::PadNoise, performance::numPads> noise {};
        for (size_t p = 0; p < noise.size(); ++p)
            noise[p] = performance::unpackPadNoise (padWords[p]);
        console.setPadNoise (noise);
    }

    if (const auto mix = psgMixWord.load (std::memory_order_relaxed); force || mix != appliedPsgMix)
    {
        appliedPsgMix = mix;
        console.setPsgMix (static_cast<uint8_t> (mix & 0x0f), static_cast<uint8_t> (mix >> 4));
    }
}

//==============================================================================
// The console's side

void VezivurEZProcessor::writeRegister (int port, int address, int value) noexcept { writeChip (port, address, value); }

void VezivurEZProcessor::velocityChanged (int channel) noexcept
{
    if (gmMode())
        writeGmChannel (channel);
    else
        writeOperators (channel, patchBytes (partOfChannel (channel)));
}

bool VezivurEZProcessor::gmMode() const noexcept
{
    return performance::unpack (appliedPerformance).mode == performance::Mode::gm;
}

int VezivurEZProcessor::partOfChannel (int channel) const noexcept
{
    return performance::unpack (appliedPerformance).mode == performance::Mode::multi ? channel : -1;
}

void VezivurEZProcessor::editSound (int part, const performance::SoundEdit& edit) noexcept
{
    const int field = static_cast<int> (edit.field);
    const int index = field < performance::firstOperatorField
                          ? field
                          : params::operatorIndex (edit.op, static_cast<params::OperatorField> (field - performance::firstOperatorField));
    if (static_cast<unsigned> (index) >= static_cast<unsigned> (params::numParameters))
        return;
    auto* parameter = parameterObjects[(size_t) index];
    // A part other than the one the controls show keeps its sound to itself.
    if (part >= 0 && part != parts->selected.load (std::memory_order_relaxed) && ! PartBank::isShared (index))
        (*parts)[part].values[(size_t) index].store (parameter->convertFrom0to1 (parameter->convertTo0to1 (static_cast<float> (edit.value))),
                                                     std::memory_order_relaxed);
    else
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (edit.value)));
    writePatch (false);
}

void VezivurEZProcessor::programChange (int part, int program) noexcept
{
    const int index = program % numFactoryPresets;
    if (part < 0 || part == parts->selected.load (std::memory_order_relaxed))
        setCurrentProgram (index);
    else
        parts->setProgram (part, index);
    writePatch (false);
}

void VezivurEZProcessor::switched (bool drums, bool ch3Special) noexcept
{
    // Saved with the project like the editor's choice; the console takes it at the next block.
    auto word = performanceWord.load (std::memory_order_acquire);
    for (;;)
    {
        auto settings = performance::unpack (word);
        settings.drums = drums;
        settings.ch3Special = ch3Special;
        if (performanceWord.compare_exchange_weak (word, performance::pack (settings), std::memory_order_acq_rel))
            break;
    }
}

void VezivurEZProcessor::writePsg (uint8_t byte) noexcept
{
    // Everything before the write is heard as the chip was.
    flushPsg (blockPosition);
    psgChip.write (byte);
    psgTouched = true;
    pushPsg (byte);
    snapshotPsg();
}

void VezivurEZProcessor::flushPsg (int upTo) noexcept
{
    // The FM chip is rendered in chunks as short as a few samples while a drum plays, for the
    // DAC's bytes; the PSG has nothing new to hear between its own writes, so it is rendered up
    // to each write and to the end of the block, in as few pieces as that allows.
    if (psgTarget.left == nullptr)
        return;
    while (psgTarget.rendered < upTo)
    {
        const int n = std::min (upTo - psgTarget.rendered, maxRenderChunk);
        if (console.settings().psg)
        {
            psgChip.render (psgScratch, n);
            if (hqActive)
                delayPsg (n);
            // After the mono fold, so the PSG goes into a mono output once, at its stereo level.
            psg::addPsgToMix (psgScratch, psgTarget.left + psgTarget.rendered,
                              psgTarget.right != nullptr ? psgTarget.right + psgTarget.rendered : nullptr, n);
        }
        psgTarget.rendered += n;
    }
}

void VezivurEZProcessor::snapshotPsg() noexcept
{
    const auto& regs = psgChip.registers();
    for (size_t c = 0; c < 3; ++c)
        psgRegisterSnapshot[c].store (static_cast<uint16_t> (regs.period[c] & 0x3ffu), std::memory_order_relaxed);
    for (size_t c = 0; c < 4; ++c)
        psgRegisterSnapshot[3 + c].store (static_cast<uint16_t> (regs.attenuation[c] & 0x0fu), std::memory_order_relaxed);
    psgRegisterSnapshot[7].store (static_cast<uint16_t> (regs.noise & 0x07u), std::memory_order_relaxed);
}

VezivurEZProcessor::PsgRegisterImage VezivurEZProcessor::getPsgRegisters() const noexcept
{
    PsgRegisterImage image;
    for (size_t c = 0; c < 3; ++c)
        image.periods[c] = psgRegisterSnapshot[c].load (std::memory_order_relaxed);
    for (size_t c = 0; c < 4; ++c)
        image.attenuations[c] = static_cast<uint8_t> (psgRegisterSnapshot[3 + c].load (std::memory_order_relaxed));
    image.noise = static_cast<uint8_t> (psgRegisterSnapshot[7].load (std::memory_order_relaxed));
    return image;
}

void VezivurEZProcessor::psgSoundChanged (int part, const performance::PsgSound& sound) noexcept
{
    if (static_cast<unsigned> (part) >= static_cast<unsigned> (performance::numPsgParts))
        return;
    // Kept with the project; already the console's, so the next block has nothing to hand over.
    const auto word = performance::packPsg (sound);
    psgSoundWords[(size_t) part].store (word, std::memory_order_release);
    appliedPsgSounds[(size_t) part] = word;
}

void VezivurEZProcessor::stereoChanged (int part, performance::Stereo stereo) noexcept
{
    if (part >= 0)
    {
        auto& slot = (*parts)[part].settings;
        auto word = slot.load (std::memory_order_acquire);
        for (;;)
        {
            auto settings = performance::unpackPart (word);
            settings.stereo = stereo;
            const auto next = performance::packPart (settings);
            if (slot.compare_exchange_weak (word, next, std::memory_order_acq_rel))
            {
                appliedParts[(size_t) part] = next;
                break;
            }
        }
        writePatch (false);
        return;
    }

    // The controller's choice is saved with the project like a choice made in the editor.
    auto word = performanceWord.load (std::memory_order_acquire);
    for (;;)
    {
        auto settings = performance::unpack (word);
        settings.stereo = stereo;
        const auto next = performance::pack (settings);
        if (performanceWord.compare_exchange_weak (word, next, std::memory_order_acq_rel))
        {
            appliedPerformance = next;
            break;
        }
    }
    writePatch (false);
}

float VezivurEZProcessor::bendRange (int part) const noexcept { return partValue (part, params::bendRange); }

float VezivurEZProcessor::partValue (int part, int parameterIndex) const noexcept
{
    if (part < 0 || PartBank::isShared (parameterIndex) || part == parts->selected.load (std::memory_order_relaxed))
        return raw (parameterIndex);
    return (*parts)[part].values[(size_t) parameterIndex].load (std::memory_order_relaxed);
}

//==============================================================================
// Patch writer

//==============================================================================
// Recording

juce::VST3ClientExtensions* VezivurEZProcessor::getVST3ClientExtensions() { return writeTap.get(); }

void VezivurEZProcessor::setWriteRecorder (vgm::WriteRecorder* r) noexcept { recorderSlot.store (r); }

bool VezivurEZProcessor::isUsingRecorder (const vgm::WriteRecorder* r) const noexcept
{
    // Only a block under way may still push into a recorder taken before it was detached.
    return r != nullptr && inBlock.load() && recorderInUse.load() == r;
}

void VezivurEZProcessor::writeChip (int port, int address, int value) noexcept
{
    chip.write (port, address, value);
    const auto p = static_cast<size_t> (port & 1);
    const auto a = static_cast<size_t> (address & 0xff);
    // Key on/off is kept per channel code, so the image holds all six channels' keys.
    if (a == 0x28)
    {
        keyImage[value & 7] = static_cast<uint8_t> (value);
        keyImageSet[value & 7] = true;
    }
    else
    {
        chipImage[p][a] = static_cast<uint8_t> (value);
        chipImageSet[p][a] = true;
    }
    if (recorder != nullptr)
        recorder->push ({ takePosition + static_cast<uint64_t> (blockPosition), static_cast<uint8_t> (p),
                          static_cast<uint8_t> (a), static_cast<uint8_t> (value), 0 });
}

void VezivurEZProcessor::pushPsg (uint8_t byte) noexcept
{
    if (recorder != nullptr)
        recorder->push ({ takePosition + static_cast<uint64_t> (blockPosition), 0, 0, byte, vgm::psgWrite });
}

void VezivurEZProcessor::clearPsgDelay() noexcept
{
    std::fill (std::begin (psgDelay), std::end (psgDelay), 0.0f);
    psgDelayWrite = 0;
}

void VezivurEZProcessor::delayPsg (int n) noexcept
{
    constexpr int mask = psgDelaySize - 1;
    for (int i = 0; i < n; ++i)
    {
        psgDelay[psgDelayWrite] = psgScratch[i];
        psgScratch[i] = psgDelay[(psgDelayWrite + psgDelaySize - psgDelaySamples) & mask];
        psgDelayWrite = (psgDelayWrite + 1) & mask;
    }
}

void VezivurEZProcessor::clearChipImage() noexcept
{
    for (auto& port : chipImageSet)
        std::fill (std::begin (port), std::end (port), false);
    std::fill (std::begin (keyImageSet), std::end (keyImageSet), false);
}

// A new take begins with the chip as it is now, so the recording plays from a cold chip. The
// frequency latches ($A4-$A6, $AC-$AE) go before the registers they complete, the keys last.
void VezivurEZProcessor::startTake() noexcept
{
    takePosition = 0;
    if (recorder == nullptr)
        return;
    recorder->push ({ 0, 0, 0, 0, vgm::takeStart });
    const auto emit = [this] (size_t port, size_t address)
    {
        if (chipImageSet[port][address])
            recorder->push ({ 0, static_cast<uint8_t> (port), static_cast<uint8_t> (address), chipImage[port][address], 0 });
    };
    for (size_t port = 0; port < 2; ++port)
        for (size_t address = 0x21; address < 0xb8; ++address)
        {
            if (address == 0x28 || (address >= 0xa0 && address <= 0xa2) || (address >= 0xa8 && address <= 0xaa))
                continue;
            emit (port, address);
            if ((address >= 0xa4 && address <= 0xa6) || (address >= 0xac && address <= 0xae))
                emit (port, address - 4);
        }
    for (size_t code = 0; code < 8; ++code)
        if (keyImageSet[code])
            recorder->push ({ 0, 0, 0x28, keyImage[code], 0 });

    // The PSG's registers, once it has been played: a take without it stays an FM-only file.
    if (! psgTouched)
        return;
    const auto& regs = psgChip.registers();
    const auto push = [this] (uint32_t byte) { pushPsg (static_cast<uint8_t> (byte & 0xff)); };
    for (uint32_t channel = 0; channel < 3; ++channel)
    {
        push (0x80u | channel << 5 | (regs.period[channel] & 0x0fu));
        push ((regs.period[channel] >> 4) & 0x3fu);
    }
    push (0xe0u | (regs.noise & 0x07u));
    for (uint32_t channel = 0; channel < 4; ++channel)
        push (0x90u | channel << 5 | (regs.attenuation[channel] & 0x0fu));
}

void VezivurEZProcessor::writeIfChanged (int port, int address, int value)
{
    auto& shadow = registerShadow[port][address];
    if (shadow == value)
        return;
    shadow = value;
    ++patchWriteCount;
    writeChip (port, address, value);
    if (port == 0)
        registerSnapshot[(size_t) address].store (static_cast<uint8_t> (value & 0xff), std::memory_order_relaxed);
}

VezivurEZProcessor::PatchBytes VezivurEZProcessor::patchBytes (int part) const noexcept
{
    using namespace params;

    const auto value = [&] (int index) { return static_cast<int> (partValue (part, index)); };
    const auto on = [&] (int index) { return partValue (part, index) > 0.5f; };

    PatchBytes bytes;
    bytes.lfo = rawBool (lfoOn) ? (rawInt (lfoFreq) | 8) : 0;
    for (int op = 0; op < numOperators; ++op)
    {
        const auto field = [&] (OperatorField f) { return value (operatorIndex (op, f)); };
        const int ssgIndex = field (ssg);
        auto& o = bytes.operators[op];
        o[0] = field (dt) * 16 + field (mul);
        o[1] = field (tl);
        o[2] = field (ks) * 64 + field (ar);
        o[3] = (on (operatorIndex (op, am)) ? 128 : 0) + field (d1r);
        o[4] = field (d2r);
        o[5] = field (sl) * 16 + field (rr);
        o[6] = ssgIndex == 0 ? 0 : ssgIndex + 7;
    }
    bytes.algorithmFeedback = value (fb) * 8 + value (alg);
    const auto stereo = part < 0 ? getPerformanceSettings().stereo
                                 : performance::unpackPart (appliedParts[(size_t) part]).stereo;
    bytes.panLfoDepths = static_cast<int> (stereo) * 64 + value (ams) * 16 + value (pms);
    return bytes;
}

void VezivurEZProcessor::writePatch (bool force)
{
    if (force)
        for (auto& port : registerShadow)
            std::fill (std::begin (port), std::end (port), -1);

    chip.setLadder (rawBool (params::ladder));
    // Six-voice: one sound on every channel. Multi: each channel its part's.
    const bool multi = performance::unpack (appliedPerformance).mode == performance::Mode::multi;
    auto bytes = patchBytes (-1);
    // A bank's sounds were made for its own LFO.
    if (gmMode() && activeBank != nullptr && activeBank->loaded())
        bytes.lfo = activeBank->bank.lfoOn ? (activeBank->bank.lfoRate | 8) : 0;
    writeIfChanged (0, 0x22, bytes.lfo);

    for (int channel = 0; channel < 6; ++channel)
    {
        if (gmMode())
        {
            writeGmChannel (channel);
            continue;
        }
        const int port = channel < 3 ? 0 : 1;
        const int c = channel % 3;
        if (multi)
            bytes = patchBytes (channel);
        writeIfChanged (port, 0xb0 + c, bytes.algorithmFeedback);
        writeIfChanged (port, 0xb4 + c, bytes.panLfoDepths);
        writeOperators (channel, bytes);
    }
}

void VezivurEZProcessor::writeOperators (int channel, const PatchBytes& bytes)
{
    const int port = channel < 3 ? 0 : 1;
    const int c = channel % 3;
    const auto carriers = performance::carrierMask (bytes.algorithmFeedback & 7);
    const int attenuation = console.attenuation (channel);
    for (int op = 0; op < params::numOperators; ++op)
        for (int r = 0; r < 7; ++r)
        {
            int value = bytes.operators[op][r];
            // Register row 1 is TL: a softer note turns its carriers down, never its modulators.
            if (r == 1 && (carriers >> op & 1) != 0)
                value = std::min (127, value + attenuation);
            writeIfChanged (port, 0x30 + 0x10 * r + operatorOffsets[op] + c, value);
        }
}

void VezivurEZProcessor::showPatchWhileStopped()
{
    if (prepared.load())
        return;

    const auto bytes = patchBytes (-1);
    const auto show = [this] (int address, int value)
    { registerSnapshot[(size_t) address].store (static_cast<uint8_t> (value & 0xff), std::memory_order_relaxed); };

    show (0x22, bytes.lfo);
    for (int c = 0; c < 3; ++c)
    {
        show (0xb0 + c, bytes.algorithmFeedback);
        show (0xb4 + c, bytes.panLfoDepths);
        for (int op = 0; op < params::numOperators; ++op)
            for (int r = 0; r < 7; ++r)
                show (0x30 + 0x10 * r + operatorOffsets[op] + c, bytes.operators[op][r]);
    }
}

//==============================================================================
// Performance settings

performance::Settings VezivurEZProcessor::getPerformanceSettings() const noexcept
{
    return performance::unpack (performanceWord.load (std::memory_order_acquire));
}

void VezivurEZProcessor::setPerformanceSettings (const performance::Settings& settings) noexcept
{
    performanceWord.store (performance::pack (settings), std::memory_order_release);
}

//==============================================================================
// Programs

int VezivurEZProcessor::getNumPrograms() { return numFactoryPresets; }

int VezivurEZProcessor::getCurrentProgram() { return currentProgram.load (std::memory_order_relaxed); }

void VezivurEZProcessor::setCurrentProgram (int index) { setCurrentProgramImpl (index); }

const juce::String VezivurEZProcessor::getProgramName (int index)
{
    if (static_cast<unsigned> (index) >= static_cast<unsigned> (numFactoryPresets))
        return {};
    return juce::String::fromUTF8 (factoryPresets[(size_t) index].presetName);
}

void VezivurEZProcessor::changeProgramName (int, const juce::String&) {}

void VezivurEZProcessor::setParameterValue (const char* id, float plainValue)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Runs on the audio thread for MIDI program changes, so parameters are reached through the
// pointers resolved at construction rather than by id.
void VezivurEZProcessor::setCurrentProgramImpl (int index)
{
    if (static_cast<unsigned> (index) >= static_cast<unsigned> (numFactoryPresets))
        return;

    currentProgram.store (index, std::memory_order_relaxed);
    // The selected part now holds a factory program, not a sound file's.
    (*parts)[parts->selected.load (std::memory_order_relaxed)].program.store (index, std::memory_order_relaxed);
    forEachPresetValue (index, [this] (int parameterIndex, int32_t plainValue)
    {
        auto* parameter = parameterObjects[(size_t) parameterIndex];
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (plainValue)));
    });
}

//==============================================================================
// Parts

std::array<float, params::numParameters> VezivurEZProcessor::currentValues() const
{
    std::array<float, params::numParameters> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = raw (static_cast<int> (i));
    return values;
}

int VezivurEZProcessor::getSelectedPart() const noexcept { return parts->selected.load (std::memory_order_relaxed); }

void VezivurEZProcessor::selectPart (int part)
{
    const int old = getSelectedPart();
    if (static_cast<unsigned> (part) >= static_cast<unsigned> (numParts) || part == old)
        return;

    // The controls' sound goes back to its part before they take the new one's.
    auto& from = (*parts)[old];
    for (int i = 0; i < params::numParameters; ++i)
        if (! PartBank::isShared (i))
            from.values[(size_t) i].store (raw (i), std::memory_order_relaxed);
    if (from.program.load (std::memory_order_relaxed) >= 0)
        from.program.store (currentProgram.load (std::memory_order_relaxed), std::memory_order_relaxed);

    parts->selected.store (part, std::memory_order_relaxed);
    const auto& to = (*parts)[part];
    if (const int program = to.program.load (std::memory_order_relaxed); program >= 0)
        currentProgram.store (program, std::memory_order_relaxed);
    for (int i = 0; i < params::numParameters; ++i)
        if (! PartBank::isShared (i))
        {
            auto* parameter = parameterObjects[(size_t) i];
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (to.values[(size_t) i].load (std::memory_order_relaxed)));
        }
    // The channel of the part left behind now reads its sound from the bank.
    soundGeneration.fetch_add (1, std::memory_order_acq_rel);
}

performance::PartSettings VezivurEZProcessor::getPartSettings (int part) const noexcept
{
    if (static_cast<unsigned> (part) >= static_cast<unsigned> (numParts))
        return {};
    return performance::unpackPart ((*parts)[part].settings.load (std::memory_order_acquire));
}

void VezivurEZProcessor::setPartSettings (int part, const performance::PartSettings& settings) noexcept
{
    if (static_cast<unsigned> (part) < static_cast<unsigned> (numParts))
        (*parts)[part].settings.store (performance::packPart (settings), std::memory_order_release);
}

juce::String VezivurEZProcessor::getPartName (int part) const
{
    if (static_cast<unsigned> (part) >= static_cast<unsigned> (numParts))
        return {};
    const int program = (*parts)[part].program.load (std::memory_order_relaxed);
    if (program < 0)
        return parts->fileNames[(size_t) part];
    const int shown = part == getSelectedPart() ? currentProgram.load (std::memory_order_relaxed) : program;
    if (static_cast<unsigned> (shown) >= static_cast<unsigned> (numFactoryPresets))
        return {};
    return juce::String::fromUTF8 (factoryPresets[(size_t) shown].presetName);
}

void VezivurEZProcessor::setPartSound (int part, const std::array<float, params::numParameters>& values, const juce::String& name)
{
    if (static_cast<unsigned> (part) >= static_cast<unsigned> (numParts))
        return;
    auto& target = (*parts)[part];
    const bool shown = part == getSelectedPart();
    for (int i = 0; i < params::numParameters; ++i)
    {
        // A sound file has no bend range: the part keeps its own, as the controls do.
        if (PartBank::isShared (i) || i == params::bendRange)
            continue;
        auto* parameter = parameterObjects[(size_t) i];
        const float normalised = parameter->convertTo0to1 (values[(size_t) i]);
        if (shown)
            parameter->setValueNotifyingHost (normalised);
        else
            target.values[(size_t) i].store (parameter->convertFrom0to1 (normalised), std::memory_order_relaxed);
    }
    parts->fileNames[(size_t) part] = name;
    target.program.store (-1, std::memory_order_relaxed);
    soundGeneration.fetch_add (1, std::memory_order_acq_rel);
}

//==============================================================================
// PSG sounds

performance::PsgSound VezivurEZProcessor::getPsgSound (int part) const noexcept
{
    if (static_cast<unsigned> (part) >= static_cast<unsigned> (performance::numPsgParts))
        return {};
    return performance::unpackPsg (psgSoundWords[(size_t) part].load (std::memory_order_acquire));
}

void VezivurEZProcessor::setPsgSound (int part, const performance::PsgSound& sound) noexcept
{
    if (static_cast<unsigned> (part) < static_cast<unsigned> (performance::numPsgParts))
        psgSoundWords[(size_t) part].store (performance::packPsg (sound), std::memory_order_release);
}

performance::PadNoise VezivurEZProcessor::getPadNoise (int pad) const noexcept
{
    if (static_cast<unsigned> (pad) >= static_cast<unsigned> (performance::numPads))
        return {};
    return performance::unpackPadNoise (padNoiseWords[(size_t) pad].load (std::memory_order_acquire));
}

void VezivurEZProcessor::setPadNoise (int pad, const performance::PadNoise& noise) noexcept
{
    if (static_cast<unsigned> (pad) < static_cast<unsigned> (performance::numPads))
        padNoiseWords[(size_t) pad].store (performance::packPadNoise (noise), std::memory_order_release);
}

void VezivurEZProcessor::setPsgMix (uint8_t muted, uint8_t soloed) noexcept
{
    psgMixWord.store (static_cast<uint8_t> ((muted & 0x0f) | (soloed & 0x0f) << 4), std::memory_order_relaxed);
}

psgstate::Words VezivurEZProcessor::psgWords() const noexcept
{
    psgstate::Words words;
    for (size_t p = 0; p < words.sounds.size(); ++p)
        words.sounds[p] = psgSoundWords[p].load (std::memory_order_acquire);
    for (size_t p = 0; p < words.pads.size(); ++p)
        words.pads[p] = padNoiseWords[p].load (std::memory_order_acquire);
    words.mix = psgMixWord.load (std::memory_order_relaxed);
    return words;
}

void VezivurEZProcessor::setPsgWords (const psgstate::Words& words) noexcept
{
    for (size_t p = 0; p < words.sounds.size(); ++p)
        psgSoundWords[p].store (words.sounds[p], std::memory_order_release);
    for (size_t p = 0; p < words.pads.size(); ++p)
        padNoiseWords[p].store (words.pads[p], std::memory_order_release);
    psgMixWord.store (words.mix, std::memory_order_relaxed);
}

//==============================================================================
// Drum pads

juce::String VezivurEZProcessor::loadDrumPad (int pad, const juce::File& file)
{
    if (static_cast<unsigned> (pad) >= static_cast<unsigned> (performance::numPads))
        return "There is no drum pad " + juce::String (pad + 1);
    auto loaded = drumsamplefile::loadPadSample (file);
    if (loaded.error.isNotEmpty())
        return loaded.error;
    auto next = pads.latest();
    next.bytes[(size_t) pad] = std::move (loaded.bytes);
    next.names[(size_t) pad] = file.getFileName().toStdString();
    pads.publish (std::move (next));
    return {};
}

void VezivurEZProcessor::clearDrumPad (int pad)
{
    if (static_cast<unsigned> (pad) >= static_cast<unsigned> (performance::numPads))
        return;
    auto next = pads.latest();
    next.bytes[(size_t) pad].clear();
    next.names[(size_t) pad].clear();
    pads.publish (std::move (next));
}

juce::String VezivurEZProcessor::getDrumPadName (int pad) const
{
    if (static_cast<unsigned> (pad) >= static_cast<unsigned> (performance::numPads))
        return {};
    return juce::String::fromUTF8 (pads.latest().names[(size_t) pad].c_str());
}

//==============================================================================
// State

void VezivurEZProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty ("program", currentProgram.load (std::memory_order_relaxed), nullptr);
    if (isHqResampling())
        state.setProperty (resamplingId, "hq", nullptr);
    // Only a changed setting is written: at the defaults the state is byte for byte what it was
    // before the instrument had these settings.
    if (const auto settings = getPerformanceSettings(); settings != performance::Settings {})
        state.appendChild (performancestate::toTree (settings), nullptr);
    if (! parts->isFresh())
        state.appendChild (parts->toTree (currentValues()), nullptr);
    if (const auto& padSet = pads.latest(); drumpadstate::hasUserPads (padSet))
        state.appendChild (drumpadstate::toTree (padSet), nullptr);
    if (const auto words = psgWords(); words != psgstate::defaults())
        state.appendChild (psgstate::toTree (words), nullptr);
    if (const auto gmSaved = gmState(); gmSaved != gmstate::Saved {})
        state.appendChild (gmstate::toTree (gmSaved), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VezivurEZProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The block is decoded here rather than by getXmlFromBinary: JUCE's XML parser reads past the
    // end of text holding malformed UTF-8 (it skips a multi-byte sequence by its lead byte alone,
    // over the terminating zero), so a damaged project could crash the host. Such a block is
    // malformed and changes nothing, like any other.
    if (data == nullptr || sizeInBytes <= 8)
        return;
    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return;
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return;
    // The text ends at its length or at a zero byte, whichever comes first: the parser stops at
    // a zero anyway, so bytes after one are never read.
    const auto* text = bytes + 8;
    const auto available = static_cast<size_t> (std::min (sizeInBytes - 8, length));
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const auto textBytes = zero != nullptr ? static_cast<size_t> (zero - text) : available;
    if (textBytes == 0 || ! isWellFormedUtf8 (reinterpret_cast<const uint8_t*> (text), textBytes))
        return;

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (textBytes)));
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto tree = withoutRepeatedProperties (juce::ValueTree::fromXml (*xml));
    dropNonFiniteValues (tree);
    // The performance settings travel beside the parameters, not among them; a state saved
    // before they existed plays with the defaults.
    const auto performanceElement = tree.getChildWithName (performancestate::elementType);
    setPerformanceSettings (performancestate::fromTree (performanceElement));
    parts->fromTree (tree.getChildWithName (PartBank::elementType), [this] (int index, float value)
    {
        auto* parameter = parameterObjects[(size_t) index];
        return parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
    });
    pads.publish (drumpadstate::fromTree (tree.getChildWithName (drumpadstate::elementType)));
    setPsgWords (psgstate::fromTree (tree.getChildWithName (psgstate::elementType)));
    setGmState (gmstate::fromTree (tree.getChildWithName (gmstate::elementType)));
    soundGeneration.fetch_add (1, std::memory_order_acq_rel);
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (const auto child = tree.getChild (i); child.hasType (performancestate::elementType)
                                                  || child.hasType (PartBank::elementType) || child.hasType (drumpadstate::elementType)
                                                  || child.hasType (psgstate::elementType) || child.hasType (gmstate::elementType))
            tree.removeChild (i, nullptr);
    currentProgram.store (programFromState (tree.getProperty ("program", 0).toString()), std::memory_order_relaxed);
    // Anything but "hq", missing or damaged, is the linear default. Kept out of the value tree,
    // which would otherwise carry a stale copy into the next save.
    setHqResampling (tree.getProperty (resamplingId).toString() == "hq");
    tree.removeProperty (resamplingId, nullptr);
    parameters.replaceState (tree);

    // The value tree skips a parameter whose restored value equals the one it holds, but an
    // on/off parameter set by a host to, say, 0.48 holds "off" while still reporting 0.48. After
    // a restore every parameter reports exactly the value the state gave it.
    for (size_t i = 0; i < parameterObjects.size(); ++i)
    {
        auto* parameter = parameterObjects[i];
        const float normalised = parameter->convertTo0to1 (rawValues[i]->load());
        if (parameter->getValue() != normalised)
            parameter->setValueNotifyingHost (normalised);
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VezivurEZProcessor();
}
