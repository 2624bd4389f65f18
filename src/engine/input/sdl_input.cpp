// SDL mouse, finger and key events into Input::raw().
#include "input/sdl_input.h"

#include <SDL.h>

#include <algorithm>

#include "platform/input.h"

namespace sf {

// Clears the desktop events, ages last frame's touches, then drains SDL's queue into the raw
// input. The touches must be aged before the loop, or a finger that lands in this call would at
// once be turned Stationary.
void pumpSdlEvents(Input& in, int ww, int wh, int dw, int dh, DesktopEvents& ev, EventFilter filter) {
    ev = {};
    RawInput& raw = in.raw();
    // A window or drawable side can differ in size; a window side of zero or less gets scale 1, so
    // nothing divides by zero.
    const float sx = ww > 0 ? static_cast<float>(dw) / ww : 1.0f,
                sy = wh > 0 ? static_cast<float>(dh) / wh : 1.0f;
    // Aims at the pixel's centre and flips y. With a window 100 high and a drawable 200 high, sy
    // is 2 and the top row y = 0 lands at 200 - 0.5 * 2 = 199.
    auto px = [&](int x, int y) {
        return Vec2{(static_cast<float>(x) + 0.5f) * sx,
                    static_cast<float>(dh) - (static_cast<float>(y) + 0.5f) * sy};
    };
    // Touches reported last frame settle: ended ones go, the rest hold still until they move.
    auto& t = raw.touches;
    t.erase(std::remove_if(t.begin(), t.end(), [](const Touch& k) { return k.phase == Touch::Phase::Ended; }),
            t.end());
    for (Touch& k : t) k.phase = Touch::Phase::Stationary;

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // F1 is handled ahead of the filter, so the inspector can be toggled even while the filter
        // is taking keys.
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F1) {
            ev.toggleInspector = true;
            continue;
        }
        if (filter.take && filter.take(filter.ctx, &e)) continue;
        switch (e.type) {
            case SDL_QUIT:
                ev.quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ev.resized = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) in.press(px(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    // Moves to the release point first, so the press ends where the button came
                    // up.
                    in.move(px(e.button.x, e.button.y));
                    in.release();
                }
                break;
            case SDL_MOUSEMOTION:
                in.move(px(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const int32_t id = static_cast<int32_t>(e.tfinger.fingerId);
                // SDL gives finger positions as fractions of the window, so they scale by the
                // drawable size directly: y = 0.25 in a drawable 800 high becomes 600.
                const Vec2 p{e.tfinger.x * static_cast<float>(dw),
                             (1.0f - e.tfinger.y) * static_cast<float>(dh)};
                // A down for a known id restarts that touch instead of adding a second one; a
                // motion or up for an unknown id is dropped.
                auto it = std::find_if(t.begin(), t.end(), [&](const Touch& k) { return k.id == id; });
                if (e.type == SDL_FINGERDOWN) {
                    if (it == t.end())
                        t.push_back({id, p, Touch::Phase::Began});
                    else
                        *it = {id, p, Touch::Phase::Began};
                } else if (it != t.end()) {
                    it->position = p;
                    // A touch that began in this frame stays Began when it also moves, so its
                    // start is not hidden by the motion.
                    if (e.type == SDL_FINGERUP)
                        it->phase = Touch::Phase::Ended;
                    else if (it->phase != Touch::Phase::Began)
                        it->phase = Touch::Phase::Moved;
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat is dropped, so holding F11 toggles fullscreen once.
                if (e.key.repeat) break;
                const int32_t k = static_cast<int32_t>(e.key.keysym.sym);
                const bool down = e.type == SDL_KEYDOWN;
                in.holdKey(k, down);
                if (down) {
                    if (k == key::F11)
                        ev.toggleFullscreen = true;
                    else if (k == key::F12)
                        ev.screenshot = true;
                    else if (k == key::Escape)
                        ev.togglePause = true;
                    else if (k == key::F3)
                        ev.toggleOverlay = true;
                }
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace sf
