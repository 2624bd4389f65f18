// Routine resume: the cost of one resume by kind of wait, 1,000 routines waiting at once, measured
// through World::frame; the baseline is the same frame with the routines' owners but no routine.
// Also the cost of starting a routine that runs to its first wait and is stopped.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "support/alloc_counter.h"

namespace sf {
namespace {

constexpr int kOwners = 10, kPerOwner = 100;

enum class Kind { None, NextFrame, Seconds, FrameEnd, PhysicsStep };

class Owner final : public Component {};

Routine loop(Kind k) {
    for (;;) {
        switch (k) {
            case Kind::NextFrame:
                co_await wait::nextFrame();
                break;
            case Kind::Seconds:
                co_await wait::seconds(0);
                break;
            case Kind::FrameEnd:
                co_await wait::frameEnd();
                break;
            default:
                co_await wait::physicsStep();
                break;
        }
    }
}

void resumes(benchmark::State& state, Kind k) {
    World w;
    w.time().setFixedDeltaTime(1 / 60.0f);  // one physics step per frame
    for (int i = 0; i < kOwners; ++i) {
        auto& o = w.createObject("Owner").addComponent<Owner>();
        if (k != Kind::None)
            for (int r = 0; r < kPerOwner; ++r) o.startRoutine(loop(k));
    }
    w.runFrames(60, 1 / 60.0f);
    const long before = test::allocations();
    for (auto _ : state) w.frame(1 / 60.0f);
    const long allocs = test::allocations() - before;
    state.counters["routines"] = k == Kind::None ? 0 : kOwners * kPerOwner;
    state.counters["allocs_per_frame"] = double(allocs) / double(state.iterations());
    if (allocs != 0) state.SkipWithError("steady-state resumes allocated");
}

void BM_FrameBaseline_NoRoutines(benchmark::State& s) {
    resumes(s, Kind::None);
}
void BM_Resume1000_NextFrame(benchmark::State& s) {
    resumes(s, Kind::NextFrame);
}
void BM_Resume1000_Seconds(benchmark::State& s) {
    resumes(s, Kind::Seconds);
}
void BM_Resume1000_FrameEnd(benchmark::State& s) {
    resumes(s, Kind::FrameEnd);
}
void BM_Resume1000_PhysicsStep(benchmark::State& s) {
    resumes(s, Kind::PhysicsStep);
}
BENCHMARK(BM_FrameBaseline_NoRoutines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resume1000_NextFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resume1000_Seconds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resume1000_FrameEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resume1000_PhysicsStep)->Unit(benchmark::kMicrosecond);

// Start (body runs to its first wait) and stop: what a routine costs beyond its resumes.
void BM_StartAndStop(benchmark::State& state) {
    World w;
    auto& o = w.createObject("Owner").addComponent<Owner>();
    for (int i = 0; i < 16; ++i) o.stopRoutine(o.startRoutine(loop(Kind::NextFrame)));  // warm the frame pool
    const long before = test::allocations();
    for (auto _ : state) o.stopRoutine(o.startRoutine(loop(Kind::NextFrame)));
    state.counters["allocs_per_start"] = double(test::allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_StartAndStop);

}  // namespace
}  // namespace sf

BENCHMARK_MAIN();
