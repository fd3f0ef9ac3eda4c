#include "FuiFormat.h"

#include "ByteView.h"

namespace patches
{
namespace
{
constexpr int typeFmOpn = 1;
constexpr int firstFeatureVersion = 127;
constexpr size_t maxNameBytes = 256;

std::string opLabel (size_t slot) { return "operator " + std::to_string (registerOrder[slot] + 1); }

// The FM feature: a flags byte (operator count in the low nibble), three or four bytes of
// channel data, then eight bytes per operator.
std::string readFmFeature (std::span<const uint8_t> data, Patch& patch, std::vector<std::string>& notes)
{
    if (data.empty())
        return "FUI: empty FM data";
    const int count = data[0] & 15;
    if (count != 4)
        return "FUI: the FM data has " + std::to_string (count) + " operators; this chip's sounds have 4";
    if (data.size() < 1 + 3 + 4 * 8)
        return "FUI: the FM data is too short";
    const size_t channelBytes = data.size() - 1 - 4 * 8;
    if (channelBytes > 8)
        return "FUI: the FM data is longer than expected";

    const int algFb = data[1];
    const int sens = data[2];
    patch.alg = static_cast<uint8_t> ((algFb >> 4) & 7);
    patch.fb = static_cast<uint8_t> (algFb & 7);
    patch.pms = static_cast<uint8_t> (sens & 7);
    patch.ams = static_cast<uint8_t> ((sens >> 3) & 3);

    const auto* o = data.data() + 1 + channelBytes;
    for (size_t slot = 0; slot < 4; ++slot, o += 8)
    {
        if ((data[0] & (0x10 << slot)) == 0)
            notes.push_back (opLabel (slot) + " is switched off in the file; here it plays");
        auto& op = patch.ops[(size_t) registerOrder[slot]];
        op.mul = o[0] & 15;
        detuneFromCentred ((o[0] >> 4) & 7, op.dt);
        op.tl = o[1] & 127;
        op.ar = o[2] & 31;
        op.ks = (o[2] >> 6) & 3;
        op.d1r = o[3] & 31;
        op.am = (o[3] & 0x80) != 0;
        op.d2r = o[4] & 31;
        op.rr = o[5] & 15;
        op.sl = (o[5] >> 4) & 15;
        op.ssg = (o[6] & 8) != 0 ? (o[6] & 15) : 0;
        if (((o[7] >> 3) & 3) != 0)
            notes.push_back (opLabel (slot) + ": DT2 dropped (this chip has no coarse detune)");
    }
    return {};
}

ReadResult readFeatured (ByteView& in)
{
    const int version = in.u16();
    const int type = in.u16();
    if (! in.good())
        return ReadResult::failure ("FUI: the file ends in its header");
    if (version < firstFeatureVersion)
        return ReadResult::failure ("FUI: unknown format version " + std::to_string (version));
    if (type != typeFmOpn)
        return ReadResult::failure ("FUI: instrument type " + std::to_string (type) + " is not an FM (OPN) instrument");

    ReadResult result;
    Patch patch;
    bool haveFm = false;
    while (in.remaining() > 0)
    {
        if (in.matches ("EN", 2))
            break;
        std::string code (2, ' ');
        code[0] = static_cast<char> (in.u8());
        code[1] = static_cast<char> (in.u8());
        const size_t length = in.u16();
        auto data = in.take (length);
        if (! in.good())
            return ReadResult::failure ("FUI: feature \"" + code + "\" runs past the end of the file");
        if (code == "NA")
        {
            ByteView name (data);
            if (! name.zeroTerminated (patch.name, maxNameBytes))
                return ReadResult::failure ("FUI: the name is unterminated or too long");
        }
        else if (code == "FM")
        {
            if (auto e = readFmFeature (data, patch, result.notes); ! e.empty())
                return ReadResult::failure (e);
            haveFm = true;
        }
    }
    if (! haveFm)
        return ReadResult::failure ("FUI: the instrument has no FM data");
    if (! isValidName (patch.name))
        return ReadResult::failure ("FUI: the sound's name is not valid UTF-8 text");
    result.voices.push_back (patch);
    return result;
}

ReadResult readOld (ByteView& in)
{
    const int version = in.u16();
    in.skip (2);
    const uint32_t pointer = in.u32();
    if (! in.good())
        return ReadResult::failure ("FUI: the file ends in its header");
    if (version == 0 || version >= firstFeatureVersion)
        return ReadResult::failure ("FUI: unknown format version " + std::to_string (version));
    if (! in.seek (pointer) || ! in.matches ("INST", 4))
        return ReadResult::failure ("FUI: the instrument block is missing");

    in.u32(); // block size: older files leave it zero, so the fields below are checked instead
    in.u16(); // the block's own version
    const int type = in.u8();
    in.u8();
    if (! in.good())
        return ReadResult::failure ("FUI: the instrument block is truncated");
    if (type != typeFmOpn)
        return ReadResult::failure ("FUI: instrument type " + std::to_string (type) + " is not an FM (OPN) instrument");

    Patch patch;
    if (! in.zeroTerminated (patch.name, maxNameBytes))
        return ReadResult::failure ("FUI: the name is unterminated or too long");
    if (! isValidName (patch.name))
        return ReadResult::failure ("FUI: the sound's name is not valid UTF-8 text");

    const int alg = in.u8(), fb = in.u8(), fms = in.u8(), ams = in.u8(), count = in.u8();
    in.skip (3);
    if (! in.good())
        return ReadResult::failure ("FUI: the FM data is truncated");
    if (alg > 7 || fb > 7 || fms > 7 || ams > 3)
        return ReadResult::failure ("FUI: algorithm, feedback or LFO sensitivity out of range");
    // The block holds four operators whatever this count says, and the program that writes it
    // plays all four on an OPN instrument: files from its own OPN library say 2. Nothing is lost,
    // so there is nothing to note. Any count but 2 or 4 is damage.
    if (count != 2 && count != 4)
        return ReadResult::failure ("FUI: the FM data's operator count " + std::to_string (count) + " is out of range");
    patch.alg = static_cast<uint8_t> (alg);
    patch.fb = static_cast<uint8_t> (fb);
    patch.pms = static_cast<uint8_t> (fms);
    patch.ams = static_cast<uint8_t> (ams);

    ReadResult result;
    // Per operator: am ar dr mult rr sl tl dt2 rs dt d2r ssg, then twenty bytes we have no use for.
    constexpr int limits[12] { 1, 31, 31, 15, 15, 15, 127, 3, 3, 7, 31, 15 };
    for (size_t slot = 0; slot < 4; ++slot)
    {
        const auto o = in.take (32);
        if (! in.good())
            return ReadResult::failure ("FUI: the operator data is truncated");
        for (size_t k = 0; k < 12; ++k)
            if (o[k] > limits[k])
                return ReadResult::failure ("FUI: " + opLabel (slot) + " field " + std::to_string (k + 1) + " ("
                                            + std::to_string (o[k]) + ") is out of range");
        auto& op = patch.ops[(size_t) registerOrder[slot]];
        op.am = o[0] != 0;
        op.ar = o[1];
        op.d1r = o[2];
        op.mul = o[3];
        op.rr = o[4];
        op.sl = o[5];
        op.tl = o[6];
        op.ks = o[8];
        detuneFromCentred (o[9], op.dt);
        op.d2r = o[10];
        op.ssg = o[11] >= 8 ? o[11] : 0;
        if (o[7] != 0)
            result.notes.push_back (opLabel (slot) + ": DT2 dropped (this chip has no coarse detune)");
    }
    result.voices.push_back (patch);
    return result;
}
} // namespace

ReadResult readFui (std::span<const uint8_t> bytes)
{
    ByteView in (bytes);
    if (in.matches ("FINS", 4))
        return readFeatured (in);
    if (in.matches ("-Furnace instr.-", 16))
        return readOld (in);
    return ReadResult::failure ("FUI: not a Furnace instrument (no \"FINS\" or \"-Furnace instr.-\" at the start)");
}
} // namespace patches
