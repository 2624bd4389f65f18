// UI cost per frame: layout and hit testing over a ~50-element canvas, a whole frame with pointer
// routing, and equal-length text updates. Each reports heap allocations per iteration (target 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/engine.h"
#include "platform/joystick.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "support/alloc_counter.h"

namespace sf {
namespace {

RectTransform& rect(GameObject& go, Vec2 size, Vec2 pos, Vec2 amin = {0.5f, 0.5f}, Vec2 amax = {0.5f, 0.5f}) {
    auto& r = go.addComponent<RectTransform>();
    r.anchorMin = amin;
    r.anchorMax = amax;
    r.sizeDelta = size;
    r.setAnchoredPosition(pos);
    return r;
}

// A menu-like canvas: 15 buttons with labels, a shop panel with 3 sliders, a score bar, a joystick.
struct Scene {
    World w;
    Text* score = nullptr;
    int elements = 0;
    Scene() {
        w.setScreenSize(1080, 1920);
        GameObject& canvas = w.createObject("Canvas");
        canvas.addComponent<RectTransform>();
        canvas.addComponent<CanvasScaler>();
        canvas.addComponent<Canvas>();
        auto add = [&](const char* name, GameObject& parent) -> GameObject& {
            ++elements;
            return w.createObject(name, &parent.transform());
        };
        GameObject& panel = add("Panel", canvas);
        rect(panel, {0, 0}, {}, {0, 0}, {1, 1});
        panel.addComponent<Image>().raycastTarget = false;
        panel.addComponent<Tween>().animateAlpha = true;
        for (int i = 0; i < 15; ++i) {
            GameObject& b = add("Button", panel);
            rect(b, {160, 60}, {float(-180 + 180 * (i % 3)), float(-300 + 90 * (i / 3))});
            b.addComponent<Image>();
            b.addComponent<Button>();
            GameObject& l = add("Label", b);
            rect(l, {0, 0}, {}, {0, 0}, {1, 1});
            l.addComponent<Text>().setText("BUTTON");
        }
        GameObject& shop = add("Shop", panel);
        rect(shop, {-40, 300}, {0, 200}, {0, 0.5f}, {1, 0.5f});
        shop.addComponent<Image>();
        for (int i = 0; i < 3; ++i) {
            GameObject& s = add("Slider", shop);
            rect(s, {300, 20}, {0, float(-80 + 80 * i)});
            GameObject& area = add("Fill Area", s);
            rect(area, {0, 0}, {}, {0, 0}, {1, 1});
            GameObject& fill = add("Fill", area);
            auto& fr = rect(fill, {0, 0}, {}, {0, 0}, {0, 1});
            fill.addComponent<Image>();
            auto& sl = s.addComponent<Slider>();
            sl.fillRect = fr;
            sl.maxValue = 5;
            sl.setValue(float(i + 1));
            GameObject& lvl = add("Level", s);
            rect(lvl, {80, 30}, {200, 0});
            lvl.addComponent<Text>().setText("LV 1");
        }
        GameObject& bar = add("Score Bar", panel);
        rect(bar, {0, 80}, {0, -40}, {0, 1}, {1, 1});
        bar.addComponent<Image>();
        GameObject& sc = add("Score", bar);
        rect(sc, {200, 60}, {});
        score = &sc.addComponent<Text>();
        score->setText("000000");
        GameObject& js = add("Joystick", panel);
        rect(js, {0, 0}, {}, {0, 0}, {1, 1});
        GameObject& bg = add("Background", js);
        auto& bgr = rect(bg, {240, 240}, {0, -600});
        bg.addComponent<Image>();
        GameObject& h = add("Handle", bg);
        auto& hr = rect(h, {100, 100}, {});
        h.addComponent<Image>();
        auto& stick = js.addComponent<Joystick>();
        stick.background = bgr;
        stick.handle = hr;
        w.frame(1 / 60.0f);
    }
};

// Layout of every element plus one hit test, as the UI service does before per-frame callbacks.
void BM_LayoutAndHitTest(benchmark::State& state) {
    Scene s;
    UISystem& ui = UISystem::of(s.w);
    const Vec2 points[] = {{540, 960}, {180, 660}, {900, 1400}, {540, 600}, {10, 10}};
    size_t i = 0;
    ui.layout();
    const long a0 = sf::test::allocations();
    for (auto _ : state) {
        ui.layout();
        benchmark::DoNotOptimize(ui.hitTest(points[i++ % 5]));
    }
    state.counters["allocs_per_iter"] = double(sf::test::allocations() - a0) / double(state.iterations());
    state.counters["elements"] = s.elements;
}
BENCHMARK(BM_LayoutAndHitTest);

// A whole headless frame: both layout passes, pointer routing (press, drag on the joystick, release
// on a button) and a score label rewritten at equal length every frame.
void BM_FrameWithPointer(benchmark::State& state) {
    Scene s;
    Input& in = s.w.input();
    char buf[8];
    int n = 0;
    for (int warm = 0; warm < 120; ++warm) s.w.frame(1 / 60.0f);
    const long a0 = sf::test::allocations();
    for (auto _ : state) {
        const int phase = n % 6;
        if (phase == 0)
            in.press({540, 360});  // on the joystick
        else if (phase == 2)
            in.move({600, 400});
        else if (phase == 3)
            in.release();
        else if (phase == 4)
            in.press({360, 660});  // on a button, released next frame
        else if (phase == 5)
            in.release();
        std::snprintf(buf, sizeof buf, "%06d", n % 1000000);
        s.score->setText(buf);
        s.w.frame(1 / 60.0f);
        ++n;
    }
    state.counters["allocs_per_frame"] = double(sf::test::allocations() - a0) / double(state.iterations());
}
BENCHMARK(BM_FrameWithPointer);

// Baseline for the one above: the same headless frame with no UI at all.
void BM_FrameBaselineNoUi(benchmark::State& state) {
    World w;
    w.createObject("Empty");
    for (int warm = 0; warm < 120; ++warm) w.frame(1 / 60.0f);
    const long a0 = sf::test::allocations();
    for (auto _ : state) w.frame(1 / 60.0f);
    state.counters["allocs_per_frame"] = double(sf::test::allocations() - a0) / double(state.iterations());
}
BENCHMARK(BM_FrameBaselineNoUi);

void BM_SetTextEqualLength(benchmark::State& state) {
    Scene s;
    const char* texts[] = {"123$", "Max!", "LV 9", "0042"};
    size_t i = 0;
    const long a0 = sf::test::allocations();
    for (auto _ : state) s.score->setText(texts[i++ & 3]);
    state.counters["allocs_per_iter"] = double(sf::test::allocations() - a0) / double(state.iterations());
}
BENCHMARK(BM_SetTextEqualLength);

}  // namespace
}  // namespace sf

BENCHMARK_MAIN();
