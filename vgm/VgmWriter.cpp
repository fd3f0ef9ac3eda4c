#include "VgmWriter.h"

#include <algorithm>

namespace vgm
{
namespace
{
constexpr uint32_t headerSize = 0x40;   // the 1.50 layout: data right after the clocks
constexpr uint32_t version = 0x150;
// A recording with PSG writes also says how its PSG is built, in fields 1.51 defined; one
// without keeps the 1.50 header it always had, byte for byte.
constexpr uint32_t versionWithPsg = 0x151;
constexpr uint32_t psgClock = 3579545;
constexpr uint32_t psgFeedback = 0x0009;   // white noise from bits 0 and 3
constexpr uint32_t psgWidth = 16;
constexpr uint32_t psgFlags = 0x00;        // a period of 0 holds the output, as the console's chip does
constexpr uint32_t gd3Version = 0x100;
constexpr char creator[] = "BrakkaLabs FM 0.6.0";

void put32 (std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t> (value >> (8 * i));
}

void append32 (std::vector<uint8_t>& out, uint32_t value)
{
    out.resize (out.size() + 4);
    put32 (out, out.size() - 4, value);
}

// The shortest commands for a wait: the two frame lengths, 1-16 samples in one byte, else 0x61.
void appendWait (std::vector<uint8_t>& out, uint64_t samples)
{
    while (samples > 0)
    {
        if (samples == 735 || samples == 882)
        {
            out.push_back (samples == 735 ? 0x62 : 0x63);
            return;
        }
        if (samples <= 16)
        {
            out.push_back (static_cast<uint8_t> (0x70 + samples - 1));
            return;
        }
        const uint64_t step = std::min<uint64_t> (samples, 0xffff);
        out.push_back (0x61);
        out.push_back (static_cast<uint8_t> (step & 0xff));
        out.push_back (static_cast<uint8_t> (step >> 8));
        samples -= step;
    }
}

// GD3 strings are UTF-16LE with a zero terminator; the text comes in as UTF-8. Malformed bytes
// become U+FFFD rather than stopping the tag.
void appendUtf16 (std::vector<uint8_t>& out, const std::string& text)
{
    const auto unit = [&] (uint32_t u)
    {
        out.push_back (static_cast<uint8_t> (u & 0xff));
        out.push_back (static_cast<uint8_t> (u >> 8));
    };
    size_t i = 0;
    while (i < text.size())
    {
        const auto b = static_cast<uint8_t> (text[i]);
        uint32_t code = 0xfffd;
        size_t length = 1;
        if (b < 0x80)
            code = b;
        else if (b >= 0xc2 && b < 0xf5)
        {
            const size_t need = b < 0xe0 ? 2u : b < 0xf0 ? 3u : 4u;
            uint32_t c = b & (need == 2 ? 0x1fu : need == 3 ? 0x0fu : 0x07u);
            bool ok = i + need <= text.size();
            for (size_t k = 1; ok && k < need; ++k)
            {
                const auto next = static_cast<uint8_t> (text[i + k]);
                ok = (next & 0xc0) == 0x80;
                c = (c << 6) | (next & 0x3fu);
            }
            const uint32_t minimum = need == 2 ? 0x80u : need == 3 ? 0x800u : 0x10000u;
            if (ok && c >= minimum && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff))
            {
                code = c;
                length = need;
            }
        }
        if (code >= 0x10000)
        {
            unit (0xd800 + ((code - 0x10000) >> 10));
            unit (0xdc00 + ((code - 0x10000) & 0x3ff));
        }
        else
            unit (code);
        i += length;
    }
    unit (0);
}
} // namespace

uint64_t toVgmTime (uint64_t renderSample, uint32_t renderRate)
{
    if (renderRate == 0)
        return 0;
    // Whole seconds and the rest apart, so the product never overflows 64 bits.
    const uint64_t whole = renderSample / renderRate;
    const uint64_t rest = renderSample % renderRate;
    return whole * vgmRate + (rest * vgmRate + renderRate / 2) / renderRate;
}

