// Drawing the main scene at 540x960 through SDL's offscreen driver (EGL, Mesa llvmpipe here): one
// world frame with drawing, swap and glFinish per iteration, against a loop that only clears and
// swaps the same window in the same run. Frames per second = 1 / time. The main scene also reports
// `vs_clear`: its fps over the fps of clear-only frames, one timed right after each scene frame, so
// that both see the same moment of a shared machine's load and most of it cancels out of the ratio.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/gl_renderer.h"
#include "engine/render/gl_window.h"
#include "platform/engine.h"

namespace sf {
namespace {

struct Offscreen {
    std::unique_ptr<GlWindow> win;
    std::string error;
    Offscreen() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        GlWindow::Options o;
        o.width = 540;
        o.height = 960;
        o.offscreen = true;
        win = GlWindow::open(o, error);
    }
};

Offscreen& window() {
    static Offscreen w;
    return w;
}

void fps(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void clearFrame(Offscreen& o) {
    glClearColor(0.6f, 0.8f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    o.win->swap();
    glFinish();
}

void BM_Render_ClearOnly(benchmark::State& state) {
    Offscreen& o = window();
    if (!o.win) return state.SkipWithError(("no offscreen GL: " + o.error).c_str());
    for (auto _ : state) clearFrame(o);
    fps(state);
}
BENCHMARK(BM_Render_ClearOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Render_MainScene(benchmark::State& state) {
    Offscreen& o = window();
    if (!o.win) return state.SkipWithError(("no offscreen GL: " + o.error).c_str());
    WorldOptions wo;
    wo.headless = false;
    World w(wo);
    GlRenderer& gl = w.service<GlRenderer>();
    std::string error;
    if (!gl.init(error)) return state.SkipWithError(error.c_str());
    int dw, dh;
    o.win->drawableSize(dw, dh);
    gl.setViewport(dw, dh);
    w.loadScene("scenes/main.json");
    for (int i = 0; i < 30; ++i) w.frame(1 / 60.0f);  // first frames upload meshes and textures
    using Clock = std::chrono::steady_clock;
    double sceneSeconds = 0, clearSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        w.frame(1 / 60.0f);
        o.win->swap();
        glFinish();
        const auto t1 = Clock::now();
        clearFrame(o);
        const double scene = std::chrono::duration<double>(t1 - t0).count();
        sceneSeconds += scene;
        clearSeconds += std::chrono::duration<double>(Clock::now() - t1).count();
        state.SetIterationTime(scene);
    }
    if (sceneSeconds > 0) {
        state.counters["fps"] = double(state.iterations()) / sceneSeconds;
        state.counters["vs_clear"] = clearSeconds / sceneSeconds;
    }
    state.counters["draw_calls"] = gl.stats().drawCalls;
    state.counters["triangles"] = gl.stats().triangles;
}
BENCHMARK(BM_Render_MainScene)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace sf

BENCHMARK_MAIN();
