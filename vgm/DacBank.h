#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace vgm
{
// Drum hits played through the chip's DAC are thousands of $2A writes each, mostly the same few
// samples over and over. The file carries each sample once, in one PCM bank, and plays hits
// from there; this decides what goes into that bank and where each hit reads it.

inline constexpr uint32_t notInBank = 0xffffffffu;

struct DacBankLimits
{
    uint32_t maxBytes = 16u << 20;       // hits that would grow the bank past this stay plain writes
    uint64_t searchWork = 1ull << 26;    // bank bytes all the searches for repeats may compare together
    // The places hits start playing from: the homebrew toolchains that turn a VGM into a game's
    // sound-driver data take each as a sample, and at most 63 of them. A hit that would need
    // one more stays plain writes.
    uint32_t maxSamples = 63;
    // Memory for the distinct hits of a take while the bank is chosen. A real song's hits are
    // the same few samples, cut short at different places, and share their storage; only a
    // take of noise runs into this, and its further hits stay plain writes.
    uint64_t maxDistinctBytes = 64ull << 20;
};

// The hits of a take go in as they end, in any number; a hit seen before, or cut short from one
// seen before, costs no more memory. Then plan() lays the bank out: longest hits first, so a hit
// cut short finds its whole self already there, and a hit whose bytes are in the bank already
// reads them from there.
class DacBank
{
public:
    static constexpr uint32_t noContent = 0xffffffffu;
    // Shorter hits cost more as a seek and bank reads than as plain writes (a lone $2A write is
    // the DAC's resting value, not a drum).
    static constexpr size_t minBankedHit = 4;

    explicit DacBank (const DacBankLimits& limits = {});

    // A finished hit's bytes: the id of its content, or noContent when it stays plain writes.
    uint32_t addHit (std::span<const uint8_t> bytes);

    // Chooses the bank's bytes and where every content sits in them. Once, after the last hit.
    void plan();

    // Where the content's first byte sits in the bank, or notInBank.
    uint32_t offsetOf (uint32_t content) const;

    // The PCM data block: empty when no hit plays from it.
    const std::vector<uint8_t>& bytes() const { return bank_; }

    // Bytes a hit may have and still go into the bank.
    uint64_t room() const;

private:
    struct Content
    {
        uint32_t block = 0;   // stored in blocks_[block], as its first `count` bytes
        uint32_t count = 0;
        uint32_t offset = notInBank;
    };

    std::span<const uint8_t> bytesOf (const Content& content) const;

    DacBankLimits limits_;
    std::vector<std::vector<uint8_t>> blocks_;   // no block starts another
    std::vector<Content> contents_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> byHash_;   // whole bytes -> contents
    std::unordered_map<uint64_t, std::vector<uint32_t>> byHead_;   // first headLength bytes -> blocks
    uint64_t stored_ = 0;
    std::vector<uint8_t> bank_;
};
} // namespace vgm
