// Pool hand-outs and emoji pop-ups: cost per hand-out and heap allocations per hand-out (target 0).
#include <benchmark/benchmark.h>

#include "pooling/Emoji.h"
#include "pooling/ObjectPooler.h"
#include "support/alloc_counter.h"
#include "support/test_content.h"

namespace sf {
namespace {

void BM_PoolHandOut(benchmark::State& state) {
    World w{sf::test::testContent()};
    w.loadScene("pooling/bench_scene.json");
    w.runFrames(30, 1.0f / 60.0f);  // first-frame pools and the emoji pools are filled
    ObjectPooler& pooler = *ObjectPooler::Instance;
    float x = 0;
    pooler.Instantiat("now", Vec3{x, 0, 0});  // warm
    const long before = test::allocations();
    for (auto _ : state) {
        x += 0.01f;
        benchmark::DoNotOptimize(pooler.Instantiat("now", Vec3{x, 0, 0}));
    }
    state.counters["allocs_per_handout"] = double(test::allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_PoolHandOut);

void BM_EmojiPopUp(benchmark::State& state) {
    World w{sf::test::testContent()};
    w.loadScene("pooling/bench_scene.json");
    w.runFrames(30, 1.0f / 60.0f);
    Emoji& e = *Emoji::inst;
    e.SetEmojie("Happy", Vec3{});
    const long before = test::allocations();
    for (auto _ : state) e.SetEmojie("Happy", Vec3{1, 2, 3});
    state.counters["allocs_per_popup"] = double(test::allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_EmojiPopUp);

}  // namespace
}  // namespace sf

BENCHMARK_MAIN();
