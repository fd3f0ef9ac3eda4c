#include "PatchFile.h"

#include "DmpFormat.h"
#include "FuiFormat.h"
#include "OpmFormat.h"
#include "TfiFormat.h"
#include "Y12Format.h"

#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace patches
{
namespace
{
struct FormatInfo
{
    Format format;
    const char* name;
    const char* extension;
    bool writable;
};

constexpr FormatInfo formatTable[] {
    { Format::tfi, "TFI", "tfi", true }, { Format::vgi, "VGI", "vgi", true }, { Format::dmp, "DMP", "dmp", true },
    { Format::y12, "Y12", "y12", false }, { Format::opm, "OPM", "opm", true }, { Format::fui, "FUI", "fui", false },
};

const FormatInfo& info (Format f) noexcept
{
    for (const auto& i : formatTable)
        if (i.format == f)
            return i;
    return formatTable[0];
}

bool startsWith (std::span<const uint8_t> bytes, std::string_view text)
{
    if (bytes.size() < text.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (bytes[i] != static_cast<uint8_t> (text[i]))
            return false;
    return true;
}

bool looksLikeOpm (std::span<const uint8_t> bytes)
{
    const std::string_view text (reinterpret_cast<const char*> (bytes.data()), bytes.size());
    return text.find ("@:") != std::string_view::npos && text.find ("M1:") != std::string_view::npos;
}
} // namespace

const char* formatName (Format f) noexcept { return info (f).name; }
const char* formatExtension (Format f) noexcept { return info (f).extension; }
bool isWritable (Format f) noexcept { return info (f).writable; }

std::optional<Format> formatFromName (std::string_view name) noexcept
{
    if (! name.empty() && name.front() == '.')
        name.remove_prefix (1);
    if (name.size() != 3)
        return std::nullopt;
    for (const auto& i : formatTable)
    {
        bool same = true;
        for (size_t k = 0; k < 3; ++k)
        {
            char c = name[k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char> (c - 'A' + 'a');
            same = same && c == i.extension[k];
        }
        if (same)
            return i.format;
    }
    return std::nullopt;
}

std::optional<Format> formatFromPath (const std::filesystem::path& path)
{
    return formatFromName (path.extension().string());
}

std::optional<Format> detectFormat (const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    if (auto f = formatFromPath (path))
        return f;
    if (startsWith (bytes, "FINS") || startsWith (bytes, "-Furnace instr.-"))
        return Format::fui;
    if (looksLikeOpm (bytes))
        return Format::opm;
    switch (bytes.size())
    {
        case 42: return Format::tfi;
        case 43: return Format::vgi;
        case 128: return Format::y12;
        default: break;
    }
    if (! bytes.empty() && bytes[0] >= 9 && bytes[0] <= 11)
        return Format::dmp;
    if (bytes.size() == 49 && bytes[0] == 0) // the first DMP version, only ever this size
        return Format::dmp;
    return std::nullopt;
}

ReadResult readPatchBytes (Format f, std::span<const uint8_t> bytes)
{
    ReadResult result;
    switch (f)
    {
        case Format::tfi: result = readTfi (bytes); break;
        case Format::vgi: result = readVgi (bytes); break;
        case Format::dmp: result = readDmp (bytes); break;
        case Format::y12: result = readY12 (bytes); break;
        case Format::opm: result = readOpm (bytes); break;
        case Format::fui: result = readFui (bytes); break;
    }
    // Whatever a reader let through must still be a sound the chip can play.
    if (result.error.empty())
        for (const auto& voice : result.voices)
            if (auto e = checkPatch (voice); ! e.empty())
                return ReadResult::failure (std::string (formatName (f)) + ": " + e);
    if (result.error.empty() && result.voices.empty())
        return ReadResult::failure (std::string (formatName (f)) + ": no sound in the file");
    return result;
}

FileReadResult readPatchFile (const std::filesystem::path& path)
{
    FileReadResult result;
    const auto fail = [&] (std::string message)
    {
        result.error = std::move (message);
        return result;
    };

    std::error_code ec;
    const auto status = std::filesystem::status (path, ec);
    if (ec || ! std::filesystem::exists (status))
        return fail ("cannot open " + path.filename().string() + ": no such file");
    if (std::filesystem::is_directory (status))
        return fail (path.filename().string() + " is a folder, not a sound file");
    if (! std::filesystem::is_regular_file (status))
        return fail (path.filename().string() + " is not a regular file");
    const auto size = std::filesystem::file_size (path, ec);
    if (ec)
        return fail ("cannot read " + path.filename().string());
    if (size == 0)
        return fail (path.filename().string() + " is empty");
    if (size > maxFileBytes)
        return fail (path.filename().string() + " is too large for a sound file (" + std::to_string (size) + " bytes)");

    std::vector<uint8_t> bytes (static_cast<size_t> (size));
    std::ifstream file (path, std::ios::binary);
    if (! file.read (reinterpret_cast<char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()))
        || file.peek() != std::char_traits<char>::eof())
        return fail ("cannot read " + path.filename().string() + " (it changed while being read)");

    const auto format = detectFormat (path, bytes);
    if (! format)
        return fail (path.filename().string() + " is not a sound file this instrument knows");

    static_cast<ReadResult&> (result) = readPatchBytes (*format, bytes);
    result.format = *format;
    if (result.error.empty())
    {
        const auto stem = path.stem().string();
        for (auto& voice : result.voices)
            if (voice.name.empty() && isValidName (stem))
                voice.name = stem;
    }
    return result;
}

WriteResult writePatchBytes (Format f, const Patch& patch)
{
    switch (f)
    {
        case Format::tfi: return writeTfi (patch);
        case Format::vgi: return writeVgi (patch);
        case Format::dmp: return writeDmp (patch);
        case Format::opm: return writeOpm (patch);
        case Format::y12:
        case Format::fui: break;
    }
    WriteResult result;
    result.error = std::string (formatName (f)) + " files can be read but not written";
    return result;
}

std::string factoryFileStem (int index, const std::string& name)
{
    std::string stem = (index < 10 ? "0" : "") + std::to_string (index) + "-";
    for (const char c : name)
    {
        const auto u = static_cast<unsigned char> (c);
        const bool safe = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                          || c == '-' || c == '_';
        stem += safe ? c : (c == ' ' ? '-' : '_');
    }
    return stem;
}

std::string writeFileAtomically (const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    auto temporary = path;
    temporary += ".part";
    {
        std::ofstream file (temporary, std::ios::binary | std::ios::trunc);
        if (! file)
            return "cannot write " + temporary.string();
        file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
        file.close();
        if (! file)
        {
            std::error_code ignored;
            std::filesystem::remove (temporary, ignored);
            return "cannot write " + temporary.string();
        }
    }
    std::error_code ec;
    std::filesystem::rename (temporary, path, ec);
    if (ec)
    {
        std::error_code ignored;
        std::filesystem::remove (temporary, ignored);
        return "cannot write " + path.string() + ": " + ec.message();
    }
    return {};
}
} // namespace patches
