// The world's seeded random source.
#include <set>

#include "test_support.h"

namespace sft {
namespace {

// The five possible values are -2 to 2; 2000 draws from a fixed seed must hit them all.
TEST(RandomSource, IntegerRangeExcludesItsEnd) {
    sf::Random r(7);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        int32_t v = r.range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    // An empty or reversed range gives its start instead of failing.
    EXPECT_EQ(r.range(4, 4), 4);
    EXPECT_EQ(r.range(4, 1), 4);
    // This span is 2^32 - 1, too wide for a signed 32-bit difference.
    int32_t wide = r.range(INT32_MIN, INT32_MAX);
    EXPECT_LT(wide, INT32_MAX);
}

TEST(RandomSource, FloatRangeIncludesBothEnds) {
    sf::Random r(7);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20000; ++i) {
        float v = r.range(-1.5f, 2.5f);
        ASSERT_GE(v, -1.5f);
        ASSERT_LE(v, 2.5f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, -1.4f);
    EXPECT_GT(hi, 2.4f);
}

// (-0.9, 0.8) rounds past its top end when the draw is the largest: the result stays inside.
TEST(RandomSource, FloatRangeNeverRoundsPastItsEnds) {
    volatile float a = -0.9f, b = 0.8f;
    // Guards the premise: if this sum stopped rounding above b, the loop below would prove
    // nothing.
    ASSERT_GT(a + (b - a) * 1.0f, b) << "the pair no longer rounds past its end";
    sf::Random r(11);
    float hi = -1e9f;
    for (int i = 0; i < (1 << 26); ++i) hi = std::max(hi, r.range(a, b));
    // Equality checks two things: no draw passed b, and one of the 2^26 draws reached it.
    EXPECT_EQ(hi, b);
}

TEST(RandomSource, SameSeedSameSequence) {
    sf::WorldOptions o;
    o.seed = 42;
    sf::World a(o), b(o);
    o.seed = 43;
    sf::World c(o);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.random().next();
        EXPECT_EQ(x, b.random().next());
        // |= evaluates its right side even once `differs` is true, so c draws on every pass too.
        differs |= x != c.random().next();
    }
    EXPECT_TRUE(differs);
    // Reseeding after 100 draws must bring both worlds to the same state again.
    a.random().setSeed(5);
    b.random().setSeed(5);
    EXPECT_EQ(a.random().range(0.0f, 1.0f), b.random().range(0.0f, 1.0f));
}

}  // namespace
}  // namespace sft
