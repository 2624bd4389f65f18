#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/engine.h"

namespace sf {

namespace {
struct Slot {
    Object* ptr = nullptr;
    uint32_t gen = 0;
};
// One table for the process; generations make stale handles of any world test false.
std::vector<Slot>& table() {
    static std::vector<Slot> t(1);  // slot 0 is never used
    return t;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
}  // namespace

Object::Object() {
    auto& t = table();
    auto& f = freeSlots();
    if (f.empty()) {
        slot_ = static_cast<uint32_t>(t.size());
        t.push_back({});
    } else {
        slot_ = f.back();
        f.pop_back();
    }
    Slot& s = t[slot_];
    if (++s.gen == 0) s.gen = 1;
    s.ptr = this;
    gen_ = s.gen;
}

Object::~Object() {
    auto& t = table();
    t[slot_].ptr = nullptr;
    if (++t[slot_].gen == 0) t[slot_].gen = 1;
    freeSlots().push_back(slot_);
}

bool Object::alive(uint32_t slot, uint32_t gen) {
    auto& t = table();
    return slot != 0 && slot < t.size() && t[slot].gen == gen && t[slot].ptr;
}

Object* Object::lookup(uint32_t slot, uint32_t gen) {
    return alive(slot, gen) ? table()[slot].ptr : nullptr;
}

std::string demangle(const std::type_info& ti) {
    int status = 0;
    char* d = abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status);
    std::string s = status == 0 && d ? d : ti.name();
    std::free(d);
    if (s.rfind("sf::", 0) == 0) s = s.substr(4);
    return s;
}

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
