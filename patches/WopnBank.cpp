#include "WopnBank.h"

#include "ByteView.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace patches
{
namespace
{
constexpr char magicVersion1[] = "WOPN2-BANK"; // each with its terminating zero: 11 bytes
constexpr char magicVersion2[] = "WOPN2-B2NK";
constexpr size_t magicSize = sizeof (magicVersion1);
constexpr int newestVersion = 2;

constexpr size_t nameSize = 32;
constexpr size_t setInfoSize = nameSize + 2;   // name, LSB, MSB
constexpr size_t instrumentSize = 65;          // version 1; version 2 adds the two delays
constexpr size_t delaysSize = 4;
constexpr size_t operatorSize = 7;
constexpr size_t instrumentsPerSet = 128;

uint16_t bigEndian16 (ByteView& in) noexcept
{
    const int high = in.u8();
    return static_cast<uint16_t> ((high << 8) | in.u8());
}

int16_t signedBigEndian16 (ByteView& in) noexcept
{
    const uint16_t v = bigEndian16 (in);
    return static_cast<int16_t> (v >= 0x8000 ? static_cast<int32_t> (v) - 0x10000 : static_cast<int32_t> (v));
}

// A name field as text; false when it is not (the caller notes that and keeps the name empty).
bool readName (ByteView& in, std::string& out)
{
    out = fixedText (in.take (nameSize));
    if (isValidName (out))
        return true;
    out.clear();
    return false;
}

struct Reading
{
    ByteView in;
    int version = 1;
    bool badNames = false;
};

void readInstrument (Reading& r, WopnInstrument& instrument)
{
    auto& in = r.in;
    r.badNames = ! readName (in, instrument.name) || r.badNames;
    instrument.noteOffset = signedBigEndian16 (in);
    instrument.percussionNote = in.u8();
    instrument.fbAlg = in.u8();
    instrument.lfoSensitivity = in.u8();
    for (auto& op : instrument.ops)
    {
        op.dtMul = in.u8();
        op.tl = in.u8();
        op.ksAr = in.u8();
        op.amD1r = in.u8();
        op.d2r = in.u8();
        op.slRr = in.u8();
        op.ssg = in.u8();
    }
    if (r.version >= 2)
    {
        instrument.keyOnDelayMs = signedBigEndian16 (in);
        instrument.keyOffDelayMs = signedBigEndian16 (in);
        instrument.blank = instrument.keyOnDelayMs == 0 && instrument.keyOffDelayMs == 0;
    }
}

WopnReadResult failure (std::string message)
{
    WopnReadResult r;
    r.error = "WOPN: " + std::move (message);
    return r;
}

// Name, note offset, percussion note, $B0, $B4, four operators.
static_assert (nameSize + 2 + 1 + 1 + 1 + 4 * operatorSize == instrumentSize);
} // namespace

WopnReadResult readWopn (std::span<const uint8_t> bytes)
{
    Reading r { ByteView (bytes) };
    auto& in = r.in;
    if (in.matches (magicVersion2, magicSize))
    {
        r.version = in.u16();
        if (! in.good())
            return failure ("the file ends in its header");
        if (r.version > newestVersion)
            return failure ("version " + std::to_string (r.version) + " is newer than this instrument reads (up to "
                            + std::to_string (newestVersion) + ")");
        if (r.version < 2)
            return failure ("version " + std::to_string (r.version) + " in a version 2 header");
    }
    else if (! in.matches (magicVersion1, magicSize))
        return failure ("not a WOPN bank (no WOPN2-BANK or WOPN2-B2NK header)");

    const size_t melodicSets = bigEndian16 (in);
    const size_t percussionSets = bigEndian16 (in);
    const int lfo = in.u8();
    if (! in.good())
        return failure ("the file ends in its header");
    const size_t sets = melodicSets + percussionSets;
    if (sets == 0)
        return failure ("the file holds no banks");

    // Everything the counts promise must be there before a single instrument is taken. At most
    // 131070 sets of 8832 bytes: well inside 64 bits.
    const uint64_t perInstrument = instrumentSize + (r.version >= 2 ? delaysSize : 0);
    const uint64_t needed = in.position() + (r.version >= 2 ? setInfoSize * sets : 0)
                            + perInstrument * instrumentsPerSet * sets;
    if (bytes.size() < needed)
        return failure (std::to_string (melodicSets) + " melodic and " + std::to_string (percussionSets)
                        + " percussion banks need " + std::to_string (needed) + " bytes; the file has "
                        + std::to_string (bytes.size()));

    WopnReadResult result;
    auto& bank = result.bank;
    bank.version = r.version;
    bank.lfoRate = static_cast<uint8_t> (lfo & 7);
    bank.lfoOn = (lfo & 8) != 0;
    bank.opna = r.version >= 2 && (lfo & 16) != 0;
    bank.melodic.resize (melodicSets);
    bank.percussion.resize (percussionSets);

    const auto forEachSet = [&] (auto&& body)
    {
        for (auto* kind : { &bank.melodic, &bank.percussion })
            for (size_t k = 0; k < kind->size(); ++k)
                body ((*kind)[k], k);
    };
    forEachSet ([&] (WopnBankSet& set, size_t k)
    {
        if (r.version >= 2)
        {
            r.badNames = ! readName (in, set.name) || r.badNames;
            set.lsb = in.u8();
            set.msb = in.u8();
        }
        else
        {
            set.lsb = static_cast<uint8_t> (k % 128);
            set.msb = static_cast<uint8_t> (std::min<size_t> (k / 128, 255));
        }
    });
    forEachSet ([&] (WopnBankSet& set, size_t)
    {
        for (auto& instrument : set.instruments)
            readInstrument (r, instrument);
    });
    if (! in.good())
        return failure ("the file ends inside its instruments"); // ruled out above; kept as the last guard

    if (r.badNames)
        result.notes.push_back ("names that were not text were left out");
    if (in.remaining() > 0)
        result.notes.push_back (std::to_string (in.remaining()) + " bytes after the last bank were left out");
    return result;
}

WopnReadResult readWopnFile (const std::filesystem::path& path)
{
    const auto name = path.filename().string();
    std::error_code ec;
    const auto status = std::filesystem::status (path, ec);
    if (ec || ! std::filesystem::exists (status))
        return failure ("cannot open " + name + ": no such file");
    if (! std::filesystem::is_regular_file (status))
        return failure (name + " is not a regular file");
    const auto size = std::filesystem::file_size (path, ec);
    if (ec)
        return failure ("cannot read " + name);
    if (size > maxWopnFileBytes)
        return failure (name + " is too large for a bank (" + std::to_string (size) + " bytes)");

    std::vector<uint8_t> bytes (static_cast<size_t> (size));
    std::ifstream file (path, std::ios::binary);
    if (! file.read (reinterpret_cast<char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()))
        || file.peek() != std::char_traits<char>::eof())
        return failure ("cannot read " + name + " (it changed while being read)");
    return readWopn (bytes);
}

