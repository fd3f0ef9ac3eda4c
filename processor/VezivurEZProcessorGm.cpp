// General MIDI mode's side of the processor: the sounds its voices take (the built-in map or a
// loaded bank), what the screens read of it, and its part of the saved state.
#include "VezivurEZProcessor.h"

#include "FactoryPresets.h"
#include "GmMap.h"
#include "WopnBank.h"

#include <algorithm>

// Packs decoded slot values into the chip's register layout. The fields are joined by multiplying
// and adding, so each must already lie within its bit width, or it would carry into its neighbour.
// The LFO byte keeps its default of 0, and the pan bits stay clear for writeGmChannel to add.
VezivurEZProcessor::PatchBytes VezivurEZProcessor::patchBytesOf (const std::array<int32_t, 50>& values) noexcept
{
    const auto value = [&] (int slot) { return static_cast<int> (values[(size_t) slot]); };
    PatchBytes bytes;
    for (int op = 0; op < params::numOperators; ++op)
    {
        // ar d1r d2r rr sl tl ks mul dt am ssg
        const int base = presetslot::firstOperator + presetslot::perOperator * op;
        const auto field = [&] (int k) { return value (base + k); };
        auto& o = bytes.operators[op];
        // The seven bytes go in register order, $30 to $90. A detune of 3 with a multiple of 4
        // gives 3 * 16 + 4 = 52, or $34.
        o[0] = field (8) * 16 + field (7);
        o[1] = field (5);
        o[2] = field (6) * 64 + field (0);
        o[3] = (field (9) != 0 ? 128 : 0) + field (1);
        o[4] = field (2);
        o[5] = field (4) * 16 + field (3);
        o[6] = field (10);
    }
    // Feedback 5 with algorithm 4 gives 5 * 8 + 4 = 44.
    bytes.algorithmFeedback = value (presetslot::fb) * 8 + value (presetslot::alg);
    bytes.panLfoDepths = value (presetslot::ams) * 16 + value (presetslot::pms);
    return bytes;
}

void VezivurEZProcessor::writeGmChannel (int channel)
{
    const auto& gm = console.gm();
    const size_t sound = gm.sound (channel);
    // A sound of a bank since taken away plays the first program until its channel's next note.
    const bool fromBank = sound >= firstBankSound && activeBank != nullptr && sound - firstBankSound < activeBank->patches.size();
    // Bank sounds count from firstBankSound, so 1157 is entry 133 of the bank's patches. A
    // built-in number past the end of gmPatches is held to its last entry. This takes a copy,
    // because the pan added below belongs to this channel and not to the shared table.
    auto bytes = fromBank ? activeBank->patches[sound - firstBankSound]
                          : gmPatches[sound < firstBankSound ? std::min (sound, gmPatches.size() - 1) : 0];
    // Pan takes the top two bits, which patchBytesOf left at zero; a stereo value of 3 adds 192.
    bytes.panLfoDepths += static_cast<int> (gm.stereo (channel)) * 64;
    // Channels 0-2 are on port 0 and 3-5 on port 1, so channel 4 writes $B1 and $B5 of port 1.
    const int port = channel < 3 ? 0 : 1;
    const int c = channel % 3;
    writeIfChanged (port, 0xb0 + c, bytes.algorithmFeedback);
    writeIfChanged (port, 0xb4 + c, bytes.panLfoDepths);
    writeOperators (channel, bytes);
}

// Picks the sound number and the pitch for a note. The number is later turned back into register
// bytes by writeGmChannel, so both must count the bank's patches the same way.
performance::GmNoteSound VezivurEZProcessor::gmNoteSound (int bankMsb, int bankLsb, int program, bool percussion,
                                                         int note) noexcept
{
    const auto builtIn = performance::GmPlayer::builtInSound (program, percussion, note);
    if (activeBank == nullptr || ! activeBank->loaded())
        return builtIn;
    const auto& bank = activeBank->bank;
    if (percussion)
    {
        const int set = bank.percussionSet (bankMsb, bankLsb);
        if (set < 0)
            return builtIn;
        // A blank drum slot is reported as blank through the last field, unlike a blank melodic
        // slot, which falls back to the built-in map.
        const auto& sound = bank.percussion[(size_t) set].sounds[(size_t) (note & 127)];
        if (sound.blank)
            return { 0, 0, true };
        // Percussion sets follow all the melodic ones. With two melodic sets, note 36 of
        // percussion set 0 is (2 + 0) * 128 + 36 = 292, so sound 1316.
        const auto index = (bank.melodic.size() + (size_t) set) * 128 + (size_t) (note & 127);
        // A fixed note of 0 means the drum has none and sounds at the key played.
        return { static_cast<uint16_t> (firstBankSound + index), static_cast<int16_t> (sound.fixedNote != 0 ? sound.fixedNote : note),
                 false };
    }
    const int set = bank.melodicSet (bankMsb, bankLsb);
    if (set < 0)
        return builtIn;
    const auto& sound = bank.melodic[(size_t) set].sounds[(size_t) (program & 127)];
    // An empty slot plays what the built-in map has for the program.
    if (sound.blank)
        return builtIn;
    const auto index = (size_t) set * 128 + (size_t) (program & 127);
    // The offset may push a note out of MIDI range: note 120 with an offset of 12 is held at 127.
    return { static_cast<uint16_t> (firstBankSound + index), static_cast<int16_t> (std::clamp (note + sound.noteOffset, 0, 127)), false };
}

