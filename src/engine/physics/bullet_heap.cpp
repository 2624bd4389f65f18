#include "bullet_heap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define SF_SYSTEM_HEAP_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SF_SYSTEM_HEAP_ONLY 1
#endif
#endif

namespace sf::bullet_heap {

namespace {

constexpr int kClasses = 17;             // 16 B << 0..16: up to 1 MiB
constexpr size_t kMinBlock = 16;         // keeps malloc's alignment
constexpr size_t kMinChunk = 64 * 1024;  // bytes carved at once for one class

struct Chunk {
    char *begin, *end;
    int cls;
};

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex m;
    FreeBlock* free[kClasses] = {};
    char *bump[kClasses] = {}, *bumpEnd[kClasses] = {};
    std::vector<Chunk> chunks;  // sorted by address
    std::atomic<uint64_t> requests{0}, system{0};
};

// Never destroyed: Bullet objects with static lifetime may free into it at exit.
Pool& pool() {
    // Room in the chunk list for 16 MiB of chunks: a chunk carved mid-flight must not grow it.
    static Pool* p = [] {
        Pool* q = new Pool;
        q->chunks.reserve(256);
        return q;
    }();
    return *p;
}

std::atomic<bool> g_installed{false};

int classOf(size_t n) {
    size_t s = kMinBlock;
    for (int c = 0; c < kClasses; ++c, s <<= 1)
        if (n <= s) return c;
    return -1;
}

[[maybe_unused]] void* poolAlloc(size_t n) {
    Pool& p = pool();
    p.requests.fetch_add(1, std::memory_order_relaxed);
    const int c = classOf(n);
    if (c < 0) {
        p.system.fetch_add(1, std::memory_order_relaxed);
        return std::malloc(n);  // outside every chunk, so it frees to the system
    }
    std::lock_guard<std::mutex> lock(p.m);
    if (FreeBlock* b = p.free[c]) {
        p.free[c] = b->next;
        return b;
    }
    const size_t size = kMinBlock << c;
    if (p.bump[c] == p.bumpEnd[c]) {
        const size_t bytes = std::max(kMinChunk, size * 4);
        char* mem = static_cast<char*>(std::malloc(bytes));
        if (!mem) return nullptr;
        p.system.fetch_add(1, std::memory_order_relaxed);
        Chunk ch{mem, mem + bytes, c};
        p.chunks.insert(std::upper_bound(p.chunks.begin(), p.chunks.end(), ch,
                                         [](const Chunk& a, const Chunk& b) { return a.begin < b.begin; }),
                        ch);
        p.bump[c] = mem;
        p.bumpEnd[c] = mem + bytes / size * size;
    }
    void* out = p.bump[c];
    p.bump[c] += size;
    return out;
}

[[maybe_unused]] void poolFree(void* ptr) {
    if (!ptr) return;
    Pool& p = pool();
    char* q = static_cast<char*>(ptr);
    std::lock_guard<std::mutex> lock(p.m);
    auto it = std::upper_bound(p.chunks.begin(), p.chunks.end(), q,
                               [](const char* x, const Chunk& ch) { return x < ch.begin; });
    if (it == p.chunks.begin() || q >= (it - 1)->end) {
        std::free(ptr);  // taken from the system before the pool, or too large to pool
        return;
    }
    auto* b = static_cast<FreeBlock*>(ptr);
    b->next = p.free[(it - 1)->cls];
    p.free[(it - 1)->cls] = b;
}

}  // namespace

void install() {
#ifndef SF_SYSTEM_HEAP_ONLY
    static std::once_flag once;
    std::call_once(once, [] {
        pool();
        btAlignedAllocSetCustom(&poolAlloc, &poolFree);
        g_installed = true;
    });
#endif
}

bool installed() {
    return g_installed;
}

uint64_t requests() {
    return pool().requests.load(std::memory_order_relaxed);
}

uint64_t systemAllocations() {
    return pool().system.load(std::memory_order_relaxed);
}

}  // namespace sf::bullet_heap
