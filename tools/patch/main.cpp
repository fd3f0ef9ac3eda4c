// brakka-patch: shows, lists and converts sound files, and writes the factory sounds as files.
//
//   brakka-patch show FILE [--voice N]      the sound as JSON: name, format, all 53 parameters
//   brakka-patch list FILE                  the voices of a file, one per line
//   brakka-patch convert IN OUT             by extension; IN may be factory:N or factory:NAME
//   brakka-patch factory DIR --format F     all 46 factory sounds as F files in DIR
//   brakka-patch bank FILE                  a WOPN bank's sets and instruments
//
// Errors are one line on stderr with a non-zero exit; outputs go through a temporary file.
#include "FactoryPresets.h"
#include "PatchFile.h"
#include "PatchParameters.h"
#include "WopnBank.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr const char* programName = "brakka-patch";

constexpr const char* usageText =
    "usage: %s show FILE [--voice N] | list FILE | convert IN OUT | factory DIR --format tfi|vgi|dmp|opm"
    " | bank FILE.wopn\n";

int usage()
{
    std::fprintf (stderr, usageText, programName);
    return 2;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "%s: %s\n", programName, message.c_str());
    return 1;
}

void printNotes (const std::vector<std::string>& notes)
{
    for (const auto& note : notes)
        std::fprintf (stderr, "%s: note: %s\n", programName, note.c_str());
}

std::string jsonString (const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        const auto u = static_cast<unsigned char> (c);
        if (c == '"' || c == '\\')
            out += std::string ("\\") + c;
        else if (u < 0x20)
        {
            char buffer[8];
            std::snprintf (buffer, sizeof buffer, "\\u%04x", u);
            out += buffer;
        }
        else
            out += c;
    }
    return out + "\"";
}

std::string jsonNumber (float v)
{
    char buffer[32];
    std::snprintf (buffer, sizeof buffer, "%g", static_cast<double> (v));
    return buffer;
}

bool parseIndex (std::string_view text, int limit, int& out)
{
    if (text.empty() || text.size() > 4)
        return false;
    int v = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v >= limit)
        return false;
    out = v;
    return true;
}

// A file's voices, or a factory sound for "factory:N" / "factory:NAME".
struct Source
{
    patches::ReadResult read;
    std::string format;
};

Source load (const std::string& argument)
{
    Source source;
    constexpr std::string_view prefix = "factory:";
    if (argument.rfind (prefix, 0) == 0)
    {
        const std::string key = argument.substr (prefix.size());
        int index = -1;
        if (! parseIndex (key, numFactoryPresets, index))
            for (int i = 0; i < numFactoryPresets; ++i)
                if (key == factoryPresets[(size_t) i].presetName)
                    index = i;
        if (index < 0)
        {
            source.read.error = "no factory sound \"" + key + "\" (0.." + std::to_string (numFactoryPresets - 1)
                                + " or a name)";
            return source;
        }
        source.read.voices.push_back (patches::patchFromFactory (factoryPresets[(size_t) index]));
        source.format = "factory";
        return source;
    }
    auto file = patches::readPatchFile (argument);
    source.format = file.error.empty() ? patches::formatName (file.format) : "";
    source.read = std::move (file);
    return source;
}

int show (const std::vector<std::string>& args)
{
    if (args.size() != 1 && ! (args.size() == 3 && args[1] == "--voice"))
        return usage();
    auto source = load (args[0]);
    if (! source.read.ok())
        return fail (source.read.error);
    int voice = 0;
    if (args.size() == 3 && ! parseIndex (args[2], static_cast<int> (source.read.voices.size()), voice))
        return fail ("no voice " + args[2] + " (the file has " + std::to_string (source.read.voices.size())
                     + ", numbered from 0)");
    printNotes (source.read.notes);

    const auto& patch = source.read.voices[(size_t) voice];
    const auto values = patches::patchToParameters (patch);
    std::string json = "{\"name\":" + jsonString (patch.name) + ",\"format\":" + jsonString (source.format)
                       + ",\"params\":{";
    bool first = true;
    for (const auto& d : patches::parameterDefaults())
    {
        float v = d.value;
        for (const auto& p : values)
            if (p.id == d.id)
                v = p.value;
        json += (first ? "" : ",") + jsonString (d.id) + ":" + jsonNumber (v);
        first = false;
    }
    json += "}}\n";
    std::fputs (json.c_str(), stdout);
    return 0;
}

