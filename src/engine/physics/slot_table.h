#pragma once
// Records addressed by slot, each with a generation so that a reused slot is a new registration.
#include <cstdint>
#include <memory>
#include <vector>

namespace sf {

// Rec needs `uint32_t gen`, `bool live` and a `comp` pointer. Records stay at one address for
// their slot's life (Bullet objects point into them).
template <class Rec>
class SlotTable {
public:
    // A fresh record in a free slot; the slot's generation survives the reuse.
    int32_t acquire() {
        int32_t i;
        if (!free_.empty()) {
            i = free_.back();
            free_.pop_back();
        } else {
            i = size();
            recs_.push_back(std::make_unique<Rec>());
        }
        Rec& r = *recs_[i];
        uint32_t gen = r.gen;
        r = Rec{};
        r.gen = gen;
        r.live = true;
        return i;
    }
    void release(int32_t i) {
        Rec& r = *recs_[i];
        r.live = false;
        r.comp = nullptr;
        if (++r.gen == 0) r.gen = 1;
        free_.push_back(i);
    }
    int32_t size() const { return static_cast<int32_t>(recs_.size()); }
    Rec& operator[](int32_t i) { return *recs_[i]; }
    const Rec& operator[](int32_t i) const { return *recs_[i]; }

private:
    std::vector<std::unique_ptr<Rec>> recs_;  // live and free slots
    std::vector<int32_t> free_;
};

}  // namespace sf
