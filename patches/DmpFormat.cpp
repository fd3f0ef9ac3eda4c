#include "DmpFormat.h"

#include "ByteView.h"

namespace patches
{
namespace
{
constexpr uint8_t currentVersion = 11;
constexpr uint8_t firstVersion = 0;
constexpr uint8_t systemGenesis = 0x02;
constexpr uint8_t systemGenesisExtended = 0x12; // the same chip, channel 3 in its special mode
constexpr uint8_t systemArcade = 0x08;
constexpr size_t fmDataSize = 4 + 4 * 11;

std::string hex (int v)
{
    const char* digits = "0123456789ABCDEF";
    return std::string ("0x") + digits[(v >> 4) & 15] + digits[v & 15];
}

struct Field
{
    const char* what;
    int maximum;
};

// The eleven operator bytes in file order.
constexpr Field operatorFields[11] { { "MULT", 15 }, { "TL", 127 }, { "AR", 31 }, { "DR", 31 },
                                     { "SL", 15 },   { "RR", 15 },  { "AM", 1 },  { "RS", 3 },
                                     { "DT", 7 },    { "D2R", 31 }, { "SSG-EG", 15 } };
} // namespace

ReadResult readDmp (std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return ReadResult::failure ("DMP: the file is empty");

    ByteView in (bytes);
    const int version = in.u8();
    if (version == currentVersion)
    {
        const int system = in.u8();
        if (system == systemArcade)
            return ReadResult::failure ("DMP: this preset is for the arcade system's other FM chip, not this one");
        if (system != systemGenesis && system != systemGenesisExtended)
            return ReadResult::failure ("DMP: this preset is for another system (" + hex (system) + ")");
    }
    else if (version != firstVersion && version != 9 && version != 10)
        return ReadResult::failure ("DMP: unknown file version " + std::to_string (version));

    // The first version predates standard instruments: every file is FM and has no mode byte.
    if (version != firstVersion)
    {
        const int mode = in.u8();
        if (! in.good())
            return ReadResult::failure ("DMP: the file ends in its header");
        if (mode == 0)
            return ReadResult::failure ("DMP: this is a standard (non-FM) instrument, not an FM sound");
        if (mode != 1)
            return ReadResult::failure ("DMP: unknown instrument mode " + std::to_string (mode));
    }

    // Version 9 has one more byte before the FM data, 0 in real files. Taken as an operator count
    // it would refuse them all; readers of the version skip it, and so does this one. A file
    // without it is a byte short and is refused below.
    if (version == 9)
        in.skip (1);
    else if (version == 10 && in.remaining() == fmDataSize + 1)
    {
        // Some version 10 files count their operators in a byte of their own.
        if (const int count = in.u8(); count != 4)
            return ReadResult::failure ("DMP: " + std::to_string (count) + " operators; an FM sound has 4");
    }
    if (in.remaining() != fmDataSize)
        return ReadResult::failure ("DMP: the FM data is " + std::to_string (in.remaining()) + " bytes, expected "
                                    + std::to_string (fmDataSize));

    // In the first version the byte after the version sits where later versions keep the LFO's
    // pitch sensitivity, in front of feedback, algorithm and AM sensitivity as there, so it is
    // read as that: a file with the byte 0 has no vibrato, as a plain sound should.
    Patch patch;
    const int pms = in.u8(), fb = in.u8(), alg = in.u8(), ams = in.u8();
    if (pms > 7 || fb > 7 || alg > 7 || ams > 3)
        return ReadResult::failure ("DMP: LFO, feedback or algorithm byte out of range");
    patch.pms = static_cast<uint8_t> (pms);
    patch.fb = static_cast<uint8_t> (fb);
    patch.alg = static_cast<uint8_t> (alg);
    patch.ams = static_cast<uint8_t> (ams);

    for (int slot = 0; slot < 4; ++slot)
    {
        int f[11] {};
        for (int k = 0; k < 11; ++k)
        {
            f[k] = in.u8();
            if (f[k] > operatorFields[k].maximum)
                return ReadResult::failure ("DMP: operator " + std::to_string (slot + 1) + " " + operatorFields[k].what
                                            + " " + std::to_string (f[k]) + " is out of range (0.."
                                            + std::to_string (operatorFields[k].maximum) + ")");
        }
        auto& op = patch.ops[(size_t) registerOrder[(size_t) slot]];
        op.mul = static_cast<uint8_t> (f[0]);
        op.tl = static_cast<uint8_t> (f[1]);
        op.ar = static_cast<uint8_t> (f[2]);
        op.d1r = static_cast<uint8_t> (f[3]);
        op.sl = static_cast<uint8_t> (f[4]);
        op.rr = static_cast<uint8_t> (f[5]);
        op.am = f[6] != 0;
        op.ks = static_cast<uint8_t> (f[7]);
        // Later versions centre detune on 3 for their editor; the first stores the chip's own
        // code, so that a file of zeros (the untouched sound) has no detune rather than -3 on
        // every operator. 0..7 either way, checked above.
        if (version == firstVersion)
            op.dt = static_cast<uint8_t> (f[8]);
        else
            detuneFromCentred (f[8], op.dt);
        op.d2r = static_cast<uint8_t> (f[9]);
        op.ssg = static_cast<uint8_t> (f[10] >= 8 ? f[10] : 0);
    }

    ReadResult result;
    result.voices.push_back (patch);
    return result;
}

WriteResult writeDmp (const Patch& patch)
{
    WriteResult result;
    if (auto e = checkPatch (patch); ! e.empty())
    {
        result.error = e;
        return result;
    }
    auto& out = result.bytes;
    out = { currentVersion, systemGenesis, 1, patch.pms, patch.fb, patch.alg, patch.ams };
    for (int slot = 0; slot < 4; ++slot)
    {
        const auto& op = patch.ops[(size_t) registerOrder[(size_t) slot]];
        const uint8_t bytes[11] { op.mul, op.tl, op.ar, op.d1r, op.sl, op.rr, static_cast<uint8_t> (op.am ? 1 : 0),
                                  op.ks, detuneToCentred (op.dt), op.d2r, op.ssg };
        out.insert (out.end(), std::begin (bytes), std::end (bytes));
    }
    return result;
}
} // namespace patches
