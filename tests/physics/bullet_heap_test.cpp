// Bullet's heap through our pool: blocks come back for reuse, never overlap, keep Bullet's
// alignment, and oversized ones go to the system and back.
#include "engine/physics/bullet_heap.h"

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace sf;

TEST(BulletHeap, FreedBlocksAreReusedAndKeepTheirContents) {
    bullet_heap::install();
    if (!bullet_heap::installed()) GTEST_SKIP() << "sanitized build: Bullet keeps the system heap";
    const size_t sizes[] = {1, 16, 17, 100, 4096, 70000, 3 << 20};
    auto round = [&] {
        std::vector<void*> blocks;
        for (int rep = 0; rep < 8; ++rep)
            for (size_t n : sizes) {
                void* p = btAlignedAlloc(n, 16);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
                std::memset(p, static_cast<int>(blocks.size() & 0xff), n);
                blocks.push_back(p);
            }
        // A block that overlapped another would have lost its fill.
        for (size_t i = 0; i < blocks.size(); ++i) {
            const size_t n = sizes[i % std::size(sizes)];
            const auto* b = static_cast<const unsigned char*>(blocks[i]);
            EXPECT_EQ(b[0], i & 0xff);
            EXPECT_EQ(b[n - 1], i & 0xff);
        }
        for (void* p : blocks) btAlignedFree(p);
    };
    round();
    const uint64_t before = bullet_heap::systemAllocations(), calls = bullet_heap::requests();
    round();
    EXPECT_EQ(bullet_heap::requests() - calls, 8 * std::size(sizes));
    // Only the 3 MiB blocks, too large to pool, reach the system the second time.
    EXPECT_EQ(bullet_heap::systemAllocations() - before, 8u);
    void* wide = btAlignedAlloc(200, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    btAlignedFree(wide);
}

}  // namespace
