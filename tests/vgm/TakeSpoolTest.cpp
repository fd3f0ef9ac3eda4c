#include "TakeSpool.h"
#include "VgmFileIo.h"
#include "VgmFileSink.h"
#include "VgmWriter.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define BRAKKA_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define BRAKKA_SANITIZED 1
 #endif
#endif
#if BRAKKA_SANITIZED
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
using vgm::RecordedWrite;

// Bytes the program holds on the heap right now (a sanitizer's allocator counts them itself).
uint64_t liveHeapBytes()
{
#if BRAKKA_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd; // large blocks are mapped apart from the heap

#endif
}

std::vector<RecordedWrite> readAll (vgm::TakeSpool& spool)
{
    std::vector<RecordedWrite> all;
    RecordedWrite w;
    EXPECT_TRUE (spool.rewind());
    while (spool.next (w))
        all.push_back (w);
    EXPECT_TRUE (spool.intact());
    return all;
}

bool same (const std::vector<RecordedWrite>& a, const std::vector<RecordedWrite>& b)
{
    return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [] (const auto& x, const auto& y)
    {
        return x.sample == y.sample && x.port == y.port && x.address == y.address && x.value == y.value
               && x.flags == y.flags;
    });
}

// A take of drum hits from a few samples, some cut short, among FM and PSG writes: `hits` of
// them, handed to `out` a block at a time so no test needs the whole take at once.
template <typename Out>
void drumTake (uint32_t hits, Out&& out)
{
    std::vector<std::vector<uint8_t>> samples;
    for (uint32_t s = 0; s < 4; ++s)
    {
        std::vector<uint8_t> bytes (1500 + 700 * s);
        uint32_t state = s + 7;
        for (auto& b : bytes)
            b = static_cast<uint8_t> ((state = state * 1664525u + 1013904223u) >> 24);
        samples.push_back (std::move (bytes));
    }
    std::vector<RecordedWrite> block;
    uint64_t t = 0;
    uint32_t state = 1;
    for (uint32_t h = 0; h < hits; ++h)
    {
        state = state * 1664525u + 1013904223u;
        const auto& sample = samples[(state >> 8) % samples.size()];
        const size_t count = (state >> 16) % 3 == 0 ? 200 + (state >> 20) % 1000 : sample.size();
        block.push_back ({ t, 0, 0x28, 0xf1, 0 });
        block.push_back ({ t, 0, 0, static_cast<uint8_t> (0x90 | h % 16), vgm::psgWrite });
        block.push_back ({ t, 0, 0x2b, 0x80, 0 });
        for (size_t k = 0; k < count; ++k)
            block.push_back ({ t + k * 4, 0, 0x2a, sample[k], 0 });
        t += count * 4 + 500;
        if (block.size() > 60000)
        {
            out (block);
            block.clear();
        }
    }
    out (block);
}
} // namespace

TEST (TakeSpool, ReadsBackWhatWasAppendedAsOftenAsAsked)
{
    vgm::TakeSpool spool;
    std::vector<RecordedWrite> written;
    // Everything a write can hold, samples far apart, one out of order, and past 4 G samples.
    for (uint32_t i = 0; i < 300000; ++i)
        written.push_back ({ uint64_t { i } * (i % 7 == 0 ? 1000003u : 3u) + (i == 5000 ? 0 : 17), static_cast<uint8_t> (i),
                             static_cast<uint8_t> (i >> 8), static_cast<uint8_t> (i * 31), static_cast<uint8_t> (i % 3 == 0 ? 2 : 0) });
    written[5000].sample = 1; // before the write ahead of it
    spool.append (written);
    EXPECT_EQ (spool.size(), written.size());
    EXPECT_TRUE (same (readAll (spool), written));
    EXPECT_TRUE (same (readAll (spool), written));

    // More after a read carries on where the take ended.
    const std::vector<RecordedWrite> more { { 7, 1, 2, 3, 0 }, { 9, 0, 0x2a, 0x80, 0 } };
    spool.append (more);
    written.insert (written.end(), more.begin(), more.end());
    EXPECT_TRUE (same (readAll (spool), written));

    // A reset chip starts the take again, half way through what was drained.
    const std::vector<RecordedWrite> restart { { 50, 0, 0x28, 1, 0 }, { 0, 0, 0, 0, vgm::takeStart }, { 3, 0, 0x22, 8, 0 } };
    spool.append (restart);
    EXPECT_TRUE (same (readAll (spool), { restart[2] }));
    EXPECT_EQ (spool.size(), 1u);
}

