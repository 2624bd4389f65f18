#pragma once
// Where a world's frames spend their time, phase by phase. Off unless attached (benchmarks do);
// when off, each phase boundary in World::frame costs one pointer test.
#include <chrono>
#include <cstdint>

namespace sf {

class World;

enum class FramePhase : uint8_t {
    FixedCallbacks,  // per-physics-step callbacks of components
    PhysicsStep,     // services' physics step: Bullet, transform sync, contact dispatch
    StepRoutines,    // routines waiting for the next physics step
    Callbacks,       // first-frame, per-frame and late callbacks
    Routines,        // routines waiting for a frame, for seconds or for the end of the frame
    Engine,          // clock, input, the other services' hooks, drawing
    Destroy,         // objects destroyed during the frame
    Count
};

struct FrameTiming {
    int64_t ns[static_cast<int>(FramePhase::Count)] = {};
    int64_t frames = 0, steps = 0;

    void clear() { *this = FrameTiming{}; }
    double seconds(FramePhase p) const { return double(ns[static_cast<int>(p)]) * 1e-9; }

    // Closes the running phase and opens `p`.
    void mark(FramePhase p) {
        const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
        ns[static_cast<int>(cur_)] += now - last_;
        last_ = now;
        cur_ = p;
    }
    void begin() {
        last_ = std::chrono::steady_clock::now().time_since_epoch().count();
        cur_ = FramePhase::Engine;
    }
    void end() {
        mark(FramePhase::Engine);
        ++frames;
    }

private:
    static_assert(std::chrono::steady_clock::period::den == 1000000000 &&
                  std::chrono::steady_clock::period::num == 1);
    int64_t last_ = 0;
    FramePhase cur_ = FramePhase::Engine;
};

// Attaches `t` (not owned; null detaches) to every later frame of `w`.
void setFrameTiming(World& w, FrameTiming* t);

}  // namespace sf
