// What the page (and its tests) may ask of the running game: where a control is, what a label says.
// Read-only: nothing here calls the game's operations.
#include "web/web_probe.h"

#include <emscripten/emscripten.h>

#include "autoplay.h"
#include "platform/ui.h"

namespace {
sf::World* probed = nullptr;
}

namespace sf {
void setProbedWorld(World* w) {
    probed = w;
}
}  // namespace sf

extern "C" {

// The named control's rectangle in CSS pixels from the canvas's top left (x, y, width, height) when a
// person could tap it; 0 when it is hidden, covered or not there.
EMSCRIPTEN_KEEPALIVE int slapfly_control(const char* name, float* rect, float cssPerPixel) {
    if (!probed) return 0;
    sf::GameObject* go = sf::visibleControl(*probed, name);
    if (!go) return 0;
    sf::Vec2 lo, size;
    sf::RectTransform::of(*go)->screenRect(lo, size);
    const float h = static_cast<float>(probed->screenHeight());
    rect[0] = lo.x * cssPerPixel;
    rect[1] = (h - lo.y - size.y) * cssPerPixel;
    rect[2] = size.x * cssPerPixel;
    rect[3] = size.y * cssPerPixel;
    return 1;
}

// Frames run so far.
EMSCRIPTEN_KEEPALIVE double slapfly_frames() {
    return probed ? static_cast<double>(probed->time().frameCount()) : -1;
}

// The first whole number in the named label, or -1.
EMSCRIPTEN_KEEPALIVE int slapfly_number(const char* name) {
    return probed ? sf::numberInText(*probed, name) : -1;
}
}
