#include "VgmPlayer.h"
#include "PcmDecompression.h"
#include "VgmWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace vgm
{
namespace
{
constexpr uint32_t minHeader = 0x40;
constexpr uint32_t newestVersion = 0x172;
constexpr int maxLoops = 1000;
// A stream faster than this would only repeat values between the chip's own samples (53267 Hz);
// the limit also bounds the work one wait can cause.
constexpr uint32_t maxStreamRate = 96000;
constexpr uint8_t ym2612StreamChip = 0x02;
constexpr uint32_t noOffset = 0xffffffffu;
// Compressed blocks can expand many times over; the bank never holds more than the largest file
// the tools read, which is far more PCM than any game had.
constexpr uint64_t maxBankBytes = 128u << 20;
constexpr uint8_t ym2612Pcm = 0x00;
constexpr uint8_t ym2612CompressedPcm = 0x40;
constexpr uint8_t decompressionTableBlock = 0x7f;

uint32_t read32 (std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint32_t> (bytes[at]) | static_cast<uint32_t> (bytes[at + 1]) << 8
         | static_cast<uint32_t> (bytes[at + 2]) << 16 | static_cast<uint32_t> (bytes[at + 3]) << 24;
}

uint32_t read16 (std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint32_t> (bytes[at]) | static_cast<uint32_t> (bytes[at + 1]) << 8;
}

std::string hex (uint64_t value, int digits = 0)
{
    char text[24];
    std::snprintf (text, sizeof (text), "0x%0*llX", digits, static_cast<unsigned long long> (value));
    return text;
}

// Chips whose clock fields a file may set, to say what a file without a YM2612 is for.
struct ClockField
{
    uint32_t offset;
    const char* chip;
};
constexpr ClockField clockFields[] = {
    { 0x0c, "SN76489" }, { 0x10, "YM2413" },  { 0x30, "YM2151" },   { 0x38, "Sega PCM" }, { 0x40, "RF5C68" },
    { 0x44, "YM2203" },  { 0x48, "YM2608" },  { 0x4c, "YM2610" },   { 0x50, "YM3812" },   { 0x54, "YM3526" },
    { 0x58, "Y8950" },   { 0x5c, "YMF262" },  { 0x60, "YMF278B" },  { 0x64, "YMF271" },   { 0x68, "YMZ280B" },
    { 0x6c, "RF5C164" }, { 0x70, "PWM" },     { 0x74, "AY8910" },   { 0x80, "GB DMG" },   { 0x84, "NES APU" },
    { 0x88, "MultiPCM" }, { 0x8c, "uPD7759" }, { 0x90, "OKIM6258" }, { 0x98, "OKIM6295" }, { 0x9c, "K051649" },
    { 0xa0, "K054539" }, { 0xa4, "HuC6280" }, { 0xa8, "C140" },     { 0xac, "K053260" },  { 0xb0, "Pokey" },
    { 0xb4, "QSound" },  { 0xb8, "SCSP" },    { 0xc0, "WonderSwan" }, { 0xc4, "VSU" },    { 0xc8, "SAA1099" },
    { 0xcc, "ES5503" },  { 0xd0, "ES5506" },  { 0xd8, "X1-010" },   { 0xdc, "C352" },     { 0xe0, "GA20" },
};

// The chips behind the two-byte register writes 0x51-0x5F (and 0xA1-0xAF for a second chip).
constexpr const char* registerChips[16] = {
    "AY8910", "YM2413", "YM2612", "YM2612", "YM2151", "YM2203", "YM2608", "YM2608",
    "YM2610", "YM2610", "YM3812", "YM3526", "Y8950", "YMZ280B", "YMF262", "YMF262",
};
constexpr const char* chipsB[16] = {
    "RF5C68", "RF5C164", "PWM", "GB DMG", "NES APU", "MultiPCM", "uPD7759", "OKIM6258",
    "OKIM6295", "HuC6280", "K053260", "Pokey", "WonderSwan", "SAA1099", "ES5506", "GA20",
};
constexpr const char* chipsC[16] = {
    "Sega PCM", "RF5C68", "RF5C164", "MultiPCM", "QSound", "SCSP", "WonderSwan", "VSU",
    "X1-010", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
constexpr const char* chipsD[16] = {
    "YMF278B", "YMF271", "K051649", "K054539", "C140", "ES5503", "ES5506", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// How long a command is, counting its first byte (0: not a command of the format), and which
// chip it is for, when it is not for this player. Data blocks (0x67) carry their own length.
struct CommandInfo
{
    uint32_t length = 0;
    const char* chip = nullptr;
    bool secondChip = false;
};

CommandInfo commandInfo (uint8_t c)
{
    const auto low = static_cast<size_t> (c & 0x0f);
    if (c == 0x30)
        return { 2, "SN76489", true };
    if (c == 0x3f)
        return { 2, "Game Gear stereo", true };
    if (c > 0x30 && c < 0x3f)
        return { 2, "reserved commands" };
    if (c >= 0x40 && c <= 0x4e)
        return { 3, "reserved commands" };
    if (c == 0x4f)
        return { 2, "Game Gear stereo" };
    if (c == 0x50)
        return { 2, "SN76489" };
    if (c >= 0x51 && c <= 0x5f)
        return { 3, registerChips[low] };
    if (c == 0x61)
        return { 3 };
    if (c == 0x62 || c == 0x63 || c == 0x66 || (c >= 0x70 && c <= 0x8f))
        return { 1 };
    if (c == 0x64)
        return { 4 };
    if (c == 0x67)
        return { 7 };
    if (c == 0x68)
        return { 12, "writes to PCM RAM" };
    if (c == 0x90 || c == 0x91 || c == 0x95)
        return { 5 };
    if (c == 0x92)
        return { 6 };
    if (c == 0x93)
        return { 11 };
    if (c == 0x94)
        return { 2 };
    if (c >= 0xa0 && c <= 0xaf)
        return { 3, registerChips[low], c != 0xa0 };
    if (c >= 0xb0 && c <= 0xbf)
        return { 3, chipsB[low] };
    if (c >= 0xc0 && c <= 0xcf)
        return { 4, chipsC[low] != nullptr ? chipsC[low] : "reserved commands" };
    if (c >= 0xd0 && c <= 0xdf)
        return { 4, chipsD[low] != nullptr ? chipsD[low] : "reserved commands" };
    if (c == 0xe0)
        return { 5 };
    if (c == 0xe1)
        return { 5, "C352" };
    if (c >= 0xe2)
        return { 5, "reserved commands" };
    return {};
}

// A DAC stream: the file sets it up once, then starts it on a stretch of the PCM bank, and the
// player makes the register writes at the stream's rate.
struct Stream
{
    bool forChip = false;      // set up for the first YM2612
    uint8_t port = 0;
    uint8_t address = 0;
    bool usesBank = false;     // reads the YM2612 PCM bank (type 0x00)
    uint32_t step = 1;
    uint32_t base = 0;
    uint32_t rate = 0;

    bool running = false;
    bool loop = false;
    bool reverse = false;
    uint64_t startTime = 0;    // 44100 Hz time of write number 0
    uint64_t written = 0;      // writes since startTime
    uint64_t length = 0;       // writes per pass
    uint64_t left = 0;         // writes left in this pass
    uint64_t startPosition = 0;
    uint64_t position = 0;     // next byte in the bank; may run off either end, then it stops
};

struct Block
{
    uint64_t start = 0;
    uint64_t size = 0;
};

class Player
{
public:
    Player (std::span<const uint8_t> file, const Header& header, Sink& sink, const PlayOptions& options,
            PlayResult& result)
        : file_ (file), header_ (header), sink_ (sink), options_ (options), result_ (result), streams_ (255)
    {
    }

    bool run (std::string& error)
    {
        const int loops = std::clamp (options_.loops, 1, maxLoops);
        int pass = 1;
        size_t at = header_.dataStart;
        while (! stopped_)
        {
            if (at >= header_.dataEnd)
            {
                // Data that ends without 0x66 ends there all the same.
                if (header_.loopStart == 0 || pass >= loops)
                    break;
                ++pass;
                at = header_.loopStart;
                continue;
            }
            const uint8_t command = file_[at];
            const auto info = commandInfo (command);
            if (info.length == 0)
            {
                error = "unknown command " + hex (command, 2) + " at offset " + hex (at);
                return false;
            }
            if (info.length > header_.dataEnd - at)
                return pastEnd (command, at, error);

            if (command == 0x66)
            {
                if (header_.loopStart == 0 || pass >= loops)
                    break;
                ++pass;
                at = header_.loopStart;
                continue;
            }
            if (command == 0x67)
            {
                if (! dataBlock (at, error))
                    return false;
                continue;
            }
            if (! execute (command, info, at, error))
                return false;
            at += info.length;
        }
        for (const auto& [kind, count] : skipped_)
            result_.skipped.emplace_back (kind, count);
        result_.samples = now_;
        if (failed_)
        {
            error = "the output stopped";
            return false;
        }
        return true;
    }

private:
    static bool pastEnd (uint8_t command, size_t at, std::string& error)
    {
        error = "command " + hex (command, 2) + " at offset " + hex (at) + " runs past the end of the data";
        return false;
    }

    bool execute (uint8_t command, const CommandInfo& info, size_t at, std::string& error)
    {
        const auto arg = [&] (size_t i) { return file_[at + i]; };
        if (command == 0x52 || command == 0x53)
        {
            sink_.write (command - 0x52, arg (1), arg (2));
            return true;
        }
        if (command == 0x50 && header_.playsPsg())
        {
            sink_.writePsg (arg (1));
            return true;
        }
        if (command == 0x50 && header_.t6w28)
        {
            ++skipped_["T6W28"];
            return true;
        }
        if (info.chip != nullptr)
        {
            std::string kind = info.chip;
            if (info.secondChip)
                kind += " (second chip)";
            ++skipped_[kind];
            return true;
        }
        switch (command)
        {
            case 0x61: wait (read16 (file_, at + 1)); return true;
            case 0x62: wait (frameWait_[0]); return true;
            case 0x63: wait (frameWait_[1]); return true;
            case 0x64:
                if (arg (1) == 0x62 || arg (1) == 0x63)
                    frameWait_[arg (1) - 0x62] = read16 (file_, at + 2);
                return true;
            case 0xe0: pcmPosition_ = read32 (file_, at + 1); return true;
            case 0x90: setupStream (arg (1), arg (2), arg (3), arg (4)); return true;
            case 0x91:
                if (auto* s = stream (arg (1)))
                {
                    s->usesBank = arg (2) == 0x00;
                    s->step = arg (3);
                    s->base = arg (4);
                }
                return true;
            case 0x92:
                if (auto* s = stream (arg (1)))
                    s->rate = std::min (read32 (file_, at + 2), maxStreamRate);
                return true;
            case 0x93: startStream (arg (1), read32 (file_, at + 2), arg (6), read32 (file_, at + 7)); return true;
            case 0x94:
                if (arg (1) == 0xff)
                    for (auto& s : streams_)
                        s.running = false;
                else if (auto* s = stream (arg (1)))
                    s->running = false;
                return true;
            case 0x95: startBlock (arg (1), read16 (file_, at + 2), arg (4)); return true;
            default: break;
        }
        if (command >= 0x70 && command <= 0x7f)
        {
            wait (static_cast<uint32_t> (command & 0x0f) + 1u);
            return true;
        }
        if (command >= 0x80 && command <= 0x8f)
        {
            // The DAC from the PCM bank; past its end there is nothing to write, the wait stays.
            if (pcmPosition_ < bank_.size())
                sink_.write (0, 0x2a, bank_[static_cast<size_t> (pcmPosition_)]);
            ++pcmPosition_;
            wait (static_cast<uint32_t> (command & 0x0f));
            return true;
        }
        error = "unknown command " + hex (command, 2) + " at offset " + hex (at);
        return false;
    }

    bool dataBlock (size_t& at, std::string& error)
    {
        if (file_[at + 1] != 0x66)
        {
            error = "data block at offset " + hex (at) + " lacks its 0x66 marker";
            return false;
        }
        const uint8_t type = file_[at + 2];
        const uint32_t sizeField = read32 (file_, at + 3);
        const uint64_t size = sizeField & 0x7fffffffu;
        const bool second = (sizeField & 0x80000000u) != 0;
        if (size > header_.dataEnd - at - 7)
        {
            error = "data block at offset " + hex (at) + " claims " + std::to_string (size) + " bytes; only "
                  + std::to_string (header_.dataEnd - at - 7) + " follow";
            return false;
        }
        const size_t body = at + 7;
        // A loop passes the blocks again: each is loaded once.
        const bool fresh = at > lastBlock_ || ! anyBlock_;
        if (fresh)
        {
            anyBlock_ = true;
            lastBlock_ = at;
            const auto data = file_.subspan (body, static_cast<size_t> (size));
            const uint64_t room = maxBankBytes - bank_.size();
            std::string why;
            if (type == ym2612Pcm && ! second)
            {
                if (size > room)
                    why = "PCM data past " + std::to_string (maxBankBytes >> 20) + " MB";
                else
                {
                    blocks_.push_back ({ bank_.size(), size });
                    bank_.insert (bank_.end(), data.begin(), data.end());
                }
            }
            else if (type == ym2612CompressedPcm && ! second)
            {
                const uint64_t start = bank_.size();
                if (decompressBlock (data, tables_, room, bank_, why))
                    blocks_.push_back ({ start, bank_.size() - start });
            }
            else if (type == decompressionTableBlock)
            {
                DecompressionTable table;
                if (readDecompressionTable (data, table, why))
                    keepTable (std::move (table));
            }
            else
                ++skipped_["data blocks for other chips"];
            if (! why.empty())
            {
                error = "data block at offset " + hex (at) + ": " + why;
                return false;
            }
        }
        at = body + static_cast<size_t> (size);
        return true;
    }

    // A newer table replaces the one for the same compression and widths, so tables never pile up.
    void keepTable (DecompressionTable table)
    {
        for (auto& t : tables_)
            if (t.compression == table.compression && t.bitsDecompressed == table.bitsDecompressed
                && t.bitsCompressed == table.bitsCompressed)
            {
                t = std::move (table);
                return;
            }
        tables_.push_back (std::move (table));
    }

    Stream* stream (uint8_t id) { return id < streams_.size() ? &streams_[id] : nullptr; }

    void setupStream (uint8_t id, uint8_t chip, uint8_t port, uint8_t address)
    {
        auto* s = stream (id);
        if (s == nullptr)
            return;
        s->running = false;
        s->forChip = chip == ym2612StreamChip;
        s->port = port;
        s->address = address;
        if (! s->forChip)
            ++skipped_["streams for other chips"];
    }

    void begin (Stream& s, uint64_t position, uint64_t length, bool loop, bool reverse)
    {
        s.startPosition = position;
        s.position = position;
        s.length = length;
        s.left = length;
        s.loop = loop;
        s.reverse = reverse;
        s.startTime = now_;
        s.written = 0;
        s.running = s.forChip && s.usesBank && s.rate > 0 && length > 0;
        anyStreamRan_ = anyStreamRan_ || s.running;
    }

    void startStream (uint8_t id, uint32_t offset, uint8_t mode, uint32_t length)
    {
        auto* s = stream (id);
        if (s == nullptr)
            return;
        const uint64_t position = offset == noOffset ? s->position : uint64_t { offset } + s->base;
        const uint64_t step = std::max<uint32_t> (s->step, 1);
        uint64_t count = 0;
        switch (mode & 0x0f)
        {
            case 0: // only moves the data position
                s->position = position;
                return;
            case 1: count = length; break;
            case 2: count = uint64_t { length } * s->rate / 1000; break;
            case 3:
                count = (mode & 0x10) != 0 ? position / step + 1
                                           : (position < bank_.size() ? (bank_.size() - position + step - 1) / step : 0);
                break;
            default: return;
        }
        begin (*s, position, count, (mode & 0x80) != 0, (mode & 0x10) != 0);
    }

    void startBlock (uint8_t id, uint32_t block, uint8_t flags)
    {
        auto* s = stream (id);
        if (s == nullptr || block >= blocks_.size())
            return;
        const auto& b = blocks_[block];
        const uint64_t step = std::max<uint32_t> (s->step, 1);
        const uint64_t base = std::min<uint64_t> (s->base, b.size);
        const uint64_t count = (b.size - base + step - 1) / step;
        const bool reverse = (flags & 0x10) != 0;
        const uint64_t position = reverse ? b.start + b.size - 1 - base : b.start + base;
        begin (*s, position, count, (flags & 0x01) != 0, reverse);
    }

    uint64_t dueTime (const Stream& s) const { return s.startTime + s.written * vgmRate / s.rate; }

    // Makes every stream write due at or before now.
    void fireStreams()
    {
        if (! anyStreamRan_)
            return;
        for (auto& s : streams_)
        {
            while (s.running && dueTime (s) <= now_)
            {
                if (s.position >= bank_.size())
                {
                    s.running = false;
                    break;
                }
                sink_.write (s.port & 1, s.address, bank_[static_cast<size_t> (s.position)]);
                ++s.written;
                const uint64_t step = s.step;
                s.position = s.reverse ? s.position - step : s.position + step; // wraps past 0 to "off the end"
                if (--s.left == 0)
                {
                    if (! s.loop)
                        s.running = false;
                    s.left = s.length;
                    s.position = s.startPosition;
                }
            }
        }
    }

    uint64_t nextStreamTime() const
    {
        if (! anyStreamRan_)
            return UINT64_MAX;
        uint64_t next = UINT64_MAX;
        for (const auto& s : streams_)
            if (s.running)
                next = std::min (next, dueTime (s));
        return next;
    }

    void wait (uint64_t samples)
    {
        while (! stopped_)
        {
            fireStreams();
            if (samples == 0)
                return;
            uint64_t step = std::min (samples, options_.maxSamples - now_);
            const uint64_t next = nextStreamTime();
            if (next > now_)
                step = std::min (step, next - now_);
            if (step > 0 && ! sink_.advance (step))
            {
                failed_ = true;
                stopped_ = true;
                return;
            }
            now_ += step;
            samples -= step;
            if (now_ >= options_.maxSamples)
                stopped_ = true;
        }
    }

    std::span<const uint8_t> file_;
    const Header& header_;
    Sink& sink_;
    const PlayOptions& options_;
    PlayResult& result_;

    uint64_t now_ = 0;
    bool stopped_ = false;
    bool failed_ = false;
    uint32_t frameWait_[2] = { 735, 882 };
    std::vector<uint8_t> bank_;
    std::vector<Block> blocks_;
    std::vector<DecompressionTable> tables_;
    uint64_t pcmPosition_ = 0;
    size_t lastBlock_ = 0;
    bool anyBlock_ = false;
    std::vector<Stream> streams_;
    // Files that play drums with 0x8n wait after nearly every byte: without a stream ever
    // started, a wait need not look at all 255 of them.
    bool anyStreamRan_ = false;
    std::map<std::string, uint64_t> skipped_;
};

// The PSG's fields. The clock's bit 31 marks the T6W28, bit 30 a second chip. Feedback and
// width arrived with 1.10, the flags with 1.51; absent, zero or impossible values mean the
// console's chip.
template <typename Field>
void readPsgFields (Header& header, const Field& field)
{
    const uint32_t clock = field (0x0c);
    header.psgClock = clock & 0x3fffffffu;
    header.secondPsg = (clock & 0x40000000u) != 0;
    header.t6w28 = header.psgClock != 0 && (clock & 0x80000000u) != 0;
    const uint32_t shape = header.version >= 0x110 ? field (0x28) : 0;
    const uint32_t feedback = shape & 0xffffu;
    const uint32_t width = (shape >> 16) & 0xffu;
    if (width >= 1 && width <= 16 && (feedback & ((1u << width) - 1u)) != 0)
    {
        header.psgFeedback = feedback & ((1u << width) - 1u);
        header.psgWidth = width;
    }
    header.psgFlags = header.version >= 0x151 ? (shape >> 24) & 0xffu : 0;
}
} // namespace

bool readHeader (std::span<const uint8_t> file, Header& header, std::string& error)
{
    header = {};
    if (file.size() < minHeader)
    {
        error = "too short for a VGM file (" + std::to_string (file.size()) + " bytes)";
        return false;
    }
    if (file[0] != 'V' || file[1] != 'g' || file[2] != 'm' || file[3] != ' ')
    {
        error = "not a VGM file (it does not start with \"Vgm \")";
        return false;
    }
    const uint64_t eofField = read32 (file, 0x04);
    const uint64_t end = eofField == 0 ? file.size() : eofField + 4;
    if (end > file.size())
    {
        error = "the file is truncated: its header says " + std::to_string (end) + " bytes, it has "
              + std::to_string (file.size());
        return false;
    }
    if (end < minHeader)
    {
        error = "the header's end-of-file offset " + hex (end) + " is inside the header";
        return false;
    }

    header.version = read32 (file, 0x08);
    if (header.version < 0x100 || header.version > newestVersion)
    {
        error = "VGM version " + hex (header.version) + " is not one this player reads (1.00 to 1.72)";
        return false;
    }
    uint64_t dataStart = minHeader;
    if (header.version >= 0x150 && read32 (file, 0x34) != 0)
        dataStart = 0x34 + uint64_t { read32 (file, 0x34) };
    if (dataStart < minHeader || dataStart > end)
    {
        error = "the data offset " + hex (dataStart) + " is outside the file (" + std::to_string (end) + " bytes)";
        return false;
    }
    // Header bytes at or after the data are not header: they read as zero.
    const auto field = [&] (uint32_t offset) -> uint32_t
    { return offset + 4 <= dataStart ? read32 (file, offset) : 0; };

    uint64_t dataEnd = end;
    const uint32_t gd3 = field (0x14);
    if (gd3 != 0 && 0x14 + uint64_t { gd3 } > dataStart && 0x14 + uint64_t { gd3 } < end)
        dataEnd = 0x14 + uint64_t { gd3 };

    header.dataStart = static_cast<uint32_t> (dataStart);
    header.dataEnd = static_cast<uint32_t> (dataEnd);
    header.totalSamples = field (0x18);
    header.loopSamples = field (0x20);
    const uint32_t loop = field (0x1c);
    if (loop != 0)
    {
        const uint64_t loopStart = 0x1c + uint64_t { loop };
        if (loopStart < dataStart || loopStart >= dataEnd)
        {
            error = "the loop offset " + hex (loopStart) + " is outside the data (" + hex (dataStart) + " to "
                  + hex (dataEnd) + ")";
            return false;
        }
        header.loopStart = static_cast<uint32_t> (loopStart);
    }

    // Before 1.10 the YM2413 clock field stood for the other Yamaha FM chips as well.
    const uint32_t clock = field (header.version >= 0x110 ? 0x2c : 0x10);
    header.ym2612Clock = clock & 0x3fffffffu;
    header.secondYm2612 = (clock & 0x40000000u) != 0;
    readPsgFields (header, field);
    if (header.ym2612Clock == 0 && header.psgClock == 0)
    {
        std::string chips;
        for (const auto& c : clockFields)
            if (c.offset + 4 <= dataStart && (field (c.offset) & 0x3fffffffu) != 0)
                chips += (chips.empty() ? "" : ", ") + std::string (c.chip);
        error = "no YM2612 or SN76489 in this file" + (chips.empty() ? std::string() : " (it is for " + chips + ")");
        return false;
    }
    return true;
}

bool play (std::span<const uint8_t> file, Sink& sink, const PlayOptions& options, PlayResult& result,
           std::string& error)
{
    result = {};
    Header header;
    if (! readHeader (file, header, error))
        return false;
    sink.begin (header);
    Player player (file, header, sink, options, result);
    return player.run (error);
}
} // namespace vgm
