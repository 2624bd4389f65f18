// The ragdoll flight of bench/ragdoll-flight.txt through the engine's frame path, compiled to wasm: the
// same steps as bench/physics_bench.cpp's engine figure, timed with the browser's (or node's) clock.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

int main() {
    constexpr float kStep = 0.0016f, kScale = 0.8f, kRest = 0.05f, kMaxFlight = 20;
    constexpr int kRuns = 20;
    std::vector<double> perStep;
    int stepsToRest = 0;
    for (int run = 0; run < kRuns; ++run) {
        sf::WorldOptions o;
        o.headless = true;
        // A new world each run, so the flight starts from the loaded scene and not from where the
        // last one ended.
        auto w = std::make_unique<sf::World>(o);
        w->loadScene("scenes/bench_ragdoll.json");
        sf::Rigidbody* pelvis = w->find("pelvis")->getComponent<sf::Rigidbody>();
        w->time().setTimeScale(kScale);
        w->time().setFixedDeltaTime(kStep);
        pelvis->addForce({0, 25, 25}, sf::ForceMode::Impulse);
        int steps = 0;
        while (w->time().time() < kMaxFlight) {
            const double t0 = emscripten_get_now();
            // 0.0016 / 0.8 is 0.002 s, which the time scale brings back to one fixed step.
            w->frame(kStep / kScale);
            const double t1 = emscripten_get_now();
            const int n = w->time().physicsStepsThisFrame();
            // Milliseconds to microseconds, shared among the steps: 0.05 ms over 2 steps gives 25.
            // Frames without a step add no sample, which also avoids dividing by zero.
            if (n > 0) perStep.push_back((t1 - t0) * 1000.0 / n);
            steps += n;
            // At least two steps must have run, so a pelvis still slow at the start cannot end the
            // flight.
            if (pelvis->velocity().magnitude() <= kRest && steps > 1) break;
        }
        stepsToRest = steps;
    }
    // Sorting puts the fastest sample first and the median in the middle.
    std::sort(perStep.begin(), perStep.end());
    std::printf("{\"us_per_step_median\": %.2f, \"us_per_step_best\": %.2f, \"steps_to_rest\": %d}\n",
                perStep[perStep.size() / 2], perStep.front(), stepsToRest);
    return 0;
}
