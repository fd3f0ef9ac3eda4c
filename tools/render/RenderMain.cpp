// brakka-render: plays MIDI through the built VST3 and writes a WAV file.
#include "DemoPhrase.h"
#include "GmState.h"
#include "MidiFileInput.h"
#include "PluginLoader.h"
#include "PatchFile.h"
#include "PatchParameters.h"
#include "PerformanceState.h"
#include "RenderOptions.h"
#include "VgmRecording.h"
#include "WopnBank.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <unistd.h>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "brakka-render: " << message << std::endl;
    return 1;
}

int findProgram (juce::AudioPluginInstance& plugin, const juce::String& wanted)
{
    const auto text = wanted.trim();
    if (text.containsOnly ("0123456789") && text.length() <= 3)
    {
        const int n = text.getIntValue();
        return n < plugin.getNumPrograms() ? n : -1;
    }
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i).equalsIgnoreCase (text))
            return i;
    return -1;
}

// The instrument's own "VC2!" block inside the host-side VST3 state.
juce::MemoryBlock ownState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, component;
    plugin.getStateInformation (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    const auto* bytes = static_cast<const char*> (component.getData());
    for (size_t i = 0; i + 8 < component.getSize(); ++i)
        if (std::memcmp (bytes + i, "VC2!", 4) == 0)
            return juce::MemoryBlock (bytes + i, component.getSize() - i);
    return {};
}

void applyOwnState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (host, block);
    plugin.setStateInformation (block.getData(), (int) block.getSize());
}

// Sets the chip parameters of a sound file's sound in the instrument's own state and gives the
// state back; everything else in it (program number, LFO, output, bend range) stays.
bool applySound (juce::AudioPluginInstance& plugin, const patches::Patch& sound, juce::String& error)
{
    const auto own = ownState (plugin);
    auto xml = own.getSize() > 8 ? juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize()) : nullptr;
    if (xml == nullptr)
    {
        error = "the instrument returned no state";
        return false;
    }
    for (const auto& value : patches::patchToParameters (sound))
    {
        auto* parameter = xml->getChildByAttribute ("id", juce::String (value.id));
        if (parameter == nullptr)
        {
            error = "the instrument's state has no parameter " + juce::String (value.id);
            return false;
        }
        parameter->setAttribute ("value", (double) value.value);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    applyOwnState (plugin, block);
    return true;
}

// In multi mode every part plays as the command line asks: its attributes in the PARTS element
// (made when missing; the instrument fills in what a part leaves out).
void applyToParts (juce::ValueTree& tree, const RenderOptions& options)
{
    static const juce::Identifier partsType ("PARTS"), partType ("PART");
    auto parts = tree.getChildWithName (partsType);
    if (! parts.isValid())
    {
        parts = juce::ValueTree (partsType);
        tree.appendChild (parts, nullptr);
    }
    while (parts.getNumChildren() < 6)
        parts.appendChild (juce::ValueTree (partType), nullptr);
    for (auto part : parts)
    {
        if (options.velocityPercent)
            part.setProperty ("velocity", *options.velocityPercent, nullptr);
        if (options.glideMs)
            part.setProperty ("glide", *options.glideMs, nullptr);
        // A part has one voice: poly asks for nothing it can do, so it stays as it is.
        if (options.voiceMode && *options.voiceMode != "poly")
            part.setProperty ("voiceMode", *options.voiceMode, nullptr);
    }
}