TEST (TakeSpool, AFolderThatIsNotThereIsOneLineAndNoFile)
{
    vgm::TakeSpool spool ("/nonexistent-folder/take.spool");
    std::vector<RecordedWrite> writes (100000, RecordedWrite { 1, 0, 0x2a, 0x80, 0 });
    spool.append (writes);
    EXPECT_TRUE (spool.failed());
    EXPECT_FALSE (spool.error().empty());
    EXPECT_EQ (spool.error().find ('\n'), std::string::npos);

    vgm::VectorSink sink;
    std::string error;
    EXPECT_FALSE (vgm::writeVgm (spool, 44100, 1000, {}, {}, sink, error));
    EXPECT_FALSE (error.empty());
}

// The file from a take on disk, plain and gzip, is byte for byte the one made in memory.
TEST (TakeSpool, TheVgmFromDiskIsTheOneFromMemory)
{
    std::vector<RecordedWrite> all;
    vgm::TakeSpool spool;
    drumTake (300, [&] (const std::vector<RecordedWrite>& block)
    {
        all.insert (all.end(), block.begin(), block.end());
        spool.append (block);
    });
    const uint64_t length = all.back().sample + 48000;
    const auto expected = vgm::makeVgm (all, 48000, length, { "take", "kit" });
    ASSERT_GT (expected.size(), 0x47u);
    ASSERT_EQ (expected[0x40], 0x67); // the hits went into a bank

    const auto folder = std::filesystem::temp_directory_path() / ("brakka-spool-" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);
    for (const char* name : { "take.vgm", "take.vgz" })
    {
        SCOPED_TRACE (name);
        const std::string path = (folder / name).string();
        vgm::VgmFileSink sink;
        std::string error;
        ASSERT_TRUE (sink.open (path, error)) << error;
        ASSERT_TRUE (vgm::writeVgm (spool, 48000, length, { "take", "kit" }, {}, sink, error)) << error;
        ASSERT_TRUE (sink.commit (error)) << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE (vgm::loadVgmFile (path, bytes, error)) << error; // inflates the .vgz
        EXPECT_EQ (bytes, expected);
    }
    EXPECT_FALSE (std::filesystem::exists (folder / "take.vgm.part"));
    std::filesystem::remove_all (folder);
}

// An hour of drums is tens of millions of writes; the take and the file must not be held in
// memory, only the bank's few samples. This take would be 100 MB as a list of writes.
TEST (TakeSpool, ALongTakeCostsTheMemoryOfItsBankOnly)
{
    const uint64_t before = liveHeapBytes();
    uint64_t peak = before;
    const auto sample = [&] { peak = std::max (peak, liveHeapBytes()); };

    vgm::TakeSpool spool;
    uint64_t last = 0;
    drumTake (4000, [&] (const std::vector<RecordedWrite>& block)
    {
        spool.append (block);
        last = block.empty() ? last : block.back().sample;
        sample();
    });
    ASSERT_GT (spool.size(), 6'000'000u);


    struct Discard final : vgm::ByteSink
    {
        std::function<void()> onPut;
        uint64_t bytes = 0;
        bool put (std::span<const uint8_t> b) override
        {
            bytes += b.size();
            onPut();
            return true;
        }
    } sink;
    sink.onPut = sample;
    std::string error;
    ASSERT_TRUE (vgm::writeVgm (spool, 48000, last + 1, { "long", "kit" }, {}, sink, error)) << error;
    EXPECT_GT (sink.bytes, spool.size()); // the whole file went through
    EXPECT_LT (peak - before, 12u << 20) << "peak heap above the start: " << ((peak - before) >> 20) << " MB";
}
