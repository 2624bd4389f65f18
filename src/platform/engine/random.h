#pragma once
// Random numbers: one seeded source per world (Component::random()), so a run with the same seed
// and the same input repeats exactly.
#include <cstdint>

#include "platform/math.h"

namespace sf {

class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) { setSeed(seed); }
    void setSeed(uint64_t seed);
    uint32_t next();
    // Uniform integer in [a, b); b <= a gives a.
    int32_t range(int32_t a, int32_t b);
    // Uniform float in [a, b].
    float range(float a, float b);
    float value() { return range(0.0f, 1.0f); }
    Vec3 insideUnitSphere();

private:
    uint64_t s_[2];
};

}  // namespace sf
