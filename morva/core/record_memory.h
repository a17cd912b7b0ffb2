// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <cstddef>
#include <new>

namespace morva {

// Memory for the records a frame walks: nodes and the private records each
// draw reads (node, object, tripod and mesh data). They come from blocks of
// their own, kept apart from the general heap, on large pages where the
// system offers them.
//
// Why: a scene is built object by object, and the driver's per-mesh objects
// (buffers, vertex arrays) are made in between. On the general heap the two
// interleave, and each draw of a large scene then reads from more memory
// pages than a hand-written loop over the same driver objects: page-table
// walks, not instructions, became the cost of a draw. Apart, the driver's
// objects lie as close as a hand-written loop's, and the records sit on few
// pages.
//
// Classes inherit RecordMemory to be allocated there; `new` and `delete` of
// them need nothing else. Freed blocks are reused for records of the same
// size class; the blocks are kept until the process ends. Records larger
// than the largest class, and every record in an AddressSanitizer build (so
// that it checks them), come from the general heap.
class MORVA_API RecordMemory {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    // The other forms a class-level operator new would otherwise hide.
    static void* operator new(std::size_t size, std::align_val_t alignment)
    {
        return ::operator new(size, alignment);
    }
    static void operator delete(void* block, std::size_t, std::align_val_t alignment) noexcept
    {
        ::operator delete(block, alignment);
    }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    // Only called when a constructor throws after a nothrow allocation. The
    // size is not known there, so the block is not given back: a few bytes,
    // on a path that already ran out of memory.
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
};

// The allocator behind RecordMemory: a block of at least `size` bytes,
// aligned as the general heap aligns (16 bytes). std::bad_alloc when the
// system has no memory left.
MORVA_API void* record_memory_allocate(std::size_t size);
// Gives back a block from record_memory_allocate with the same size.
MORVA_API void record_memory_release(void* block, std::size_t size) noexcept;
// Bytes a block of `size` takes from record memory; 0 for sizes served by
// the general heap.
MORVA_API std::size_t record_memory_block_size(std::size_t size);

} // namespace morva
