// SPDX-License-Identifier: MIT
// Record memory hands out aligned, separate blocks, reuses a freed block
// only for its own size class, serves large records from the general heap,
// and stays consistent when several threads allocate at once; nodes and
// mesh data live there with no change for the code that news and deletes
// them.
#include <morva/core/record_memory.h>
#include <morva/geometry/mesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

using namespace morva;

namespace {

bool record_memory_on() { return record_memory_block_size(16) != 0; }

bool aligned16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

} // namespace

TEST(RecordMemory, BlocksAreAlignedSeparateAndWholeForEverySize)
{
    const std::size_t sizes[] = {0, 1, 15, 16, 17, 72, 200, 712, 1024, 2047, 2048, 2049, 100000};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t size : sizes) {
        auto* block = static_cast<unsigned char*>(record_memory_allocate(size));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(aligned16(block)) << size;
        std::memset(block, static_cast<int>(size & 0xff), size);
        blocks.emplace_back(block, size);
    }
    // No block overlaps another: each still holds its own pattern.
    for (const auto& [block, size] : blocks) {
        EXPECT_TRUE(std::all_of(block, block + size, [&](unsigned char c) { return c == (size & 0xff); }))
            << size;
    }
    for (const auto& [block, size] : blocks) {
        record_memory_release(block, size);
    }
    record_memory_release(nullptr, 16);
}

TEST(RecordMemory, FreedBlockServesItsOwnSizeClassOnly)
{
    if (!record_memory_on()) {
        GTEST_SKIP() << "records come from the general heap in this build";
    }
    EXPECT_EQ(record_memory_block_size(1), 16u);
    EXPECT_EQ(record_memory_block_size(712), 720u);
    EXPECT_EQ(record_memory_block_size(2049), 0u);

    void* small = record_memory_allocate(100);
    record_memory_release(small, 100);
    // Another class does not take it; the same class (112 bytes) does.
    void* other = record_memory_allocate(300);
    EXPECT_NE(other, small);
    void* same = record_memory_allocate(112);
    EXPECT_EQ(same, small);
    record_memory_release(other, 300);
    record_memory_release(same, 112);
}

TEST(RecordMemory, ThreadsAllocatingAtOnceGetDisjointBlocks)
{
    constexpr int kThreads = 4;
    constexpr int kBlocks = 2000;
    std::vector<std::vector<std::uint32_t*>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &taken] {
            for (int i = 0; i < kBlocks; ++i) {
                const std::size_t size = 16 + 16 * static_cast<std::size_t>(i % 8);
                auto* block = static_cast<std::uint32_t*>(record_memory_allocate(size));
                std::fill(block, block + size / 4, static_cast<std::uint32_t>(t * kBlocks + i));
                taken[t].push_back(block);
                // Half are given back at once, so that reuse races too.
                if (i % 2 == 1) {
                    record_memory_release(block, size);
                    taken[t].back() = nullptr;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kBlocks; ++i) {
            std::uint32_t* block = taken[t][static_cast<std::size_t>(i)];
            if (!block) {
                continue;
            }
            const std::size_t size = 16 + 16 * static_cast<std::size_t>(i % 8);
            const auto mark = static_cast<std::uint32_t>(t * kBlocks + i);
            EXPECT_TRUE(std::all_of(block, block + size / 4, [mark](std::uint32_t v) { return v == mark; }));
            record_memory_release(block, size);
        }
    }
}

// Hosts allocate nodes as before, throwing or not, and as subclasses of
// their own.
TEST(RecordMemory, NodesAndTheirRecordsAreMadeAndDeletedAsBefore)
{
    struct HostMesh : Mesh {
        char payload[3000] = {}; // beyond the largest class: general heap
    };
    Mesh* plain = new Mesh();
    Mesh* quiet = new (std::nothrow) Mesh();
    Mesh* large = new HostMesh();
    ASSERT_NE(quiet, nullptr);
    for (Mesh* mesh : {plain, quiet, large}) {
        EXPECT_TRUE(aligned16(mesh));
        ASSERT_TRUE(mesh->alloc_vertex_data(3));
        mesh->set_vertex_position(2, vec4(1.0f, 2.0f, 3.0f, 1.0f));
        EXPECT_FLOAT_EQ(mesh->get_vertex_v2(2).position.y, 2.0f);
    }
    delete plain;
    delete quiet;
    delete large;
}
