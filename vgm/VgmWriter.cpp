#include "VgmWriter.h"

#include "DacHitCutter.h"

#include <algorithm>
#include <utility>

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

// The commands on their way to the sink, a buffer at a time.
class Commands
{
public:
    explicit Commands (ByteSink& sink) : sink_ (sink) { buffer_.reserve (bufferSize + 16); }

    void push (uint8_t byte)
    {
        buffer_.push_back (byte);
        if (buffer_.size() >= bufferSize)
            flush();
    }

    void push32 (uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            push (static_cast<uint8_t> (value >> (8 * i)));
    }

    bool flush()
    {
        if (ok_ && ! buffer_.empty())
            ok_ = sink_.put (buffer_);
        buffer_.clear();
        return ok_;
    }

private:
    static constexpr size_t bufferSize = 1u << 16;
    ByteSink& sink_;
    std::vector<uint8_t> buffer_;
    bool ok_ = true;
};

// The shortest commands for a wait: the two frame lengths, 1-16 samples in one byte, else 0x61.
void appendWait (Commands& out, uint64_t samples)
{
    while (samples > 0)
    {
        if (samples == 735 || samples == 882)
        {
            out.push (samples == 735 ? 0x62 : 0x63);
            return;
        }
        if (samples <= 16)
        {
            out.push (static_cast<uint8_t> (0x70 + samples - 1));
            return;
        }
        const uint64_t step = std::min<uint64_t> (samples, 0xffff);
        out.push (0x61);
        out.push (static_cast<uint8_t> (step & 0xff));
        out.push (static_cast<uint8_t> (step >> 8));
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
// What the first pass over a take learns: enough to lay out the bank and the header.
struct TakeSummary
{
    bool hasPsg = false;
    uint64_t total = 0;                                  // the file's length in VGM samples
    std::vector<std::pair<uint64_t, uint32_t>> banked;   // (hit number, content) of hits in the bank
};

// Feeds every finished hit of the take to the bank.
bool gatherHits (WriteSource& writes, uint32_t renderRate, uint64_t renderLength, DacBank& bank,
                 TakeSummary& summary)
{
    if (! writes.rewind())
        return false;
    DacHitCutter cutter;
    std::vector<uint8_t> hit;
    uint64_t hits = 0;
    // One byte past the room is enough to know a hit cannot go in.
    const uint64_t keep = bank.room() + 1;
    const auto finishHit = [&]
    {
        if (hits == 0)
            return;
        if (const uint32_t content = bank.addHit (hit); content != DacBank::noContent)
            summary.banked.emplace_back (hits - 1, content);
    };
    uint64_t now = 0;
    RecordedWrite write;
    while (writes.next (write))
    {
        now = std::max (now, toVgmTime (write.sample, renderRate));
        if ((write.flags & psgWrite) != 0)
            summary.hasPsg = true;
        const auto step = cutter.next (write, now);
        if (step == DacHitCutter::Step::startsHit)
        {
            finishHit();
            ++hits;
            hit.clear();
        }
        if (step != DacHitCutter::Step::other && hit.size() < keep)
            hit.push_back (write.value);
    }
    finishHit();
    summary.total = std::max (now, toVgmTime (renderLength, renderRate));
    return writes.intact();
}

// The commands from the first write to the end of data, 0x66 included.
bool writeCommands (WriteSource& writes, uint32_t renderRate, const DacBank& bank, const TakeSummary& summary,
                    ByteSink& sink)
{
    if (! writes.rewind())
        return false;
    Commands out (sink);
    DacHitCutter cutter;
    size_t nextBanked = 0;
    uint64_t hits = 0;
    uint32_t hitOffset = notInBank; // where the current hit's first byte sits in the bank
    uint32_t inHit = 0;             // its writes so far

    struct Pending
    {
        RecordedWrite write;
        uint64_t time = 0;
        uint32_t from = notInBank; // where a bank write reads
    };
    uint64_t now = 0;                // the time the commands have reached
    uint64_t pointer = UINT64_MAX;   // where the next bank write reads; unknown before the first seek
    // Each write goes out once the next one's time is known: a bank write carries the wait after it.
    const auto emit = [&] (const Pending& p, uint64_t next)
    {
        appendWait (out, p.time - now);
        now = p.time;
        if ((p.write.flags & psgWrite) != 0)
        {
            out.push (0x50);
            out.push (p.write.value);
            return;
        }
        if (p.from == notInBank)
        {
            out.push ((p.write.port & 1) != 0 ? 0x53 : 0x52);
            out.push (p.write.address);
            out.push (p.write.value);
            return;
        }
        if (pointer != p.from)
        {
            out.push (0xe0);
            out.push32 (p.from);
        }
        pointer = uint64_t { p.from } + 1;
        // The bank write carries up to 15 samples of the wait after it.
        const uint64_t carried = next - now < 16 ? next - now : 0;
        out.push (static_cast<uint8_t> (0x80 + carried));
        now += carried;
    };

    bool pending = false;
    Pending last;
    uint64_t clock = 0;
    RecordedWrite write;
    while (writes.next (write))
    {
        clock = std::max (clock, toVgmTime (write.sample, renderRate));
        const auto step = cutter.next (write, clock);
        uint32_t from = notInBank;
        if (step == DacHitCutter::Step::startsHit)
        {
            hitOffset = notInBank;
            if (nextBanked < summary.banked.size() && summary.banked[nextBanked].first == hits)
                hitOffset = bank.offsetOf (summary.banked[nextBanked++].second);
            ++hits;
            inHit = 0;
        }
        if (step != DacHitCutter::Step::other)
        {
            if (hitOffset != notInBank)
                from = hitOffset + inHit;
            ++inHit;
        }
        if (pending)
            emit (last, clock);
        last = { write, clock, from };
        pending = true;
    }
    if (pending)
        emit (last, summary.total);
    appendWait (out, summary.total - now);
    out.push (0x66);
    return out.flush() && writes.intact();
}

std::vector<uint8_t> makeGd3 (const Tags& tags)
{
    std::vector<uint8_t> out { 'G', 'd', '3', ' ' };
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
    put32 (out, 8, static_cast<uint32_t> (out.size() - 12));
    return out;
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

bool writeVgm (WriteSource& writes, uint32_t renderRate, uint64_t renderLength, const Tags& tags,
               const DacBankLimits& limits, ByteSink& sink, std::string& error)
{
    error = "cannot read the recorded chip writes back";
    DacBank bank (limits);
    TakeSummary summary;
    if (! gatherHits (writes, renderRate, renderLength, bank, summary))
        return false;
    bank.plan();

    // Data blocks go before any command that reads them.
    std::vector<uint8_t> block;
    if (! bank.bytes().empty())
    {
        block = { 0x67, 0x66, 0x00 };
        append32 (block, static_cast<uint32_t> (bank.bytes().size()));
    }
    CountingSink counted;
    if (! writeCommands (writes, renderRate, bank, summary, counted))
        return false;
    const auto gd3 = makeGd3 (tags);
    const uint64_t gd3At = headerSize + block.size() + bank.bytes().size() + counted.count();
    const uint64_t size = gd3At + gd3.size();
    if (size > 0xffffffffu)
    {
        error = "the VGM would be larger than the format's 4 GB";
        return false;
    }

    std::vector<uint8_t> header (headerSize, 0);
    header[0] = 'V';
    header[1] = 'g';
    header[2] = 'm';
    header[3] = ' ';
    put32 (header, 0x04, static_cast<uint32_t> (size - 4));
    put32 (header, 0x08, summary.hasPsg ? versionWithPsg : version);
    put32 (header, 0x2c, ym2612Clock);
    if (summary.hasPsg)
    {
        put32 (header, 0x0c, psgClock);
        put32 (header, 0x28, psgFeedback | psgWidth << 16 | psgFlags << 24);
    }
    put32 (header, 0x14, static_cast<uint32_t> (gd3At - 0x14));
    put32 (header, 0x18, static_cast<uint32_t> (std::min<uint64_t> (summary.total, 0xffffffffu)));
    put32 (header, 0x34, headerSize - 0x34);

    error = "cannot write the VGM";
    if (! sink.put (header) || (! block.empty() && (! sink.put (block) || ! sink.put (bank.bytes()))))
        return false;
    CountingSink check;
    struct Tee final : ByteSink
    {
        ByteSink& a;
        ByteSink& b;
        Tee (ByteSink& first, ByteSink& second) : a (first), b (second) {}
        bool put (std::span<const uint8_t> bytes) override { return a.put (bytes) && b.put (bytes); }
    } both (sink, check);
    if (! writeCommands (writes, renderRate, bank, summary, both))
    {
        error = writes.intact() ? "cannot write the VGM" : "cannot read the recorded chip writes back";
        return false;
    }
    // The take is read again for the commands: had it changed, the header would be wrong.
    if (check.count() != counted.count())
    {
        error = "the recorded chip writes changed while the VGM was written";
        return false;
    }
    if (! sink.put (gd3))
        return false;
    error.clear();
    return true;
}

std::vector<uint8_t> makeVgm (std::span<const RecordedWrite> writes, uint32_t renderRate, uint64_t renderLength,
                              const Tags& tags)
{
    return makeVgm (writes, renderRate, renderLength, tags, DacBankLimits {});
}

std::vector<uint8_t> makeVgm (std::span<const RecordedWrite> writes, uint32_t renderRate, uint64_t renderLength,
                              const Tags& tags, const DacBankLimits& limits)
{
    SpanSource source (writes);
    VectorSink sink;
    std::string error;
    writeVgm (source, renderRate, renderLength, tags, limits, sink, error);
    return std::move (sink.bytes());
}
} // namespace vgm
