// SPDX-License-Identifier: MIT
#include <morva/geometry/aligned_new.h>

#include <cstdlib>
#include <limits>
#include <new>

namespace morva {

namespace {

// Asks malloc for align - 1 spare bytes and returns the first multiple of align inside the block.
// The block's own start goes out through raw, because only that address can be passed to free.
unsigned char* aligned_block(size_t count, size_t element_size, int alignment, unsigned char** raw)
{
    // An alignment of zero, one or a negative number becomes 1, so no padding is added.
    const size_t align = alignment > 1 ? static_cast<size_t>(alignment) : 1;
    // limit leaves room for the padding bytes. Testing element_size against limit / count uses a
    // division, so count * element_size + align - 1 cannot wrap in the check itself.
    const size_t limit = std::numeric_limits<size_t>::max() - (align - 1);
    // A count of zero skips the test and still mallocs align - 1 bytes.
    if (count > 0 && element_size > limit / count) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(count * element_size + align - 1));
    if (!block) {
        return nullptr;
    }
    if (raw) {
        *raw = block;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // Rounds up by integer division, so align need not be a power of two. For address 1000 and
    // align 16: 1015 / 16 = 63, 63 * 16 = 1008, an offset of 8.
    const uintptr_t aligned = (address + align - 1) / align * align;
    return block + (aligned - address);
}

template <class T> T* aligned_uninitialised(size_t count, int alignment, unsigned char** raw)
{
    return reinterpret_cast<T*>(aligned_block(count, sizeof(T), alignment, raw));
}

// Copies value into each slot with placement new. The memory is later released by free, so no
// destructor ever runs on these elements.
template <class T> T* aligned_filled(size_t count, int alignment, unsigned char** raw, const T& value)
{
    unsigned char* block = aligned_block(count, sizeof(T), alignment, raw);
    if (!block) {
        return nullptr;
    }
    T* first = reinterpret_cast<T*>(block);
    for (size_t i = 0; i < count; ++i) {
        new (first + i) T(value);
    }
    return first;
}

// The caller's aligned pointer is always nulled. Freeing goes only through raw, since the aligned
// address may lie inside the block.
template <class T> void aligned_delete(T** ptr, unsigned char** raw)
{
    if (ptr) {
        *ptr = nullptr;
    }
    if (!raw) {
        return;
    }
    // free(nullptr) does nothing, so a raw slot that already holds null is harmless.
    std::free(*raw);
    *raw = nullptr;
}

} // namespace

uint32_t* AlignedNew_u32(size_t count, int alignment, unsigned char** raw)
{
    // The 0u argument makes T deduce as uint32_t.
    return aligned_filled<uint32_t>(count, alignment, raw, 0u);
}

vec4* AlignedNew_vec4(size_t count, int alignment, unsigned char** raw)
{
    return aligned_filled(count, alignment, raw, vec4());
}

vec3* AlignedNew_vec3(size_t count, int alignment, unsigned char** raw)
{
    return aligned_filled(count, alignment, raw, vec3());
}

vec2* AlignedNew_vec2(size_t count, int alignment, unsigned char** raw)
{
    return aligned_filled(count, alignment, raw, vec2());
}

Vertex* AlignedNew_Vertex(size_t count, int alignment, unsigned char** raw)
{
    // Elements are left as malloc returned them, so each one must be written before it is read.
    return aligned_uninitialised<Vertex>(count, alignment, raw);
}

Vertex_64* AlignedNew_Vertex_64(size_t count, int alignment, unsigned char** raw)
{
    return aligned_uninitialised<Vertex_64>(count, alignment, raw);
}

Vertex_32* AlignedNew_Vertex_32(size_t count, int alignment, unsigned char** raw)
{
    return aligned_uninitialised<Vertex_32>(count, alignment, raw);
}

Vertex_PhysXCloth* AlignedNew_Vertex_PhysXCloth(size_t count, int alignment, unsigned char** raw)
{
    return aligned_uninitialised<Vertex_PhysXCloth>(count, alignment, raw);
}

// The count is ignored because freeing needs no element-by-element work.
void AlignedDelete_u32(uint32_t** ptr, size_t, unsigned char** raw) { aligned_delete(ptr, raw); }

void AlignedDelete_vec4(vec4** ptr, size_t, unsigned char** raw) { aligned_delete(ptr, raw); }

void AlignedDelete_vec3(vec3** ptr, size_t, unsigned char** raw) { aligned_delete(ptr, raw); }

void AlignedDelete_vec2(vec2** ptr, size_t, unsigned char** raw) { aligned_delete(ptr, raw); }

void AlignedDelete_Vertex(Vertex** ptr, size_t, unsigned char** raw) { aligned_delete(ptr, raw); }

void AlignedDelete_Vertex_64(Vertex_64** ptr, size_t, unsigned char** raw) { aligned_delete(ptr, raw); }

void AlignedDelete_Vertex_32(Vertex_32** ptr, size_t, unsigned char** raw) { aligned_delete(ptr, raw); }

void AlignedDelete_Vertex_PhysXCloth(Vertex_PhysXCloth** ptr, size_t, unsigned char** raw)
{
    aligned_delete(ptr, raw);
}

} // namespace morva
