#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What a bounce asks for, as read from the command line.
struct RenderOptions
{
    juce::File midiFile;      // empty: the built-in demo phrase
    juce::File outputFile;
    juce::File stateFile;     // empty: no saved state applied
    juce::File saveStateFile; // empty: the final state is not written
    juce::File bankFile;      // empty: the built-in GM map
    juce::File patchFile;     // empty: no sound file applied
    juce::File bundle;
    juce::String program;     // number or name; empty: the instance's own (or the demo's tour)
    double sampleRate = 48000.0;
    int blockSize = 512;
    int channels = 2;
    // 32-bit float by default: the instrument's +9 dB Output takes a dense song past 0 dBFS,
    // which float keeps and PCM would clip.
    enum class SampleFormat { float32, pcm24, pcm16 };
    SampleFormat format = SampleFormat::float32;
    double tailSeconds = 2.0;
    std::optional<double> gainDb; // the instrument's Output parameter, when given
    bool quiet = false;
    juce::File vgmFile;       // empty: no VGM recording
    bool vgmOnly = false;     // the VGM without the WAV

    // How the instrument is played; each one given replaces the instance's own setting.
    std::optional<int> velocityPercent;
    std::optional<juce::String> voiceMode; // poly, mono, legato
    std::optional<int> glideMs;
    std::optional<bool> sustainPedal;
    std::optional<juce::String> ccMap;     // off, community
    // The whole console: six parts on MIDI channels 1-6, drums on channel 6's DAC, channel 3's
    // operators on their own MIDI channels.
    bool multi = false;
    bool gm = false;
    bool drums = false;
    std::optional<juce::String> ch3;       // normal, special
    std::optional<bool> psg;               // MIDI channels 7-9 the PSG's tones, 10 its noise
    std::optional<bool> hqResampling;      // --resampling hq / linear
};

int bitsPerSample (RenderOptions::SampleFormat format);
juce::String formatName (RenderOptions::SampleFormat format);

inline constexpr double minRenderRate = 22050.0;
inline constexpr double maxRenderRate = 192000.0;
inline constexpr int maxRenderBlock = 8192;

// Parses argv; on failure returns nothing and sets `error` to a one-line message.
// `help` is set when usage was asked for.
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error, bool& help);

juce::String renderUsage();
