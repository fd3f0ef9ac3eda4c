#include "DacBank.h"

#include <algorithm>
#include <cstring>

namespace vgm
{
namespace
{
// The kit plays a byte every 3.3 VGM samples or so; a pause of several of those is the end of a
// hit, so the next write starts another one.
constexpr uint64_t maxGapInHit = 16;
// Shorter hits cost more as a seek and bank reads than as plain writes (a lone $2A write is the
// DAC's resting value, not a drum).
constexpr size_t minBankedHit = 4;

// A hit: `count` DAC writes in a row, starting at `first` in the list of them.
struct Hit
{
    size_t first = 0;
    size_t count = 0;
    uint32_t offset = notInBank;
};

bool isModeWrite (const RecordedWrite& write)
{
    return (write.flags & psgWrite) == 0 && (write.port & 1) == 0 && write.address == 0x2b;
}

// Where `wanted` first occurs in `bank`. Every bank byte compared is paid for from `work`, and
// every 16 skipped over to the next candidate; a search that cannot pay gives up as if nothing
// matched, so a recording built to defeat the search costs a bigger file, never minutes.
size_t find (std::span<const uint8_t> bank, std::span<const uint8_t> wanted, uint64_t& work)
{
    if (wanted.empty() || wanted.size() > bank.size())
        return bank.size();
    const size_t last = bank.size() - wanted.size();
    size_t at = 0;
    while (at <= last)
    {
        const auto* hit = static_cast<const uint8_t*> (std::memchr (bank.data() + at, wanted[0], last - at + 1));
        const size_t next = hit == nullptr ? last + 1 : static_cast<size_t> (hit - bank.data());
        size_t cost = (next - at) / 16;
        if (hit == nullptr)
        {
            work -= std::min<uint64_t> (work, cost);
            return bank.size();
        }
        size_t same = 1;
        while (same < wanted.size() && bank[next + same] == wanted[same])
            ++same;
        cost += same;
        if (cost > work)
        {
            work = 0;
            return bank.size();
        }
        work -= cost;
        if (same == wanted.size())
            return next;
        at = next + 1;
    }
    return bank.size();
}
} // namespace

bool isDacWrite (const RecordedWrite& write)
{
    return (write.flags & psgWrite) == 0 && (write.port & 1) == 0 && write.address == 0x2a;
}

DacBank makeDacBank (std::span<const RecordedWrite> writes, std::span<const uint64_t> times,
                     const DacBankLimits& limits)
{
    DacBank bank;
    if (times.size() != writes.size())
        return bank;

    // The DAC writes in order, and the hits they make.
    std::vector<size_t> which;
    std::vector<uint8_t> values;
    std::vector<Hit> hits;
    bool inHit = false;
    for (size_t i = 0; i < writes.size(); ++i)
    {
        if (isModeWrite (writes[i]))
            inHit = false;
        if (! isDacWrite (writes[i]))
            continue;
        if (! inHit || times[i] - times[which.back()] > maxGapInHit)
            hits.push_back ({ which.size(), 0 });
        inHit = true;
        which.push_back (i);
        values.push_back (writes[i].value);
        ++hits.back().count;
    }

    const auto bytesOf = [&] (const Hit& h)
    { return std::span<const uint8_t> (values).subspan (h.first, h.count); };

    // Longest first, so a hit cut short finds its whole self already there; equal hits side by
    // side, so a repeat costs one comparison rather than a search.
    std::vector<size_t> order;
    for (size_t h = 0; h < hits.size(); ++h)
        if (hits[h].count >= minBankedHit)
            order.push_back (h);
    if (order.empty())
        return bank;
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b)
    {
        if (hits[a].count != hits[b].count)
            return hits[a].count > hits[b].count;
        const auto x = bytesOf (hits[a]);
        const auto y = bytesOf (hits[b]);
        return std::lexicographical_compare (x.begin(), x.end(), y.begin(), y.end());
    });

    // The block's size field keeps its top bit for a second chip.
    const size_t room = std::min<uint32_t> (limits.maxBytes, 0x7fffffffu);
    uint64_t work = limits.searchWork;
    const Hit* previous = nullptr;
    std::vector<uint32_t> starts; // sorted
    const auto startAllowed = [&] (uint32_t offset)
    {
        const auto it = std::lower_bound (starts.begin(), starts.end(), offset);
        if (it != starts.end() && *it == offset)
            return true;
        if (starts.size() >= limits.maxSamples)
            return false;
        starts.insert (it, offset);
        return true;
    };
    for (size_t h : order)
    {
        auto& hit = hits[h];
        const auto bytes = bytesOf (hit);
        if (previous != nullptr && previous->count == hit.count && std::ranges::equal (bytesOf (*previous), bytes))
            hit.offset = previous->offset;
        else if (const size_t at = find (bank.bytes, bytes, work); at < bank.bytes.size())
        {
            if (startAllowed (static_cast<uint32_t> (at)))
                hit.offset = static_cast<uint32_t> (at);
        }
        else if (hit.count <= room - bank.bytes.size() && startAllowed (static_cast<uint32_t> (bank.bytes.size())))
        {
            hit.offset = static_cast<uint32_t> (bank.bytes.size());
            bank.bytes.insert (bank.bytes.end(), bytes.begin(), bytes.end());
        }
        previous = &hit;
    }
    if (bank.bytes.empty())
        return bank;

    bank.offsets.assign (writes.size(), notInBank);
    for (const auto& hit : hits)
        if (hit.offset != notInBank)
            for (size_t k = 0; k < hit.count; ++k)
                bank.offsets[which[hit.first + k]] = hit.offset + static_cast<uint32_t> (k);
    return bank;
}
} // namespace vgm
