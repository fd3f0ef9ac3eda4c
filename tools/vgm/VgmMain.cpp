// brakka-vgm: plays a VGM file's YM2612 and PSG streams on the chip models and writes a WAV file.
//
// The output goes to a temporary file next to OUT.wav that is renamed once complete, so a failed
// or interrupted run never leaves a partial file under the requested name.
#include "VgmFileIo.h"
#include "VgmPlayer.h"
#include "VgmRenderer.h"
#include "VgmWriter.h"
#include "WavWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* programName = "brakka-vgm";
constexpr const char* usageText =
    "usage: brakka-vgm IN.vgm|IN.vgz OUT.wav [options]\n"
    "Plays the YM2612 and PSG part of a VGM file on the BrakkaLabs FM chip models and writes a stereo WAV.\n"
    "  -r, --rate HZ      output sample rate, 8000 to 192000 (default 44100)\n"
    "      --float        32-bit float samples (default: 24-bit)\n"
    "      --ladder on|off  the DAC's ladder distortion (default on)\n"
    "      --resampling linear|hq  how the chip's 53267 Hz reach the output rate (default linear;\n"
    "                     hq: a band-limited filter, no images of high partials folding back)\n"
    "      --loops N      times through a looped file's loop, 1 to 100 (default 1: as written)\n"
    "      --seconds S    stop after S seconds\n"
    "  -q, --quiet        no summary, no progress line\n"
    "Commands for other chips are skipped and counted. Exit status: 0 done, 1 failed, 2 bad usage.\n";

int usage (const std::string& problem)
{
    std::fprintf (stderr, "%s: %s\n%s", programName, problem.c_str(), usageText);
    return 2;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "%s: %s\n", programName, message.c_str());
    return 1;
}

bool parseNumber (const std::string& text, double low, double high, double& out)
{
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || ! std::isfinite (value) || value < low || value > high)
        return false;
    out = value;
    return true;
}

struct Options
{
    std::string input, output;
    uint32_t rate = 44100;
    bool floatFormat = false;
    bool ladder = true;
    bool hq = false;
    int loops = 1;
    double seconds = 0.0; // 0: the whole file
    bool quiet = false;
};
} // namespace

