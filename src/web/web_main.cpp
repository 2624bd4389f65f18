// The browser's entry: the world, stepped from the page's animation frame.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "platform/engine.h"

namespace {
sf::World* world = nullptr;
int frames = 0;
void tick() {
    world->frame(1.0f / 60.0f);
    if (++frames == 600) {
        std::printf("600 frames\n");
        emscripten_cancel_main_loop();
    }
}
}  // namespace

int main() {
    static sf::WorldOptions o;
    o.logToStderr = true;
    o.headless = true;
    static sf::World w(o);
    world = &w;
    try {
        w.loadScene("scenes/main.json");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    emscripten_set_main_loop(tick, 0, 0);
    return 0;
}
