// SPDX-License-Identifier: MIT
#include <morva/core/record_memory.h>

#include <sys/mman.h>

#include <cstdint>
#include <mutex>

namespace morva {

namespace {

// AddressSanitizer only checks what comes from the general heap.
constexpr bool address_sanitizer_build()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

constexpr bool kRecordMemoryOn = !address_sanitizer_build();

constexpr std::size_t kGrain = 16;
// Scene records are a few hundred bytes; larger ones are rare and go to the
// general heap.
constexpr std::size_t kLargest = 2048;
constexpr std::size_t kClassCount = kLargest / kGrain + 1;
// One large page on x86-64: the system can back a whole, aligned block with
// a single page-table entry.
constexpr std::size_t kBlockBytes = std::size_t(2) << 20;

std::size_t class_of(std::size_t size) { return size == 0 ? 1 : (size + kGrain - 1) / kGrain; }

bool served_here(std::size_t size) { return kRecordMemoryOn && size <= kLargest; }

// A freed record, linked through its own first bytes.
struct FreeRecord {
    FreeRecord* next;
};

class RecordBlocks {
public:
    void* take(std::size_t size)
    {
        const std::size_t cls = class_of(size);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (FreeRecord* record = m_free[cls]) {
            m_free[cls] = record->next;
            return record;
        }
        const std::size_t bytes = cls * kGrain;
        if (m_left < bytes) {
            new_block();
        }
        void* record = m_next;
        m_next += bytes;
        m_left -= bytes;
        return record;
    }

    void give_back(void* block, std::size_t size) noexcept
    {
        const std::size_t cls = class_of(size);
        auto* record = static_cast<FreeRecord*>(block);
        std::lock_guard<std::mutex> lock(m_mutex);
        record->next = m_free[cls];
        m_free[cls] = record;
    }

private:
    // A fresh block, aligned to its own size so that a large page can back
    // it. What was left of the previous one (less than the largest class)
    // stays unused.
    void new_block()
    {
        const std::size_t mapped = 2 * kBlockBytes;
        void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const auto start = reinterpret_cast<std::uintptr_t>(area);
        const std::uintptr_t aligned = (start + kBlockBytes - 1) & ~(std::uintptr_t(kBlockBytes) - 1);
        const std::size_t head = aligned - start;
        if (head > 0) {
            munmap(area, head);
        }
        const std::size_t tail = mapped - head - kBlockBytes;
        if (tail > 0) {
            munmap(reinterpret_cast<void*>(aligned + kBlockBytes), tail);
        }
        // Only advice: without large pages the block works the same.
        madvise(reinterpret_cast<void*>(aligned), kBlockBytes, MADV_HUGEPAGE);
        m_next = reinterpret_cast<char*>(aligned);
        m_left = kBlockBytes;
    }

    std::mutex m_mutex;
    FreeRecord* m_free[kClassCount] = {};
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

// Never destroyed: records may be deleted by other objects' destructors at
// exit, in any order.
RecordBlocks& record_blocks()
{
    static RecordBlocks* blocks = new RecordBlocks;
    return *blocks;
}

} // namespace

void* record_memory_allocate(std::size_t size)
{
    if (!served_here(size)) {
        return ::operator new(size);
    }
    return record_blocks().take(size);
}

void record_memory_release(void* block, std::size_t size) noexcept
{
    if (!block) {
        return;
    }
    if (!served_here(size)) {
        ::operator delete(block);
        return;
    }
    record_blocks().give_back(block, size);
}

std::size_t record_memory_block_size(std::size_t size)
{
    return served_here(size) ? class_of(size) * kGrain : 0;
}

void* RecordMemory::operator new(std::size_t size) { return record_memory_allocate(size); }

void RecordMemory::operator delete(void* block, std::size_t size) noexcept
{
    record_memory_release(block, size);
}

void* RecordMemory::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return record_memory_allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void RecordMemory::operator delete(void* block, const std::nothrow_t&) noexcept
{
    // The sanitizer build takes every record from the general heap: there
    // the block can go back without its size.
    if (!kRecordMemoryOn) {
        ::operator delete(block);
    }
}

} // namespace morva