int main (int argc, char** argv)
{
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto value = [&] (std::string& out)
        {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        double number = 0.0;
        if (arg == "-h" || arg == "--help")
        {
            std::fputs (usageText, stdout);
            return 0;
        }
        if (arg == "--float")
            options.floatFormat = true;
        else if (arg == "-q" || arg == "--quiet")
            options.quiet = true;
        else if (arg == "-r" || arg == "--rate")
        {
            if (! value (text) || ! parseNumber (text, 8000, 192000, number) || number != std::floor (number))
                return usage ("the rate must be a whole number of Hz from 8000 to 192000");
            options.rate = static_cast<uint32_t> (number);
        }
        else if (arg == "--ladder")
        {
            if (! value (text) || (text != "on" && text != "off"))
                return usage ("--ladder takes on or off");
            options.ladder = text == "on";
        }
        else if (arg == "--resampling")
        {
            if (! value (text) || (text != "linear" && text != "hq"))
                return usage ("--resampling takes linear or hq");
            options.hq = text == "hq";
        }
        else if (arg == "--loops")
        {
            if (! value (text) || ! parseNumber (text, 1, 100, number) || number != std::floor (number))
                return usage ("--loops takes a whole number from 1 to 100");
            options.loops = static_cast<int> (number);
        }
        else if (arg == "--seconds")
        {
            if (! value (text) || ! parseNumber (text, 0.001, 86400, number))
                return usage ("--seconds takes a number of seconds up to 86400");
            options.seconds = number;
        }
        else if (arg.size() > 1 && arg[0] == '-')
            return usage ("unknown option " + arg);
        else
            positional.push_back (arg);
    }
    if (positional.size() != 2)
        return usage ("it takes an input VGM file and an output WAV file");
    options.input = positional[0];
    options.output = positional[1];

    std::vector<uint8_t> file;
    std::string error;
    if (! vgm::loadVgmFile (options.input, file, error))
        return fail (error);
    vgm::Header header;
    if (! vgm::readHeader (file, header, error))
        return fail (options.input + ": " + error);

    vgm::PlayOptions play;
    play.loops = options.loops;
    if (options.seconds > 0.0)
        play.maxSamples = static_cast<uint64_t> (std::ceil (options.seconds * vgm::vgmRate));
    // What the header expects, for the progress line only: nothing below relies on it.
    uint64_t expected = header.totalSamples;
    if (header.loopStart != 0)
        expected += uint64_t { header.loopSamples } * static_cast<uint64_t> (options.loops - 1);
    expected = std::min (expected, play.maxSamples);
    const bool showProgress = ! options.quiet && isatty (STDERR_FILENO) && expected > vgm::vgmRate * 5;

    const auto format = options.floatFormat ? chipscript::SampleFormat::Float32 : chipscript::SampleFormat::Pcm24;
    const uint64_t bytesPerFrame = options.floatFormat ? 8 : 6;
    const uint64_t maxFrames = (0xffffffffull - 1024) / bytesPerFrame;

    std::filesystem::path outPath = options.output;
    std::filesystem::path tempPath = outPath;
    tempPath += ".tmp-" + std::to_string (std::chrono::steady_clock::now().time_since_epoch().count());
    chipscript::WavWriter writer;
    if (! writer.open (tempPath.string(), options.rate, format))
        return fail ("cannot write " + options.output);

    bool tooLong = false;
    int lastPercent = -1;
    uint64_t frames = 0;
    // The HQ filter's sound comes its latency late: those first frames are left out and as many
    // played after the end, so the file lines up with the linear one, frame for frame as long.
    uint64_t skip = 0;
    uint64_t limit = UINT64_MAX;
    vgm::ChipRenderer renderer (options.rate, options.ladder, [&] (const float* l, const float* r, size_t n)
    {
        const auto skipped = static_cast<size_t> (std::min<uint64_t> (skip, n));
        skip -= skipped;
        l += skipped;
        r += skipped;
        n = static_cast<size_t> (std::min<uint64_t> (n - skipped, limit - frames));
        frames += n;
        if (frames > maxFrames)
        {
            tooLong = true;
            return false;
        }
        if (showProgress)
        {
            const auto done = frames * vgm::vgmRate / options.rate;
            const int percent = static_cast<int> (std::min<uint64_t> (100, 100 * done / expected));
            if (percent != lastPercent)
                std::fprintf (stderr, "\rplaying %3d%%", lastPercent = percent);
        }
        return writer.write (l, r, n);
    });

    std::error_code ignored;
    if (options.hq && ! renderer.setHqResampling (true))
    {
        writer.finish();
        std::filesystem::remove (tempPath, ignored);
        return fail ("the HQ resampler cannot serve " + std::to_string (options.rate) + " Hz");
    }
    skip = static_cast<uint64_t> (renderer.latencySamples());

    vgm::PlayResult result;
    bool played = vgm::play (file, renderer, play, result, error);
    if (played && renderer.latencySamples() > 0)
    {
        // As many frames as the linear conversion writes, by a VGM sample at a time.
        limit = renderer.framesOut();
        while (played && frames < limit)
            played = renderer.advance (1);
    }
    if (showProgress)
        std::fprintf (stderr, "\r            \r");
    const bool finished = writer.finish();
    if (! played || ! finished)
    {
        std::filesystem::remove (tempPath, ignored);
        if (tooLong)
            return fail ("the output is too long for one WAV file (use --seconds)");
        if (! played && ! (error == "the output stopped"))
            return fail (options.input + ": " + error);
        return fail ("cannot write " + options.output);
    }
    std::error_code renamed;
    std::filesystem::rename (tempPath, outPath, renamed);
    if (renamed)
    {
        std::filesystem::remove (tempPath, ignored);
        return fail ("cannot write " + options.output);
    }

    if (! options.quiet)
    {
        std::printf ("wrote %s (%.2f s, %u Hz, stereo, %s)\n", options.output.c_str(),
                     static_cast<double> (frames) / options.rate, options.rate,
                     options.floatFormat ? "32-bit float" : "24-bit");
        for (const auto& [kind, count] : result.skipped)
        {
            const bool chip = ! kind.empty() && ((kind[0] >= 'A' && kind[0] <= 'Z') || (kind[0] >= '0' && kind[0] <= '9'));
            std::printf ("%s: %llu %sskipped\n", kind.c_str(), static_cast<unsigned long long> (count),
                         chip ? (count == 1 ? "write " : "writes ") : "");
        }
    }
    return 0;
}
