// One frame of a world, phase by phase.
#include <algorithm>

#include "core/frame_timing.h"
#include "core/world_impl.h"

namespace sf {

namespace {
void mark(FrameTiming* tm, FramePhase p) {
    if (tm) tm->mark(p);
}
}  // namespace

// The whole frame in order; each phase is one call below. Components added during the callbacks
// wait for the next frame: the walks stop at the count taken here.
void World::frame(float real) {
    auto& im = *impl_;
    im.inFrame = true;
    if (im.timing) im.timing->begin();
    const float unscaled = advanceClock(real);
    physicsPhase();
    inputPhase(unscaled);
    const size_t n = behaviours_.size();
    firstFrameAndUpdateCallbacks(n);
    frameRoutines();
    lateCallbacks(n);
    drawing();
    frameEndRoutines();
    destructionPhase();
    im.inFrame = false;
    if (im.timing) im.timing->end();
}

// 1. dt = min(real, maximum) x scale. Returns the clamped unscaled time for the input phase.
float World::advanceClock(float real) {
    if (!(real >= 0.0f)) real = 0.0f;  // NaN or negative clocks count as no time
    const float clamped = std::min(real, time_.maximumDeltaTime_);
    const float dt = clamped * time_.timeScale_;
    time_.deltaTime_ = dt;
    time_.unscaledDeltaTime_ = clamped;
    time_.time_ += dt;
    time_.unscaledTime_ += clamped;
    time_.stepsThisFrame_ = 0;
    return clamped;
}

// 2. Whole fixed steps out of the accumulated scaled time.
void World::physicsPhase() {
    time_.accumulator_ += time_.deltaTime_;
    while (time_.timeScale_ > 0.0f) {
        const double h = time_.fixedDeltaTime_;
        if (h <= 0.0 || time_.accumulator_ + 1e-9 < h) break;
        physicsStep(h);
    }
    if (time_.accumulator_ < 0) time_.accumulator_ = 0;
}

// One fixed step: per-step callbacks, the services' step (Bullet, contacts), routines waiting for it.
void World::physicsStep(double h) {
    auto& im = *impl_;
    FrameTiming* const tm = im.timing;
    time_.inFixedStep_ = true;
    time_.stepDelta_ = static_cast<float>(h);
    const size_t n = behaviours_.size();
    mark(tm, FramePhase::FixedCallbacks);
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (!c->noFixedUpdate_ && c->started_ && c->isActiveAndEnabled())
            guarded(c, "FixedUpdate", [c] { c->FixedUpdate(); });
    }
    mark(tm, FramePhase::PhysicsStep);
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->physicsStep(static_cast<float>(h));
    mark(tm, FramePhase::StepRoutines);
    resumeList(WaitList::PhysicsStep);
    mark(tm, FramePhase::Engine);
    if (tm) ++tm->steps;
    time_.inFixedStep_ = false;
    time_.accumulator_ -= h;
    ++time_.stepsThisFrame_;
}

// 3. This frame's input.
void World::inputPhase(float unscaled) {
    auto& im = *impl_;
    input_.sample();
    input_.updateAxes(unscaled);
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->afterInput();
}

// 4. First-frame callbacks of the first n components that have not had theirs, then per-frame ones.
void World::firstFrameAndUpdateCallbacks(size_t n) {
    mark(impl_->timing, FramePhase::Callbacks);
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (!c->started_ && c->awoken_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            guarded(c, "Start", [c] { c->Start(); });
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (!c->noUpdate_ && c->started_ && c->isActiveAndEnabled())
            guarded(c, "Update", [c] { c->Update(); });
    }
}

// 5. Routines waiting for a frame or for seconds, then the services' animation hook.
void World::frameRoutines() {
    auto& im = *impl_;
    mark(im.timing, FramePhase::Routines);
    resumeList(WaitList::Frame);
    mark(im.timing, FramePhase::Engine);
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->animate();
}

// 6. Late callbacks, then the services' hook after them.
void World::lateCallbacks(size_t n) {
    auto& im = *impl_;
    mark(im.timing, FramePhase::Callbacks);
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (!c->noLateUpdate_ && c->started_ && c->isActiveAndEnabled())
            guarded(c, "LateUpdate", [c] { c->LateUpdate(); });
    }
    mark(im.timing, FramePhase::Engine);
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->afterLate();
}

// 7. Drawing (a headless world's render services draw nothing).
void World::drawing() {
    auto& im = *impl_;
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->render();
}

// 8. Routines waiting for the end of the frame, then the services' end-of-frame hook.
void World::frameEndRoutines() {
    auto& im = *impl_;
    mark(im.timing, FramePhase::Routines);
    resumeList(WaitList::FrameEnd);
    mark(im.timing, FramePhase::Engine);
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->frameEnd();
}

// 9. Objects destroyed during the frame go, last; the frame is counted.
void World::destructionPhase() {
    mark(impl_->timing, FramePhase::Destroy);
    flushDestroyed();
    ++time_.frameCount_;
}

void setFrameTiming(World& w, FrameTiming* t) {
    WorldAccess::impl(w).timing = t;
}

}  // namespace sf
