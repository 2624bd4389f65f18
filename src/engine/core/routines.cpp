// Timed routines: their frames, their slots, and resuming them when their wait is over.
#include <algorithm>
#include <exception>

#include "core/world_impl.h"

namespace sf {

namespace {
constexpr double kTimeEpsilon = 1e-6;  // keeps float frame sums from missing a due time by a hair

// What a routine threw ends it with one log line.
void reportRoutineError(World& w, const Component* owner, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        w.reportFault(owner, "routine", e);
    } catch (...) {
        w.reportFault(owner, "routine", "unknown error");
    }
}
}  // namespace

namespace detail {
namespace {
// Size-classed free lists so routine frames are recycled instead of hitting the heap each start.
struct FramePool {
    std::vector<void*> free[64];
    size_t made[64] = {};  // frames of each class taken from the heap
    FramePool() {
        for (auto& f : free) f.reserve(16);
    }
    ~FramePool() {
        for (auto& f : free)
            for (void* p : f) ::operator delete(p);
    }
};
FramePool& framePool() {
    static FramePool p;
    return p;
}
}  // namespace

void* routineAlloc(size_t n) {
    size_t cls = (n + 63) / 64;
    if (cls < 64) {
        auto& f = framePool().free[cls];
        if (!f.empty()) {
            void* p = f.back();
            f.pop_back();
            return p;
        }
        // Room to take back every frame made, should all of them end in one frame.
        if (const size_t n = ++framePool().made[cls]; n > f.capacity())
            f.reserve(std::max<size_t>(16, 2 * n));
        return ::operator new(cls * 64);
    }
    return ::operator new(n);
}

void routineFree(void* p, size_t n) noexcept {
    size_t cls = (n + 63) / 64;
    if (cls < 64) {
        try {
            framePool().free[cls].push_back(p);
            return;
        } catch (...) {
        }
        ::operator delete(p);
        return;
    }
    ::operator delete(p);
}

void scheduleWait(RoutinePromise& p, WaitKind kind, float seconds) {
    WorldAccess::scheduleWait(*p.world, p, kind, seconds);
}
}  // namespace detail

Routine::~Routine() {
    if (h_) h_.destroy();
}

RoutineHandle World::startRoutine(Component& owner, Routine r) {
    auto h = Routine::Handle(r.release());
    if (!h) return {};
    if (!owner.gameObject().activeInHierarchy()) {
        reportFault(&owner, "startRoutine", "routine started on an inactive object; it does not run");
        h.destroy();
        return {};
    }
    auto& im = *impl_;
    uint32_t slot;
    if (im.freeRoutines.empty()) {
        slot = static_cast<uint32_t>(im.routines.size());
        im.routines.push_back({});
        // All of them may end, or wait in one list, in the same frame: those lists grow with the
        // table, now, not when that frame comes. A list being resumed also holds the new waits.
        if (const size_t cap = im.routines.capacity(); im.freeRoutines.capacity() < cap) {
            im.freeRoutines.reserve(cap);
            for (auto& w : im.waits) w.reserve(2 * cap);
        }
    } else {
        slot = im.freeRoutines.back();
        im.freeRoutines.pop_back();
    }
    RoutineSlot& rs = im.routines[slot];
    rs.h = h;
    rs.owner = &owner;
    rs.running = false;
    rs.stopRequested = false;
    uint32_t gen = rs.gen;
    h.promise().world = this;
    h.promise().slot = slot;
    ++owner.routines_;
    RoutineHandle handle{slot, gen};

    // The body runs at once up to its first wait.
    rs.running = true;
    h.resume();
    RoutineSlot& after = im.routines[slot];
    after.running = false;
    if (h.done() || after.stopRequested) {
        if (h.promise().error) reportRoutineError(*this, &owner, h.promise().error);
        stopRoutine(handle);
    }
    return handle;
}

void World::stopRoutine(RoutineHandle hd) {
    auto& im = *impl_;
    if (!hd || hd.slot >= im.routines.size()) return;
    RoutineSlot& rs = im.routines[hd.slot];
    if (rs.gen != hd.gen || !rs.h) return;
    if (rs.running) {  // a routine stopping itself: finish it once it suspends
        rs.stopRequested = true;
        return;
    }
    auto h = rs.h;
    rs.h = {};
    if (rs.owner && rs.owner->routines_ > 0) --rs.owner->routines_;
    rs.owner = nullptr;
    if (++rs.gen == 0) rs.gen = 1;
    im.freeRoutines.push_back(hd.slot);
    h.destroy();
}

void World::stopRoutinesOf(Component& c) {
    if (c.routines_ == 0) return;
    auto& im = *impl_;
    for (uint32_t i = 0; i < im.routines.size() && c.routines_ > 0; ++i) {
        auto& rs = im.routines[i];
        if (rs.h && rs.owner == &c) stopRoutine({i, rs.gen});
    }
}

void World::scheduleWait(detail::RoutinePromise& p, detail::WaitKind kind, float seconds) {
    auto& im = *impl_;
    const RoutineSlot& rs = im.routines[p.slot];
    WaitEntry e{p.slot, rs.gen, 0.0, im.inFrame ? time_.frameCount_ : time_.frameCount_ - 1};
    WaitList list = WaitList::Frame;  // seconds and next frame share one list, in waiting order
    switch (kind) {
        case detail::WaitKind::Seconds:
            e.due = time_.time_ + seconds;
            break;
        case detail::WaitKind::NextFrame:
            e.due = -1e300;
            break;
        case detail::WaitKind::FrameEnd:
            list = WaitList::FrameEnd;
            break;
        case detail::WaitKind::PhysicsStep:
            list = WaitList::PhysicsStep;
            break;
    }
    im.waitList(list).push_back(e);
}

void World::resumeList(WaitList which) {
    auto& im = *impl_;
    auto& v = im.waitList(which);
    const size_t n0 = v.size();
    size_t w = 0;
    for (size_t r = 0; r < n0; ++r) {
        WaitEntry e = v[r];
        if (e.slot >= im.routines.size() || im.routines[e.slot].gen != e.gen || !im.routines[e.slot].h)
            continue;
        bool ready = true;
        if (which == WaitList::Frame)
            ready = e.frame < time_.frameCount_ && time_.time_ + kTimeEpsilon >= e.due;
        if (!ready) {
            v[w++] = e;
            continue;
        }
        RoutineSlot* rs = &im.routines[e.slot];
        auto h = rs->h;
        Component* owner = rs->owner;
        rs->running = true;
        h.resume();
        rs = &im.routines[e.slot];
        rs->running = false;
        if (h.done() || rs->stopRequested) {
            if (h.promise().error) reportRoutineError(*this, owner, h.promise().error);
            stopRoutine({e.slot, e.gen});
        }
    }
    // Entries added while resuming keep their order after the ones still waiting.
    const size_t n1 = v.size();
    for (size_t r = n0; r < n1; ++r) v[w++] = v[r];
    v.resize(w);
}

}  // namespace sf
