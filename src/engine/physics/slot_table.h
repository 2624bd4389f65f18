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
        } else if (!spare_.empty()) {
            i = size();
            recs_.push_back(std::move(spare_.back()));
            spare_.pop_back();
        } else {
            i = size();
            recs_.push_back(std::make_unique<Rec>());
        }
        Rec& r = *recs_[i];
        Rec fresh{};
        if constexpr (requires { fresh.takeBuffers(r); }) fresh.takeBuffers(r);
        fresh.gen = r.gen;
        fresh.live = true;
        r = std::move(fresh);
        return i;
    }
    // Room for `n` registrations beyond the live ones, made now (buffers included), so components
    // switched on mid-level take these instead of the heap.
    void reserve(int32_t n) {
        while (static_cast<int32_t>(free_.size() + spare_.size()) < n) {
            auto r = std::make_unique<Rec>();
            if constexpr (requires { r->reserveBuffers(); }) r->reserveBuffers();
            spare_.push_back(std::move(r));
        }
        recs_.reserve(recs_.size() + spare_.size());
        free_.reserve(recs_.capacity());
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
    std::vector<std::unique_ptr<Rec>> spare_;  // made by reserve, not yet slots
};

}  // namespace sf