// Puts the performance settings asked for on the command line into the instrument's own state
// (the PERFORMANCE element beside the parameters), keeping the ones not asked for.
bool applyPerformance (juce::AudioPluginInstance& plugin, const RenderOptions& options, juce::String& error)
{
    if (! options.velocityPercent && ! options.voiceMode && ! options.glideMs && ! options.sustainPedal && ! options.ccMap
        && ! options.multi && ! options.gm && ! options.drums && ! options.ch3 && ! options.psg)
        return true;
    const auto own = ownState (plugin);
    auto xml = own.getSize() > 8 ? juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize()) : nullptr;
    if (xml == nullptr)
    {
        error = "the instrument returned no state";
        return false;
    }
    auto tree = juce::ValueTree::fromXml (*xml);
    auto settings = performancestate::fromTree (tree.getChildWithName (performancestate::elementType));
    if (options.velocityPercent)
        settings.velocityPercent = *options.velocityPercent;
    if (options.glideMs)
        settings.glideMs = *options.glideMs;
    if (options.sustainPedal)
        settings.sustainPedal = *options.sustainPedal;
    if (options.voiceMode)
        settings.voiceMode = *options.voiceMode == "mono"     ? performance::VoiceMode::mono
                             : *options.voiceMode == "legato" ? performance::VoiceMode::legato
                                                              : performance::VoiceMode::poly;
    if (options.ccMap)
        settings.ccMap = *options.ccMap == "community" ? performance::CcMap::community : performance::CcMap::off;
    if (options.multi)
        settings.mode = performance::Mode::multi;
    if (options.gm)
        settings.mode = performance::Mode::gm;
    if (options.drums)
        settings.drums = true;
    if (options.ch3)
        settings.ch3Special = *options.ch3 == "special";
    if (options.psg)
        settings.psg = *options.psg;
    tree.removeChild (tree.getChildWithName (performancestate::elementType), nullptr);
    tree.appendChild (performancestate::toTree (settings), nullptr);
    if (settings.mode == performance::Mode::multi)
        applyToParts (tree, options);
    juce::MemoryBlock block;
    if (auto edited = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*edited, block);
    applyOwnState (plugin, block);
    return true;
}

// Puts a WOPN bank (already checked) into the instrument's own state, as the editor's "Open
// bank…" keeps it with a project.
bool applyBank (juce::AudioPluginInstance& plugin, const RenderOptions& options, const juce::MemoryBlock& bank, juce::String& error)
{
    if (options.bankFile == juce::File())
        return true;
    const auto own = ownState (plugin);
    auto xml = own.getSize() > 8 ? juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize()) : nullptr;
    if (xml == nullptr)
    {
        error = "the instrument returned no state";
        return false;
    }
    auto tree = juce::ValueTree::fromXml (*xml);
    auto saved = gmstate::fromTree (tree.getChildWithName (gmstate::elementType));
    const auto* bytes = static_cast<const uint8_t*> (bank.getData());
    saved.bankBytes.assign (bytes, bytes + bank.getSize());
    saved.bankName = options.bankFile.getFileNameWithoutExtension();
    tree.removeChild (tree.getChildWithName (gmstate::elementType), nullptr);
    tree.appendChild (gmstate::toTree (saved), nullptr);
    juce::MemoryBlock block;
    if (auto edited = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*edited, block);
    applyOwnState (plugin, block);
    return true;
}

// Sets the rate conversion asked for on the command line in the instrument's own state: the
// "resampling" attribute of its root, there only for hq.
bool applyResampling (juce::AudioPluginInstance& plugin, const RenderOptions& options, juce::String& error)
{
    if (! options.hqResampling)
        return true;
    const auto own = ownState (plugin);
    auto xml = own.getSize() > 8 ? juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize()) : nullptr;
    if (xml == nullptr)
    {
        error = "the instrument returned no state";
        return false;
    }
    if (*options.hqResampling)
        xml->setAttribute ("resampling", "hq");
    else
        xml->removeAttribute ("resampling");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    applyOwnState (plugin, block);
    return true;
}