int list (const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return usage();
    auto source = load (args[0]);
    if (! source.read.ok())
        return fail (source.read.error);
    for (size_t i = 0; i < source.read.voices.size(); ++i)
        std::printf ("%zu\t%s\n", i, source.read.voices[i].name.c_str());
    return 0;
}

std::string write (const std::filesystem::path& path, patches::Format format, const patches::Patch& patch)
{
    auto out = patches::writePatchBytes (format, patch);
    if (! out.ok())
        return out.error;
    printNotes (out.notes);
    return patches::writeFileAtomically (path, out.bytes);
}

int convert (const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return usage();
    const auto format = patches::formatFromPath (args[1]);
    if (! format || ! patches::isWritable (*format))
        return fail ("cannot write " + std::filesystem::path (args[1]).filename().string()
                     + ": the extension must be .tfi, .vgi, .dmp or .opm");
    auto source = load (args[0]);
    if (! source.read.ok())
        return fail (source.read.error);
    printNotes (source.read.notes);
    if (auto e = write (args[1], *format, source.read.voices.front()); ! e.empty())
        return fail (e);
    return 0;
}

int factory (const std::vector<std::string>& args)
{
    if (args.size() != 3 || args[1] != "--format")
        return usage();
    const auto format = patches::formatFromName (args[2]);
    if (! format || ! patches::isWritable (*format))
        return fail ("unknown format \"" + args[2] + "\" (tfi, vgi, dmp or opm)");
    const std::filesystem::path folder = args[0];
    // A fresh folder is the usual case ("factory sounds/"): make it, but never write into a file.
    std::error_code ec;
    if (std::filesystem::exists (folder, ec) && ! std::filesystem::is_directory (folder, ec))
        return fail (args[0] + " is not a folder");
    std::filesystem::create_directories (folder, ec);
    if (ec || ! std::filesystem::is_directory (folder, ec))
        return fail ("cannot make the folder " + args[0] + (ec ? ": " + ec.message() : ""));
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto patch = patches::patchFromFactory (factoryPresets[(size_t) i]);
        const auto path = folder / (patches::factoryFileStem (i, patch.name) + "." + patches::formatExtension (*format));
        auto out = patches::writePatchBytes (*format, patch);
        if (! out.ok())
            return fail (out.error);
        if (auto e = patches::writeFileAtomically (path, out.bytes); ! e.empty())
            return fail (e);
    }
    std::printf ("wrote %d sounds to %s\n", numFactoryPresets, args[0].c_str());
    return 0;
}
// Every set of the bank with its bank select numbers, then its instruments that are not empty
// slots: a program number (or a percussion set's note) and the instrument's name.
int bank (const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return usage();
    const auto read = patches::readWopnFile (args[0]);
    if (! read.ok())
        return fail (read.error);
    printNotes (read.notes);
    const auto& b = read.bank;
    std::printf ("WOPN version %d: %zu melodic and %zu percussion sets, LFO %s (rate %d)%s\n", b.version,
                 b.melodic.size(), b.percussion.size(), b.lfoOn ? "on" : "off", b.lfoRate, b.opna ? ", for the OPNA" : "");
    for (const auto* kind : { &b.melodic, &b.percussion })
        for (size_t k = 0; k < kind->size(); ++k)
        {
            const bool drums = kind == &b.percussion;
            const auto& set = (*kind)[k];
            std::printf ("%s set %zu (MSB %d, LSB %d)%s%s\n", drums ? "percussion" : "melodic", k, set.msb, set.lsb,
                         set.name.empty() ? "" : ": ", set.name.c_str());
            for (size_t i = 0; i < set.instruments.size(); ++i)
            {
                const auto& instrument = set.instruments[i];
                if (instrument.blank)
                    continue;
                if (drums)
                    std::printf ("  %3zu\t%s (sounds at note %d)\n", i, instrument.name.c_str(), instrument.percussionNote);
                else
                    std::printf ("  %3zu\t%s\n", i, instrument.name.c_str());
            }
        }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "-h" || command == "--help")
    {
        std::printf (usageText, programName);
        return 0;
    }
    const std::vector<std::string> args (argv + 2, argv + argc);
    if (command == "show")
        return show (args);
    if (command == "list")
        return list (args);
    if (command == "convert")
        return convert (args);
    if (command == "factory")
        return factory (args);
    if (command == "bank")
        return bank (args);
    return usage();
}
