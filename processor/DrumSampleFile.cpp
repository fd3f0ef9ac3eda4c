#include "DrumSampleFile.h"

#include "KitSampleConversion.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace drumsamplefile
{
namespace
{
PadLoad refused (const juce::String& text)
{
    return { {}, text };
}

// How the footer names the source: the file's name, or "the sample" (starting a sentence with
// a capital).
struct Source
{
    juce::String name, subject;
};

// More channels than any sound for a pad has; JUCE's reader also misbehaves past 128 of them.
constexpr int maxChannels = 64;

// The most channels any format chunk declares, found by walking every RIFF chunk as JUCE's reader
// does (it takes the last format chunk it meets): -1 when there is none, or the walk is too long.
// Read before the reader sees the file, as it builds a speaker layout from any count it finds.
// RF64 files are not taken: nothing that large can be a pad.
int channelCount (juce::InputStream& stream)
{
    char riff[12] {};
    if (stream.read (riff, 12) != 12 || std::memcmp (riff, "RIFF", 4) != 0 || std::memcmp (riff + 8, "WAVE", 4) != 0)
        return -1;
    int most = -1;
    for (int chunk = 0; ! stream.isExhausted(); ++chunk)
    {
        char id[4] {};
        if (chunk == 10000 || stream.read (id, 4) != 4)
            return -1;
        const auto size = static_cast<uint32_t> (stream.readInt());
        const int64_t chunkEnd = stream.getPosition() + size + (size & 1u);
        if (std::memcmp (id, "fmt ", 4) == 0)
        {
            stream.readShort(); // the format tag
            most = std::max (most, static_cast<int> (static_cast<uint16_t> (stream.readShort())));
        }
        if (! stream.setPosition (chunkEnd))
            return -1;
    }
    return most;
}

PadLoad load (std::unique_ptr<juce::InputStream> stream, const Source& source)
{
    const auto cantRead = [&source] (const char* why) { return refused ("Can't read " + source.name + ": " + why); };
    const auto said = [&source] (const char* what) { return refused (source.subject + " " + what); };

    if (stream == nullptr)
        return cantRead ("the file can't be opened");
    const int64_t fileBytes = stream->getTotalLength();
    if (fileBytes > maxFileBytes)
        return cantRead ("larger than 64 MB");

    const int declaredChannels = channelCount (*stream);
    if (declaredChannels < 0)
        return cantRead ("not a WAV file");
    if (declaredChannels < 1 || declaredChannels > maxChannels)
        return cantRead ("not a WAV file the kit can use");
    if (! stream->setPosition (0))
        return cantRead ("the file can't be opened");

    juce::WavAudioFormat wav;
    // The reader takes the stream when it opens; when it doesn't, the stream is still ours.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.get(), false));
    if (reader == nullptr)
        return cantRead ("not a WAV file");
    stream.release();

    const int channels = static_cast<int> (reader->numChannels);
    const int64_t length = reader->lengthInSamples;
    if (channels < 1 || channels > maxChannels)
        return cantRead ("not a WAV file the kit can use");
    if (length <= 0)
        return said (performance::refusalText (performance::KitRefusal::empty));
    // The reader would make up silence for frames the header claims and the file lacks.
    const int64_t frameBytes = channels * std::max (1, static_cast<int> (reader->bitsPerSample) / 8);
    if (length > fileBytes / frameBytes)
        return cantRead ("the file is cut short");
    // Judged from the header alone, before a sample is read.
    if (const auto refusal = performance::checkKitSource (static_cast<size_t> (length), reader->sampleRate);
        refusal != performance::KitRefusal::none)
        return said (performance::refusalText (refusal));

    // Read in slices and mixed down as it goes: a file of many channels never sits in memory whole.
    constexpr int slice = 4096;
    juce::AudioBuffer<float> buffer (channels, slice);
    std::vector<float> mono (static_cast<size_t> (length));
    const float scale = 1.0f / static_cast<float> (channels);
    for (int64_t start = 0; start < length; start += slice)
    {
        const int n = static_cast<int> (std::min<int64_t> (slice, length - start));
        if (! reader->read (&buffer, 0, n, start, true, true))
            return cantRead ("the file is damaged");
        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += buffer.getSample (c, i);
            mono[static_cast<size_t> (start + i)] = sum * scale;
        }
    }

    auto bytes = performance::toKitSample (mono.data(), mono.size(), reader->sampleRate);
    if (std::all_of (bytes.begin(), bytes.end(), [] (uint8_t b) { return b == 0x80; }))
        return said (performance::refusalText (performance::KitRefusal::empty));
    return { std::move (bytes), {} };
}
} // namespace

PadLoad loadPadSample (const juce::File& file)
{
    const auto name = file.getFileName();
    if (! file.existsAsFile())
        return refused ("Can't read " + name + ": no such file");
    if (file.getSize() > maxFileBytes)
        return refused ("Can't read " + name + ": larger than 64 MB");
    return load (file.createInputStream(), { name, name });
}

PadLoad loadPadSample (const void* data, size_t size)
{
    const Source source { "the sample", "The sample" };
    if (data == nullptr || size == 0)
        return refused ("Can't read " + source.name + ": not a WAV file");
    if (size > static_cast<size_t> (maxFileBytes))
        return refused ("Can't read " + source.name + ": larger than 64 MB");
    return load (std::make_unique<juce::MemoryInputStream> (data, size, false), source);
}
} // namespace drumsamplefile
