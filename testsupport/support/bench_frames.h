#pragma once
// The steady-state loop shared by the frame benchmarks: one world frame per iteration, then the
// allocations per frame as a counter; any allocation marks the run as failed.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/engine.h"
#include "support/alloc_counter.h"

namespace sf::test {

inline void runFramesCountingAllocations(benchmark::State& state, World& world, float dt = 1.0f / 60.0f) {
    uint64_t frames = 0;
    const long before = allocations();
    for (auto _ : state) {
        world.frame(dt);
        ++frames;
    }
    const long allocs = allocations() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(frames ? frames : 1);
    if (allocs != 0) state.SkipWithError("heap allocations in steady-state frames");
}

}  // namespace sf::test
