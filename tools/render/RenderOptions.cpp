#include "RenderOptions.h"

#include <cmath>

namespace
{
bool parseNumber (const juce::String& text, double& out)
{
    const auto t = text.trim();
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;
    out = t.getDoubleValue();
    return std::isfinite (out);
}

bool parseInteger (const juce::String& text, int& out)
{
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > 9 || ! t.containsOnly ("0123456789"))
        return false;
    out = t.getIntValue();
    return true;
}
} // namespace

int bitsPerSample (RenderOptions::SampleFormat format)
{
    return format == RenderOptions::SampleFormat::pcm16 ? 16 : format == RenderOptions::SampleFormat::pcm24 ? 24 : 32;
}

juce::String formatName (RenderOptions::SampleFormat format)
{
    return format == RenderOptions::SampleFormat::float32 ? "32-bit float" : juce::String (bitsPerSample (format)) + "-bit";
}

juce::String renderUsage()
{
    return "usage: brakka-render [options] -o OUT.wav\n"
           "  -o, --out FILE        WAV file to write (required, unless --vgm-only)\n"
           "  -m, --midi FILE       Standard MIDI File to play (default: a built-in demo phrase)\n"
           "  -p, --program P       factory program, by number (0-45) or name\n"
           "  -r, --rate HZ         sample rate, 22050 to 192000 (default 48000)\n"
           "  -b, --block N         block size, 1 to 8192 (default 512)\n"
           "      --mono            render the mono layout instead of stereo\n"
           "      --pcm24, --pcm16  write 24-bit or 16-bit PCM instead of 32-bit float (the default, which\n"
           "                        keeps peaks above 0 dBFS that PCM would clip; --float asks for it)\n"
           "  -g, --gain DB         set the instrument's Output (-24 to +18 dB; its default is +9)\n"
           "      --tail SECONDS    time rendered after the last event (default 2)\n"
           "  -s, --state FILE      apply a saved state (as written by --save-state) before playing\n"
           "      --save-state FILE write the instrument's state after playing\n"
           "      --patch FILE      play the sound in a sound file (.tfi .vgi .dmp .y12 .opm .fui)\n"
           "      --plugin PATH     the .vst3 bundle to load (default: the one installed beside this program,\n"
           "                        else this build's, ~/.vst3, /usr/lib/vst3)\n"
           "      --resampling linear|hq  how the chip's 53267 Hz reach the sample rate (default: the\n"
           "                        instance's own, linear unless a state says hq; hq: a band-limited\n"
           "                        filter, no images of high partials folding back, its delay taken out)\n"
           "  -q, --quiet           no progress output\n"
           "      --vgm FILE        also record the chip's register writes as a VGM file (.vgz: gzip)\n"
           "      --vgm-only FILE   record the VGM file and write no WAV\n"
           "      --velocity PCT    velocity sensitivity, 0 to 100 % (default 0: every note alike)\n"
           "      --voice-mode M    poly (six voices, the default), mono or legato\n"
           "      --glide MS        mono and legato glide time, 0 to 5000 ms (default 0)\n"
           "      --sustain on|off  whether the sustain pedal (CC 64) holds notes (default off)\n"
           "      --cc-map off|community  MIDI controllers set the sound by the community map\n"
           "      --multi           MIDI channels 1-6 each play their own part on their own FM channel\n"
           "                        (program changes pick each part's sound; velocity, voice mode and\n"
           "                        glide given here apply to every part)\n"
           "      --gm              General MIDI: all sixteen MIDI channels share the voices, each with its\n"
           "                        GM program, volume, pan and bend (with --drums, 10 plays the kit)\n"
           "      --bank FILE.wopn  General MIDI plays the bank's sounds in place of the built-in map\n"
           "                        (kept in the state; its percussion plays MIDI 10 while the drums are off)\n"
           "      --drums           MIDI channels 10 and 6 play the drum kit on channel 6's DAC\n"
           "      --ch3 normal|special  special: MIDI channels 11, 12, 13 and 3 play channel 3's operators 1-4\n"
           "      --psg on|off      on: MIDI channels 7-9 play the PSG's tones, 10 its noise (while the drums\n"
           "                        are off), mixed with the FM chip and recorded in the VGM (default off)\n"
           "A VGM holds the register writes only: the DAC-distortion (ladder) switch has no place in it,\n"
           "so a VGM player sounds the way its own chip model does, whatever the switch says.\n";
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error, bool& help)
{
    RenderOptions options;
    help = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto value = [&] (juce::String& out) -> bool
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        const auto fileValue = [&] (juce::File& out) -> bool
        {
            juce::String text;
            if (! value (text))
                return false;
            if (text.isEmpty())
            {
                error = arg + " needs a file name";
                return false;
            }
            out = juce::File::getCurrentWorkingDirectory().getChildFile (text);
            return true;
        };

        juce::String text;
        if (arg == "-h" || arg == "--help")
        {
            help = true;
            return std::nullopt;
        }
        else if (arg == "-o" || arg == "--out")
        {
            if (! fileValue (options.outputFile))
                return std::nullopt;
        }
        else if (arg == "-m" || arg == "--midi")
        {
            if (! fileValue (options.midiFile))
                return std::nullopt;
        }
        else if (arg == "-s" || arg == "--state")
        {
            if (! fileValue (options.stateFile))
                return std::nullopt;
        }
        else if (arg == "--save-state")
        {
            if (! fileValue (options.saveStateFile))
                return std::nullopt;
        }
        else if (arg == "--patch")
        {
            if (! fileValue (options.patchFile))
                return std::nullopt;
        }
        else if (arg == "--bank")
        {
            if (! fileValue (options.bankFile))
                return std::nullopt;
        }
        else if (arg == "--vgm" || arg == "--vgm-only")
        {
            if (! fileValue (options.vgmFile))
                return std::nullopt;
            options.vgmOnly = arg == "--vgm-only";
        }
        else if (arg == "--plugin")
        {
            if (! fileValue (options.bundle))
                return std::nullopt;
        }
        else if (arg == "-p" || arg == "--program")
        {
            if (! value (options.program))
                return std::nullopt;
            if (options.program.trim().isEmpty())
            {
                error = "--program needs a number or a name";
                return std::nullopt;
            }
        }
        else if (arg == "-r" || arg == "--rate")
        {
            if (! value (text))
                return std::nullopt;
            if (! parseNumber (text, options.sampleRate) || options.sampleRate < minRenderRate
                || options.sampleRate > maxRenderRate)
            {
                error = "unsupported sample rate '" + text + "' (use 22050 to 192000)";
                return std::nullopt;
            }
        }
        else if (arg == "-b" || arg == "--block")
        {
            if (! value (text))
                return std::nullopt;
            if (! parseInteger (text, options.blockSize) || options.blockSize < 1 || options.blockSize > maxRenderBlock)
            {
                error = "unsupported block size '" + text + "' (use 1 to 8192)";
                return std::nullopt;
            }
        }
        else if (arg == "-g" || arg == "--gain")
        {
            double gain = 0.0;
            if (! value (text))
                return std::nullopt;
            if (! parseNumber (text, gain) || gain < -24.0 || gain > 18.0)
            {
                error = "unsupported gain '" + text + "' (use -24 to 18 dB)";
                return std::nullopt;
            }
            options.gainDb = gain;
        }
        else if (arg == "--tail")
        {
            if (! value (text))
                return std::nullopt;
            if (! parseNumber (text, options.tailSeconds) || options.tailSeconds < 0.0 || options.tailSeconds > 60.0)
            {
                error = "unsupported tail '" + text + "' (use 0 to 60 seconds)";
                return std::nullopt;
            }
        }
        else if (arg == "--velocity" || arg == "--glide")
        {
            const bool velocity = arg == "--velocity";
            const int maximum = velocity ? 100 : 5000;
            int amount = 0;
            if (! value (text))
                return std::nullopt;
            if (! parseInteger (text, amount) || amount > maximum)
            {
                error = "unsupported " + arg.substring (2) + " '" + text + "' (use 0 to " + juce::String (maximum)
                        + (velocity ? " %)" : " ms)");
                return std::nullopt;
            }
            (velocity ? options.velocityPercent : options.glideMs) = amount;
        }
        else if (arg == "--voice-mode" || arg == "--cc-map" || arg == "--sustain" || arg == "--ch3"
                 || arg == "--resampling" || arg == "--psg")
        {
            if (! value (text))
                return std::nullopt;
            const juce::StringArray choices = arg == "--voice-mode" ? juce::StringArray { "poly", "mono", "legato" }
                                              : arg == "--cc-map"   ? juce::StringArray { "off", "community" }
                                              : arg == "--ch3"      ? juce::StringArray { "normal", "special" }
                                              : arg == "--resampling" ? juce::StringArray { "linear", "hq" }
                                                                    : juce::StringArray { "on", "off" };
            if (! choices.contains (text))
            {
                error = "unsupported " + arg.substring (2) + " '" + text + "' (use " + choices.joinIntoString (", ") + ")";
                return std::nullopt;
            }
            if (arg == "--voice-mode")
                options.voiceMode = text;
            else if (arg == "--cc-map")
                options.ccMap = text;
            else if (arg == "--ch3")
                options.ch3 = text;
            else if (arg == "--resampling")
                options.hqResampling = text == "hq";
            else if (arg == "--psg")
                options.psg = text == "on";
            else
                options.sustainPedal = text == "on";
        }
        else if (arg == "--mono")
            options.channels = 1;
        else if (arg == "--multi")
            options.multi = true;
        else if (arg == "--gm")
            options.gm = true;
        else if (arg == "--drums")
            options.drums = true;
        else if (arg == "--float")
            options.format = RenderOptions::SampleFormat::float32;
        else if (arg == "--pcm24")
            options.format = RenderOptions::SampleFormat::pcm24;
        else if (arg == "--pcm16")
            options.format = RenderOptions::SampleFormat::pcm16;
        else if (arg == "-q" || arg == "--quiet")
            options.quiet = true;
        else
        {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }

    if (options.multi && options.gm)
    {
        error = "--multi and --gm are two different modes: give one of them";
        return std::nullopt;
    }
    if (options.vgmFile != juce::File() && options.sampleRate > std::floor (options.sampleRate))
    {
        error = "a VGM recording needs a whole-number sample rate";
        return std::nullopt;
    }
    if (options.outputFile == juce::File() && ! options.vgmOnly)
    {
        error = "no output file given (use -o OUT.wav)";
        return std::nullopt;
    }
    return options;
}
