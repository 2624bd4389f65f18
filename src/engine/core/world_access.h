#pragma once
// The engine's own calls on a world, kept off the World that game code sees: activation and
// registration of components, routine plumbing, and the private state (World::Impl, in
// core/world_impl.h). Engine code only; a game file never includes this.
#include "platform/engine.h"

namespace sf {

struct WorldAccess {
    static World::Impl& impl(World& w) { return *w.impl_; }

    // Component and GameObject report their changes.
    static void registerComponent(World& w, Component& c) { w.registerComponent(c); }
    static void awakeAndEnable(World& w, Component& c) { w.awakeAndEnable(c); }
    static void componentEnabled(World& w, Component& c, bool on) { w.componentEnabled(c, on); }
    static void onActivated(World& w, GameObject& o) { w.onActivated(o); }
    static void onDeactivated(World& w, GameObject& o) { w.onDeactivated(o); }

    // Routines belong to a component; the world schedules them.
    static RoutineHandle startRoutine(World& w, Component& owner, Routine r) {
        return w.startRoutine(owner, std::move(r));
    }
    static void stopRoutine(World& w, RoutineHandle h) { w.stopRoutine(h); }
    static void stopRoutinesOf(World& w, Component& c) { w.stopRoutinesOf(c); }
    static void scheduleWait(World& w, detail::RoutinePromise& p, detail::WaitKind kind, float seconds) {
        w.scheduleWait(p, kind, seconds);
    }
};

}  // namespace sf
