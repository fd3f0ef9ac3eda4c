#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// A WAV file dropped on a drum pad, read and turned into the kit's 8-bit format. Message thread.
namespace drumsamplefile
{
// The pad's bytes, or empty with a one-line reason for the footer.
struct PadLoad
{
    std::vector<uint8_t> bytes;
    juce::String error;
};

// Larger files are refused before anything is read: two seconds of 384 kHz 32-bit stereo fits.
inline constexpr int64_t maxFileBytes = 64 * 1024 * 1024;

PadLoad loadPadSample (const juce::File& file);
// The same from a whole file in memory (a drag from another application, a test).
PadLoad loadPadSample (const void* data, size_t size);
} // namespace drumsamplefile
