// One frame of a scene of 1,000 objects with per-frame components and 1,000 waiting routines.
// Reports time per frame and heap allocations per frame in steady state (expected: 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/engine.h"
#include "support/alloc_counter.h"
#include "support/bench_frames.h"

namespace {

// A typical per-frame behaviour: reads the clock and moves its object a little.
class Drifter : public sf::Component {
public:
    float speed = 1;

protected:
    void Update() override {
        sf::Vec3 p = transform().localPosition();
        p.x += speed * time().deltaTime();
        transform().setLocalPosition(p);
    }
    void LateUpdate() override { angle_ = sf::mathf::repeat(angle_ + time().deltaTime() * 90.0f, 360.0f); }

private:
    float angle_ = 0;
};

sf::Routine waitsSeconds(float s) {
    for (;;) co_await sf::wait::seconds(s);
}
sf::Routine waitsFrames() {
    for (;;) co_await sf::wait::nextFrame();
}

struct Scene {
    sf::World world;
    Scene() {
        for (int i = 0; i < 1000; ++i) {
            sf::GameObject& go = world.createObject("Obj" + std::to_string(i));
            auto& d = go.addComponent<Drifter>();
            d.speed = 0.001f * static_cast<float>(i);
            // Half wait on seconds (spread so some resume every frame), half on the next frame.
            if (i % 2 == 0)
                d.startRoutine(waitsSeconds(0.05f + 0.001f * static_cast<float>(i % 100)));
            else
                d.startRoutine(waitsFrames());
        }
        for (int i = 0; i < 120; ++i) world.frame(1.0f / 60.0f);  // warm up: capacities settle
    }
};

void BM_Frame(benchmark::State& state) {
    const long atStart = sf::test::allocations();
    Scene s;
    state.counters["setup_allocs"] =
        static_cast<double>(sf::test::allocations() - atStart);  // shows the counter is live
    sf::test::runFramesCountingAllocations(state, s.world);
    state.counters["objects"] = static_cast<double>(s.world.objectCount());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
