#include "DacBank.h"

#include <algorithm>
#include <cstring>

namespace vgm
{
namespace
{
// Hits at least this long are looked up by their first bytes, to find the longer hit they were
// cut from (or the shorter ones cut from them) and share its storage.
constexpr size_t headLength = 64;
// Blocks that begin alike and are compared with each new hit; beyond it a hit is stored apart,
// which costs memory, never time.
constexpr size_t maxSameHead = 16;

uint64_t fnv1a (std::span<const uint8_t> bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash ^ bytes.size();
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

DacBank::DacBank (const DacBankLimits& limits) : limits_ (limits) {}

uint64_t DacBank::room() const
{
    // The block's size field keeps its top bit for a second chip.
    return std::min<uint32_t> (limits_.maxBytes, 0x7fffffffu);
}

std::span<const uint8_t> DacBank::bytesOf (const Content& content) const
{
    return std::span<const uint8_t> (blocks_[content.block]).first (content.count);
}

uint32_t DacBank::addHit (std::span<const uint8_t> bytes)
{
    if (bytes.size() < minBankedHit || bytes.size() > room())
        return noContent;
    const uint64_t hash = fnv1a (bytes);
    auto& same = byHash_[hash];
    for (const uint32_t id : same)
        if (contents_[id].count == bytes.size() && std::ranges::equal (bytesOf (contents_[id]), bytes))
            return id;

    // A new content: stored inside a block it starts, or growing the block that starts it.
    uint32_t block = noContent;
    std::vector<uint32_t>* head = nullptr;
    if (bytes.size() >= headLength)
    {
        head = &byHead_[fnv1a (bytes.first (headLength))];
        for (const uint32_t b : *head)
        {
            auto& stored = blocks_[b];
            const size_t common = std::min (stored.size(), bytes.size());
            if (std::memcmp (stored.data(), bytes.data(), common) != 0)
                continue;
            if (stored.size() < bytes.size())
            {
                if (stored_ + (bytes.size() - stored.size()) > limits_.maxDistinctBytes)
                    return noContent;
                stored_ += bytes.size() - stored.size();
                stored.assign (bytes.begin(), bytes.end());
            }
            block = b;
            break;
        }
    }
    if (block == noContent)
    {
        if (stored_ + bytes.size() > limits_.maxDistinctBytes)
            return noContent;
        stored_ += bytes.size();
        block = static_cast<uint32_t> (blocks_.size());
        blocks_.emplace_back (bytes.begin(), bytes.end());
        if (head != nullptr && head->size() < maxSameHead)
            head->push_back (block);
    }
    const auto id = static_cast<uint32_t> (contents_.size());
    contents_.push_back ({ block, static_cast<uint32_t> (bytes.size()) });
    same.push_back (id);
    return id;
}

void DacBank::plan()
{
    bank_.clear();
    std::vector<uint32_t> order (contents_.size());
    for (uint32_t id = 0; id < order.size(); ++id)
        order[id] = id;
    // Longest first; among equals in byte order, which keeps the layout independent of the order
    // the hits were played in.
    std::ranges::sort (order, [&] (uint32_t a, uint32_t b)
    {
        if (contents_[a].count != contents_[b].count)
            return contents_[a].count > contents_[b].count;
        const auto x = bytesOf (contents_[a]);
        const auto y = bytesOf (contents_[b]);
        return std::lexicographical_compare (x.begin(), x.end(), y.begin(), y.end());
    });

    const uint64_t space = room();
    uint64_t work = limits_.searchWork;
    std::vector<uint32_t> starts; // sorted
    const auto startAllowed = [&] (uint32_t offset)
    {
        const auto it = std::lower_bound (starts.begin(), starts.end(), offset);
        if (it != starts.end() && *it == offset)
            return true;
        if (starts.size() >= limits_.maxSamples)
            return false;
        starts.insert (it, offset);
        return true;
    };
    for (const uint32_t id : order)
    {
        auto& content = contents_[id];
        const auto bytes = bytesOf (content);
        if (const size_t at = find (bank_, bytes, work); at < bank_.size())
        {
            if (startAllowed (static_cast<uint32_t> (at)))
                content.offset = static_cast<uint32_t> (at);
        }
        else if (content.count <= space - bank_.size() && startAllowed (static_cast<uint32_t> (bank_.size())))
        {
            content.offset = static_cast<uint32_t> (bank_.size());
            bank_.insert (bank_.end(), bytes.begin(), bytes.end());
        }
    }
}

uint32_t DacBank::offsetOf (uint32_t content) const
{
    return content < contents_.size() ? contents_[content].offset : notInBank;
}
} // namespace vgm