void VezivurEZProcessor::publishGmView() noexcept
{
    const auto& gm = console.gm();
    for (int ch = 0; ch < numGmChannels; ++ch)
        gmPrograms[(size_t) ch].store (gm.channel (ch).program, std::memory_order_relaxed);
    uint16_t sounding = gm.soundingChannels();
    // MIDI 10 on the kit sounds through the DAC's channel.
    if (console.settings().drums && (console.soundingChannels() & 0x20) != 0)
        sounding = static_cast<uint16_t> (sounding | 1u << performance::GmPlayer::percussionChannel);
    gmSounding.store (sounding, std::memory_order_relaxed);
    gmBusy.store (gm.busyVoices(), std::memory_order_relaxed);
}

int VezivurEZProcessor::getGmProgram (int channel) const noexcept
{
    // The unsigned cast turns a negative channel into a huge number, so one comparison rejects
    // both ends.
    if (static_cast<unsigned> (channel) >= static_cast<unsigned> (numGmChannels))
        return 0;
    return gmPrograms[(size_t) channel].load (std::memory_order_relaxed);
}

void VezivurEZProcessor::setGmMix (uint16_t muted, uint16_t soloed) noexcept
{
    // Both masks share one word, so a reader can't pair a new mute with an old solo.
    gmMixWord.store (static_cast<uint32_t> (muted) | static_cast<uint32_t> (soloed) << 16, std::memory_order_relaxed);
}

juce::String VezivurEZProcessor::getGmChannelSoundName (int channel) const
{
    if (static_cast<unsigned> (channel) >= static_cast<unsigned> (numGmChannels))
        return {};
    // Reads the latest published bank, since activeBank belongs to the audio thread.
    const auto& data = gmBank.latest();
    if (channel == performance::GmPlayer::percussionChannel)
    {
        // The kit setting comes first: while it is on, the kit's name is shown even with a bank
        // loaded.
        if (getPerformanceSettings().drums)
            return "Drum kit";
        if (data.loaded() && ! data.bank.percussion.empty())
            return juce::String::fromUTF8 (data.bank.name.c_str()) + " drums";
        return "FM drums";
    }
    const int program = getGmProgram (channel);
    if (data.loaded())
        if (const int set = data.bank.melodicSet (0, 0); set >= 0)
            if (const auto& sound = data.bank.melodic[(size_t) set].sounds[(size_t) program]; ! sound.blank && ! sound.name.empty())
                return juce::String::fromUTF8 (sound.name.c_str());
    return juce::String::fromUTF8 (gm::programName (program));
}

bool VezivurEZProcessor::loadGmBank (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }
    // Checked before reading, so an oversized file is never brought into memory. loadGmBankData
    // checks again for bytes that come from a saved project.
    if (file.getSize() > (juce::int64) gmstate::maxBankBytes)
    {
        error = "not a WOPN bank (too large): " + file.getFileName();
        return false;
    }
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    return loadGmBankData ({ bytes, bytes + block.getSize() }, file.getFileNameWithoutExtension(), error);
}

bool VezivurEZProcessor::loadGmBankData (const std::vector<uint8_t>& bytes, const juce::String& name, juce::String& error)
{
    if (bytes.size() > gmstate::maxBankBytes)
    {
        error = "not a WOPN bank (too large)";
        return false;
    }
    const auto read = patches::readWopn (bytes);
    if (! read.ok())
    {
        error = juce::String::fromUTF8 (read.error.c_str());
        return false;
    }
    // The new bank is built completely before it is published, so every failure above leaves the
    // current one playing.
    auto data = std::make_unique<GmBankData>();
    data->bank = gm::bankFromWopn (read.bank, name.toStdString());
    // Melodic before percussion is the order gmNoteSound's index arithmetic relies on.
    for (const auto* sets : { &data->bank.melodic, &data->bank.percussion })
        for (const auto& set : *sets)
            for (const auto& sound : set.sounds)
                data->patches.push_back (patchBytesOf (sound.values));
    // These bytes are also what makes loaded() true.
    data->fileBytes = bytes;
    gmBank.publish (std::move (data));
    return true;
}

// An empty bank has no file bytes, so loaded() is false and new notes take built-in sounds.
void VezivurEZProcessor::clearGmBank() { gmBank.publish (std::make_unique<GmBankData>()); }

juce::String VezivurEZProcessor::getGmBankName() const
{
    const auto& data = gmBank.latest();
    return data.loaded() ? juce::String::fromUTF8 (data.bank.name.c_str()) : juce::String();
}

gmstate::Saved VezivurEZProcessor::gmState() const
{
    gmstate::Saved saved;
    saved.mix = gmMixWord.load (std::memory_order_relaxed);
    const auto& data = gmBank.latest();
    if (data.loaded())
    {
        saved.bankName = juce::String::fromUTF8 (data.bank.name.c_str());
        saved.bankBytes = data.fileBytes;
    }
    return saved;
}

void VezivurEZProcessor::setGmState (const gmstate::Saved& saved)
{
    gmMixWord.store (saved.mix, std::memory_order_relaxed);
    // A damaged bank in a project plays the built-in map rather than nothing.
    juce::String error;
    // Without bank bytes, or when they fail to load, a bank left from the previous state is
    // removed. If none was loaded, nothing is published.
    if (saved.bankBytes.empty() || ! loadGmBankData (saved.bankBytes, saved.bankName, error))
        if (gmBank.latest().loaded())
            clearGmBank();
}