Patch wopnPatch (const WopnInstrument& instrument)
{
    // Register bytes exactly as a player would write them; the bits the chip ignores are
    // ignored here too, so every byte gives a sound within range.
    Patch patch;
    patch.name = instrument.name;
    patch.alg = instrument.fbAlg & 7;
    patch.fb = (instrument.fbAlg >> 3) & 7;
    patch.ams = (instrument.lfoSensitivity >> 4) & 3;
    patch.pms = instrument.lfoSensitivity & 7;
    for (size_t slot = 0; slot < 4; ++slot)
    {
        const auto& r = instrument.ops[slot];
        auto& op = patch.ops[(size_t) registerOrder[slot]];
        op.dt = (r.dtMul >> 4) & 7;
        op.mul = r.dtMul & 15;
        op.tl = r.tl & 127;
        op.ks = (r.ksAr >> 6) & 3;
        op.ar = r.ksAr & 31;
        op.am = (r.amD1r & 0x80) != 0;
        op.d1r = r.amD1r & 31;
        op.d2r = r.d2r & 31;
        op.sl = (r.slRr >> 4) & 15;
        op.rr = r.slRr & 15;
        op.ssg = (r.ssg & 8) != 0 ? (r.ssg & 15) : 0;
    }
    return patch;
}
} // namespace patches
