#include "platform/engine/random.h"

#include <algorithm>

namespace sf {

void Random::setSeed(uint64_t seed) {
    // splitmix64 to spread the seed over the state.
    auto mix = [&seed]() {
        uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    s_[0] = mix();
    s_[1] = mix();
}

uint32_t Random::next() {
    // xorshift128+
    uint64_t s1 = s_[0];
    const uint64_t s0 = s_[1];
    s_[0] = s0;
    s1 ^= s1 << 23;
    s_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return static_cast<uint32_t>((s_[1] + s0) >> 32);
}

int32_t Random::range(int32_t a, int32_t b) {
    if (b <= a) return a;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    return static_cast<int32_t>(a + static_cast<int64_t>(next() % span));
}

float Random::range(float a, float b) {
    float u = static_cast<float>(next() >> 8) / static_cast<float>(0xFFFFFF);  // [0, 1]
    // The sum can round one step past the far end; both ends are inclusive, never beyond.
    const float v = a + (b - a) * u;
    return a <= b ? std::clamp(v, a, b) : std::clamp(v, b, a);
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 v{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (v.sqrMagnitude() <= 1.0f) return v;
    }
}

}  // namespace sf