std::vector<uint8_t> makeVgm (std::span<const RecordedWrite> writes, uint32_t renderRate, uint64_t renderLength,
                              const Tags& tags)
{
    return makeVgm (writes, renderRate, renderLength, tags, DacBankLimits {});
}

std::vector<uint8_t> makeVgm (std::span<const RecordedWrite> writes, uint32_t renderRate, uint64_t renderLength,
                              const Tags& tags, const DacBankLimits& limits)
{
    std::vector<uint8_t> out (headerSize, 0);
    out[0] = 'V';
    out[1] = 'g';
    out[2] = 'm';
    out[3] = ' ';
    const bool hasPsg = std::ranges::any_of (writes, [] (const RecordedWrite& w) { return (w.flags & psgWrite) != 0; });
    put32 (out, 0x08, hasPsg ? versionWithPsg : version);
    put32 (out, 0x2c, ym2612Clock);
    if (hasPsg)
    {
        put32 (out, 0x0c, psgClock);
        put32 (out, 0x28, psgFeedback | psgWidth << 16 | psgFlags << 24);
    }
    put32 (out, 0x34, headerSize - 0x34);

    std::vector<uint64_t> times (writes.size());
    uint64_t now = 0;
    for (size_t i = 0; i < writes.size(); ++i)
    {
        now = std::max (now, toVgmTime (writes[i].sample, renderRate));
        times[i] = now;
    }
    const uint64_t total = std::max (now, toVgmTime (renderLength, renderRate));

    // Data blocks go before any command that reads them.
    const auto bank = makeDacBank (writes, times, limits);
    if (! bank.bytes.empty())
    {
        out.insert (out.end(), { 0x67, 0x66, 0x00 });
        append32 (out, static_cast<uint32_t> (bank.bytes.size()));
        out.insert (out.end(), bank.bytes.begin(), bank.bytes.end());
    }

    now = 0;
    uint64_t pointer = UINT64_MAX; // where the next bank write reads; unknown before the first seek
    for (size_t i = 0; i < writes.size(); ++i)
    {
        const auto& write = writes[i];
        appendWait (out, times[i] - now);
        now = times[i];
        const uint32_t from = bank.offsets.empty() ? notInBank : bank.offsets[i];
        if ((write.flags & psgWrite) != 0)
        {
            out.push_back (0x50);
            out.push_back (write.value);
            continue;
        }
        if (from == notInBank)
        {
            out.push_back ((write.port & 1) != 0 ? 0x53 : 0x52);
            out.push_back (write.address);
            out.push_back (write.value);
            continue;
        }
        if (pointer != from)
        {
            out.push_back (0xe0);
            append32 (out, from);
        }
        pointer = uint64_t { from } + 1;
        // The bank write carries up to 15 samples of the wait after it.
        const uint64_t next = i + 1 < writes.size() ? times[i + 1] : total;
        const uint64_t carried = next - now < 16 ? next - now : 0;
        out.push_back (static_cast<uint8_t> (0x80 + carried));
        now += carried;
    }
    appendWait (out, total - now);
    out.push_back (0x66);

    const auto gd3 = static_cast<uint32_t> (out.size());
    out.insert (out.end(), { 'G', 'd', '3', ' ' });
    append32 (out, gd3Version);
    append32 (out, 0); // length, filled in below
    const std::string fields[] = {
        tags.title, "",          // track name, English and Japanese
        tags.program, "",        // game name: here the instrument's program
        "", "",                  // system name
        "", "",                  // author
        "",                      // release date
        creator,                 // who (or what) made the file
        "Recorded from BrakkaLabs FM playing the program " + tags.program,
    };
    for (const auto& field : fields)
        appendUtf16 (out, field);
    put32 (out, gd3 + 8, static_cast<uint32_t> (out.size() - gd3 - 12));

    put32 (out, 0x04, static_cast<uint32_t> (out.size() - 4));
    put32 (out, 0x14, gd3 - 0x14);
    put32 (out, 0x18, static_cast<uint32_t> (std::min<uint64_t> (total, 0xffffffffu)));
    return out;
}
} // namespace vgm
