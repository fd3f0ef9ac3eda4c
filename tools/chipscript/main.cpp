// brakka-chipscript: renders a chip register script into a stereo WAV file.
//
//   brakka-chipscript SCRIPT OUT.wav [--format float|pcm24]
//
// The output is written to a temporary file next to OUT.wav and renamed when complete, so a
// failed or interrupted run never leaves a partial file under the requested name.
#include "ChipScriptParser.h"
#include "FMChip.h"
#include "WavWriter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{

constexpr const char* ProgramName = "brakka-chipscript";

constexpr const char* UsageText = "usage: %s SCRIPT OUT.wav [--format float|pcm24]\n";

int usage()
{
    std::fprintf(stderr, UsageText, ProgramName);
    return 2;
}

bool readFile(const std::string& path, std::string& text)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad())
        return false;
    text = buffer.str();
    return true;
}

bool renderScript(const chipscript::Script& script, chipscript::WavWriter& writer)
{
    FMChip chip;
    chip.reset(static_cast<double>(script.rate));
    constexpr int block = 4096;
    std::vector<float> left(block), right(block);
    for (const chipscript::Command& command : script.commands)
    {
        switch (command.kind)
        {
        case chipscript::CommandKind::Reset: chip.reset(static_cast<double>(command.rate)); break;
        case chipscript::CommandKind::Ladder: chip.setLadder(command.ladder); break;
        case chipscript::CommandKind::Write: chip.write(command.port, command.address, command.value); break;
        case chipscript::CommandKind::Render:
            for (uint64_t done = 0; done < command.samples;)
            {
                const int count = static_cast<int>(std::min<uint64_t>(block, command.samples - done));
                chip.render(left.data(), right.data(), count);
                if (!writer.write(left.data(), right.data(), static_cast<size_t>(count)))
                    return false;
                done += static_cast<uint64_t>(count);
            }
            break;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> positional;
    chipscript::SampleFormat format = chipscript::SampleFormat::Float32;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        std::string value;
        if (arg == "-h" || arg == "--help")
        {
            std::printf(UsageText, ProgramName);
            return 0;
        }
        if (arg == "--format" && i + 1 < argc)
            value = argv[++i];
        else if (arg.rfind("--format=", 0) == 0)
            value = arg.substr(9);
        else if (arg.rfind("--", 0) == 0)
            return usage();
        else
        {
            positional.push_back(arg);
            continue;
        }
        if (value == "float")
            format = chipscript::SampleFormat::Float32;
        else if (value == "pcm24")
            format = chipscript::SampleFormat::Pcm24;
        else
            return usage();
    }
    if (positional.size() != 2)
        return usage();
    const std::string& scriptPath = positional[0];
    const std::filesystem::path outPath = positional[1];

    std::string text;
    if (!readFile(scriptPath, text))
    {
        std::fprintf(stderr, "%s: cannot read script '%s'\n", ProgramName, scriptPath.c_str());
        return 1;
    }
    const chipscript::Script script = chipscript::parseScript(text);
    if (!script.errors.empty())
    {
        for (const chipscript::ParseError& error : script.errors)
            std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), error.line, error.message.c_str());
        return 1;
    }

    std::filesystem::path tempPath = outPath;
    tempPath += ".tmp-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    chipscript::WavWriter writer;
    bool ok = writer.open(tempPath.string(), script.rate, format);
    ok = ok && renderScript(script, writer);
    ok = writer.finish() && ok;
    std::error_code error;
    if (ok)
        std::filesystem::rename(tempPath, outPath, error);
    if (!ok || error)
    {
        std::filesystem::remove(tempPath, error);
        std::fprintf(stderr, "%s: cannot write '%s'\n", ProgramName, outPath.string().c_str());
        return 1;
    }
    return 0;
}
