/*
 * Replaces the global operator new and delete with versions over malloc and free, adding one to a
 * per-thread count before each allocation is tried. allocations() reads that count for the calling
 * thread. Deletes leave it alone, so a caller measures a stretch of code by subtracting two
 * readings.
 */
#include "support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long t_allocs = 0;

// Not inlined, or g++ pairs the inner malloc with a caller's delete and warns about a mismatch.
[[gnu::noinline]] void* counted(std::size_t n) {
    ++t_allocs;
    // A zero-byte request asks for one byte, because malloc(0) may return null and that would be
    // thrown as bad_alloc.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void* countedAligned(std::size_t n, std::align_val_t a) {
    ++t_allocs;
    const std::size_t al = static_cast<std::size_t>(a);
    // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become 128.
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
}  // namespace

long sf::test::allocations() {
    return t_allocs;
}

void* operator new(std::size_t n) {
    return counted(n);
}
void* operator new[](std::size_t n) {
    return counted(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++t_allocs;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    // The form called here does the counting; another increment would count the request twice.
    return ::operator new(n, t);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return countedAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return countedAligned(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
