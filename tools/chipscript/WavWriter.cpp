/*
 * Writes stereo WAV files as 32-bit float or 24-bit PCM. The frame count is unknown at the start,
 * so open writes a header for zero frames, write appends interleaved samples after it, and finish
 * goes back to fill in the real sizes. The calls must come in that order. A failed write is
 * remembered in ok_, which makes later writes and finish return false.
 */
#include "WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace chipscript
{
namespace
{

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatIeeeFloat = 3;
constexpr uint16_t Channels = 2;

void put16(unsigned char*& out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value & 0xFFu);
    out[1] = static_cast<unsigned char>((value >> 8) & 0xFFu);
    out += 2;
}

// Low half first, so the bytes come out little-endian on any host: 0x12345678 becomes 78 56 34 12.
void put32(unsigned char*& out, uint32_t value)
{
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

void putTag(unsigned char*& out, const char* tag)
{
    std::memcpy(out, tag, 4);
    out += 4;
}

uint32_t bytesPerSample(SampleFormat format)
{
    return format == SampleFormat::Float32 ? 4u : 3u;
}

} // namespace

// Closes a file that finish has not closed, without updating its header, which still states zero
// frames.
WavWriter::~WavWriter()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

bool WavWriter::open(const std::string& path, uint32_t sampleRate, SampleFormat format)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr)
        return false;
    sampleRate_ = sampleRate;
    format_ = format;
    frames_ = 0;
    ok_ = writeHeader(0);
    return ok_;
}

// Float files carry an 18-byte format chunk and a fact chunk, as non-PCM WAV requires;
// PCM files the plain 16-byte format chunk.
bool WavWriter::writeHeader(uint32_t frames)
{
    const bool isFloat = format_ == SampleFormat::Float32;
    const uint32_t blockAlign = Channels * bytesPerSample(format_);
    const uint32_t dataBytes = frames * blockAlign;
    const uint32_t fmtBytes = isFloat ? 18 : 16;
    const uint32_t factBytes = isFloat ? 12 : 0;

    unsigned char header[64];
    unsigned char* out = header;
    putTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte tag and size field: 36 plus the data for PCM, 50
    // plus the data for float. The whole header is 44 or 58 bytes, so it fits the 64-byte array.
    put32(out, 4 + (8 + fmtBytes) + factBytes + 8 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, fmtBytes);
    put16(out, isFloat ? FormatIeeeFloat : FormatPcm);
    put16(out, Channels);
    put32(out, sampleRate_);
    put32(out, sampleRate_ * blockAlign);
    put16(out, blockAlign);
    put16(out, bytesPerSample(format_) * 8);
    if (isFloat)
    {
        put16(out, 0);  // no extension
        putTag(out, "fact");
        put32(out, 4);
        put32(out, frames);
    }
    putTag(out, "data");
    put32(out, dataBytes);
    const auto size = static_cast<size_t>(out - header);
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, size, file_) == size;
}

int32_t WavWriter::toPcm24(float sample)
{
    const double scaled = std::nearbyint(static_cast<double>(sample) * 8388608.0);
    // Full scale is not symmetric: 1.0 scales to 8388608 and is clamped to 8388607, while -1.0
    // gives exactly -8388608. Clamping comes before the cast because converting an out-of-range
    // double to an integer is undefined.
    return static_cast<int32_t>(std::clamp(scaled, -8388608.0, 8388607.0));
}

bool WavWriter::write(const float* left, const float* right, size_t count)
{
    if (file_ == nullptr || !ok_)
        return false;
    // Room for 4096 frames of two 4-byte samples, the larger format; PCM fills 6 of the 8 bytes
    // per frame.
    unsigned char buffer[4096 * 8];
    size_t done = 0;
    while (done < count)
    {
        const size_t frames = std::min<size_t>(count - done, 4096);
        unsigned char* out = buffer;
        for (size_t i = 0; i < frames; ++i)
        {
            for (const float sample : {left[done + i], right[done + i]})
            {
                if (format_ == SampleFormat::Float32)
                {
                    uint32_t bits = 0;
                    std::memcpy(&bits, &sample, 4);
                    put32(out, bits);
                }
                else
                {
                    const auto bits = static_cast<uint32_t>(toPcm24(sample));
                    out[0] = static_cast<unsigned char>(bits & 0xFFu);
                    out[1] = static_cast<unsigned char>((bits >> 8) & 0xFFu);
                    out[2] = static_cast<unsigned char>((bits >> 16) & 0xFFu);
                    out += 3;
                }
            }
        }
        const auto size = static_cast<size_t>(out - buffer);
        if (std::fwrite(buffer, 1, size, file_) != size)
        {
            ok_ = false;
            return false;
        }
        done += frames;
    }
    frames_ += count;
    return true;
}

bool WavWriter::finish()
{
    if (file_ == nullptr)
        return false;
    bool ok = ok_ && frames_ <= 0xFFFFFFFFull / 8;
    if (ok)
        ok = writeHeader(static_cast<uint32_t>(frames_));
    // fclose stands first so that the file is closed even after an earlier failure. Its result
    // matters too, since buffered data may fail to reach the disk here. Clearing file_ afterwards
    // keeps the destructor from closing it again.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

} // namespace chipscript