// Writes through a temporary sibling that replaces the target only when complete.
bool writeFileAtomically (const juce::File& target,
                          const std::function<bool (std::unique_ptr<juce::OutputStream>)>& write, juce::String& error)
{
    if (! target.getParentDirectory().isDirectory())
    {
        error = "no such folder: " + target.getParentDirectory().getFullPathName();
        return false;
    }
    juce::TemporaryFile temp (target);
    std::unique_ptr<juce::OutputStream> stream = temp.getFile().createOutputStream();
    if (stream == nullptr || ! write (std::move (stream)))
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + target.getFullPathName();
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    bool help = false;
    const auto parsed = parseRenderOptions (args, error, help);
    if (help)
    {
        std::cout << renderUsage();
        return 0;
    }
    if (! parsed)
    {
        std::cerr << "brakka-render: " << error << "\n" << renderUsage();
        return 2;
    }
    auto options = *parsed;

    // Check every input before loading the instrument, so a typo fails at once.
    juce::MidiMessageSequence events;
    if (options.midiFile != juce::File() && ! readMidiFile (options.midiFile, events, error))
        return fail (error);

    juce::MemoryBlock state;
    if (options.stateFile != juce::File())
    {
        if (! options.stateFile.existsAsFile() || ! options.stateFile.loadFileAsData (state))
            return fail ("cannot read state file: " + options.stateFile.getFullPathName());
        if (state.getSize() < 9 || std::memcmp (state.getData(), "VC2!", 4) != 0)
            return fail ("not a saved state of this instrument: " + options.stateFile.getFullPathName());
    }

    patches::Patch sound;
    if (options.patchFile != juce::File())
    {
        const auto read = patches::readPatchFile (options.patchFile.getFullPathName().toStdString());
        if (! read.ok())
            return fail (juce::String::fromUTF8 (read.error.c_str()));
        sound = read.voices.front();
    }

    juce::MemoryBlock bank;
    if (options.bankFile != juce::File())
    {
        const auto read = patches::readWopnFile (options.bankFile.getFullPathName().toStdString());
        if (! read.ok())
            return fail (juce::String::fromUTF8 (read.error.c_str()));
        if (! options.bankFile.loadFileAsData (bank) || bank.getSize() > gmstate::maxBankBytes)
            return fail ("cannot read bank file: " + options.bankFile.getFullPathName());
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto bundle = options.bundle != juce::File() ? options.bundle : hostkit::defaultBundle();
    auto plugin = hostkit::load (bundle, options.sampleRate, options.blockSize, options.channels, error);
    if (plugin == nullptr)
        return fail (error);

    int program = -1;
    if (options.program.isNotEmpty())
    {
        program = findProgram (*plugin, options.program);
        if (program < 0)
            return fail ("unknown program '" + options.program + "'");
    }
    if (! state.isEmpty())
        applyOwnState (*plugin, state);
    if (program >= 0)
        plugin->setCurrentProgram (program);
    if (options.patchFile != juce::File() && ! applySound (*plugin, sound, error))
        return fail (error);
    if (! applyPerformance (*plugin, options, error))
        return fail (error);
    if (! applyResampling (*plugin, options, error))
        return fail (error);
    if (! applyBank (*plugin, options, bank, error))
        return fail (error);
    if (options.gainDb)
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (100) == "Output" && parameter->getLabel() == "dB")
                parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (*options.gainDb, 1)));
    }
    if (options.midiFile == juce::File())
        events = demoPhrase (state.isEmpty() ? program : std::max (program, plugin->getCurrentProgram()));

    // A file from the wild may leave notes held: in General MIDI its end releases every channel,
    // so the tail (and a game playing the VGM) hears them end.
    if (options.gm && events.getNumEvents() > 0)
    {
        const double end = events.getEndTime();
        for (int channel = 1; channel <= 16; ++channel)
            events.addEvent (juce::MidiMessage::allNotesOff (channel).withTimeStamp (end));
        events.updateMatchedPairs();
    }

    const double rate = options.sampleRate;
    const double lastEvent = events.getEndTime();
    const int channels = plugin->getMainBusNumOutputChannels();
    const auto totalSamples = (int64_t) std::ceil ((lastEvent + options.tailSeconds) * rate) + 1;
    // A WAV file's size field is 32 bits.
    const auto bytesPerFrame = (int64_t) channels * bitsPerSample (options.format) / 8;
    if (totalSamples > (int64_t) (0xffffffffLL - 1024) / bytesPerFrame)
        return fail ("the MIDI is too long for one WAV file (" + juce::String (lastEvent / 60.0, 1) + " minutes)");
    const bool showProgress = ! options.quiet && isatty (STDERR_FILENO) && totalSamples > (int64_t) (rate * 5);

    std::unique_ptr<VgmRecording> recording;
    if (options.vgmFile != juce::File())
    {
        if (! options.vgmFile.getParentDirectory().isDirectory())
            return fail ("no such folder: " + options.vgmFile.getParentDirectory().getFullPathName());
        // The take waits on disk beside the file it becomes, not in the temporary folder, which
        // may be memory.
        recording = VgmRecording::start (*plugin, error, options.vgmFile.getSiblingFile (
                                             "." + options.vgmFile.getFileName() + ".take"));
        if (recording == nullptr)
            return fail (error);
    }

    // The instrument's delay (the HQ rate conversion has one) is taken out as a DAW's bounce does:
    // its first samples are left out of the file and as many more rendered at the end.
    const auto latency = (int64_t) std::max (0, plugin->getLatencySamples());

    // Rendered block by block straight into the file, so long bounces need little memory.
    float peak = 0.0f;
    const auto renderBlocks = [&] (juce::AudioFormatWriter* writer)
    {
        juce::AudioBuffer<float> block (channels, options.blockSize);
        juce::MidiBuffer midi;
        int next = 0;
        int lastPercent = -1;
        for (int64_t start = 0; start < totalSamples + latency; start += options.blockSize)
        {
            const int n = (int) std::min<int64_t> (options.blockSize, totalSamples + latency - start);
            block.setSize (channels, n, false, false, true);
            block.clear();
            midi.clear();
            while (next < events.getNumEvents())
            {
                const auto& message = events.getEventPointer (next)->message;
                const auto position = (int64_t) std::llround (message.getTimeStamp() * rate);
                if (position >= start + n)
                    break;
                midi.addEvent (message, (int) std::max<int64_t> (0, position - start));
                ++next;
            }
            plugin->processBlock (block, midi);
            if (recording != nullptr)
                recording->collect();
            const int from = (int) std::clamp<int64_t> (latency - start, 0, n);
            if (from < n)
                peak = std::max (peak, block.getMagnitude (from, n - from));
            if (writer != nullptr && from < n && ! writer->writeFromAudioSampleBuffer (block, from, n - from))
                return false;

            if (showProgress)
            {
                const int percent = (int) (100 * (start + n) / (totalSamples + latency));
                if (percent != lastPercent)
                    std::fprintf (stderr, "\rrendering %3d%%", lastPercent = percent);
            }
        }
        if (showProgress)
            std::fprintf (stderr, "\r              \r");
        return writer == nullptr || writer->flush();
    };
    const bool wrote = options.vgmOnly || writeFileAtomically (options.outputFile, [&] (std::unique_ptr<juce::OutputStream> stream)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), rate, (unsigned) channels, bitsPerSample (options.format), {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // now owned by the writer
        return renderBlocks (writer.get());
    }, error);
    if (! wrote)
        return fail (error);
    if (options.vgmOnly)
        renderBlocks (nullptr);
    if (recording != nullptr)
    {
        const auto title = options.midiFile != juce::File() ? options.midiFile.getFileNameWithoutExtension()
                                                             : juce::String ("BrakkaLabs FM demo phrase");
        if (! recording->finish (options.vgmFile, (uint32_t) rate, (uint64_t) totalSamples, title,
                                 plugin->getProgramName (plugin->getCurrentProgram()), error))
            return fail (error);
    }

    if (options.saveStateFile != juce::File())
    {
        const auto own = ownState (*plugin);
        if (own.isEmpty())
            return fail ("the instrument returned no state");
        if (! writeFileAtomically (options.saveStateFile, [&] (std::unique_ptr<juce::OutputStream> s)
                                   {
                                       const bool ok = s->write (own.getData(), own.getSize());
                                       s->flush();
                                       return ok;
                                   }, error))
            return fail (error);
    }

    if (recording != nullptr && ! options.quiet)
        std::cout << "wrote " << options.vgmFile.getFullPathName() << " (" << recording->writeCount()
                  << " register writes)" << std::endl;
    if (options.vgmOnly)
        return 0;
    std::cout << "wrote " << options.outputFile.getFullPathName() << " ("
              << juce::String ((double) totalSamples / rate, 2) << " s, " << (int) rate << " Hz, "
              << (channels == 1 ? "mono" : "stereo") << ", " << formatName (options.format)
              << ", peak " << juce::String (juce::Decibels::gainToDecibels (peak, -120.0f), 1) << " dBFS)" << std::endl;
    if (peak > 1.0f && options.format != RenderOptions::SampleFormat::float32)
        std::cerr << "brakka-render: warning: the peak is above 0 dBFS, so the " << formatName (options.format)
                  << " file is clipped (leave out --pcm" << bitsPerSample (options.format) << ", or use a lower --gain)"
                  << std::endl;
    return 0;
}
