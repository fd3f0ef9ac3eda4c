#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Minimal streaming writer for stereo WAV files: 32-bit float or 24-bit PCM, little-endian.
// The header is written with placeholder sizes and completed by finish().
namespace chipscript
{

enum class SampleFormat
{
    Float32,
    Pcm24,
};

class WavWriter
{
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // Creates (or truncates) the file and writes the header. False if the file cannot be opened.
    bool open(const std::string& path, uint32_t sampleRate, SampleFormat format);

    // Appends count stereo frames. Samples are clipped to -1..1 for PCM.
    bool write(const float* left, const float* right, size_t count);

    // Fills in the sizes and closes the file. False on any write error since open().
    bool finish();

    // 24-bit sample for a float: scaled by 2^23, rounded to nearest, clipped.
    static int32_t toPcm24(float sample);

private:
    bool writeHeader(uint32_t frames);

    std::FILE* file_ = nullptr;
    uint32_t sampleRate_ = 0;
    SampleFormat format_ = SampleFormat::Float32;
    uint64_t frames_ = 0;
    bool ok_ = false;
};

} // namespace chipscript
