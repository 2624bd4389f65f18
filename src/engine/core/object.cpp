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
        // Room for every slot to come free, made as objects are made: freeing one never allocates.
        if (f.capacity() < t.capacity()) f.reserve(t.capacity());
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

}  // namespace sf
