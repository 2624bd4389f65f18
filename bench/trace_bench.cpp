// What the event trace costs: the same frames with no trace (the hooks unset, as every normal run)
// and with a trace attached writing to /dev/null. Every frame 300 components each change a label,
// flip a child on or off and enable or disable a component: 900 traced events per frame, each of
// them passing one of the engine's hook sites.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/trace/event_trace.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "support/alloc_counter.h"
#include "support/bench_frames.h"

namespace {

class Flipper : public sf::Component {
public:
    sf::Text* label = nullptr;
    sf::GameObject* child = nullptr;
    sf::Component* other = nullptr;

protected:
    void Update() override {
        const bool odd = (time().frameCount() & 1) != 0;
        label->setText(odd ? "12 m" : "13 m");
        child->setActive(odd);
        other->setEnabled(!odd);
    }
};

class Idle : public sf::Component {
public:
    static void describe(sf::TypeInfo<Idle>&) {}
};
SF_COMPONENT(Idle);

struct Scene {
    sf::World world;
    explicit Scene(sf::EventTrace* trace) {
        if (trace) trace->attach(world);
        for (int i = 0; i < 300; ++i) {
            sf::GameObject& go = world.createObject("Obj" + std::to_string(i));
            auto& f = go.addComponent<Flipper>();
            f.label = &go.addComponent<sf::Text>();
            f.label->setText("00 m");  // capacity for the texts to come
            f.other = &go.addComponent<Idle>();
            f.child = &world.createObject("Child", &go.transform());
        }
        for (int i = 0; i < 120; ++i) world.frame(1.0f / 60.0f);  // warm up: capacities settle
    }
};

void run(benchmark::State& state, bool traced) {
    std::unique_ptr<sf::EventTrace> trace;
    if (traced) trace = std::make_unique<sf::EventTrace>("/dev/null");
    {
        Scene s(trace.get());
        sf::test::runFramesCountingAllocations(state, s.world);
        state.counters["events_per_frame"] = 900;
    }
}

void BM_Frame_NoTrace(benchmark::State& state) {
    run(state, false);
}
void BM_Frame_Traced(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_Frame_NoTrace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Traced)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
