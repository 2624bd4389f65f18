/*
 * Turns page events into game input and keeps the WebGL2 canvas at the right size. The callbacks
 * only translate what the page reports and append it to a queue; input() later brings the canvas
 * size up to date, replays the queue in order and empties it. open() has to succeed first, since
 * it creates the context and the renderer that the sizing step uses. The callbacks reach the
 * backend through a raw pointer, so the destructor unregisters them before anything else.
 */
#include "web/web_backend.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/mixer.h"
#include "engine/render/gl_renderer.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace sf {

namespace {

// DOM key names into the game's key codes; 0 for keys the game has no use for.
int32_t keyCode(const char* k) {
    const std::string s = k;
    if (s.size() == 1) {
        char c = s[0];
        // Letters are folded to lower case so that Shift or Caps Lock does not change the code: a
        // key pressed as 'A' and released as 'a' is still the same key.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return static_cast<unsigned char>(c);
    }
    if (s == "Escape") return key::Escape;
    if (s == "Enter") return key::Return;
    if (s == "Backspace") return key::Backspace;
    if (s == "Tab") return key::Tab;
    if (s == "ArrowLeft") return key::Left;
    if (s == "ArrowRight") return key::Right;
    if (s == "ArrowUp") return key::Up;
    if (s == "ArrowDown") return key::Down;
    // "F5" gives F1 + 4, which relies on the twelve codes being consecutive. Other names starting
    // with F give atoi no number, hence 0, and fall through to the return below.
    if (s.size() >= 2 && s[0] == 'F') {
        int n = std::atoi(s.c_str() + 1);
        if (n >= 1 && n <= 12) return key::F1 + n - 1;
    }
    return 0;
}

WebBackend& self(void* user) {
    return *static_cast<WebBackend*>(user);
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    // A move event carries no meaningful button, so only presses and releases are limited to the
    // main one.
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    using K = WebBackend::Event::Kind;
    const K kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? K::Press
                   : type == EMSCRIPTEN_EVENT_MOUSEUP ? K::Release
                                                      : K::Move;
    self(user).queue({kind, {static_cast<float>(e->targetX), static_cast<float>(e->targetY)}});
    return EM_TRUE;
}

// The first finger down is the game's pointer until it lifts; other fingers are ignored.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    WebBackend& b = self(user);
    using K = WebBackend::Event::Kind;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers that did not cause this event; without this test a resting
        // finger would be handled again.
        if (!t.isChanged) continue;
        const Vec2 at{static_cast<float>(t.targetX), static_cast<float>(t.targetY)};
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // If finger 0 is down and finger 1 lands, finger 1 is skipped. When finger 0 lifts,
            // finger 1 still does not take over: the pointer waits for a new touch start.
            if (b.finger >= 0) continue;
            b.finger = static_cast<int32_t>(t.identifier);
            b.queue({K::Press, at});
        } else if (static_cast<int32_t>(t.identifier) == b.finger) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                b.queue({K::Move, at});
            } else {
                // Both a lifted and a cancelled touch arrive here, so a touch the system takes
                // away does not leave the pointer held down.
                b.queue({K::Release, at});
                b.finger = -1;
            }
        }
    }
    return EM_TRUE;  // no emulated mouse events, no scrolling or zooming
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    // Auto-repeat is dropped because input() flips the pause request on each Escape press, and a
    // held key would keep flipping it.
    if (e->repeat) return EM_FALSE;
    const int32_t k = keyCode(e->key);
    if (!k) return EM_FALSE;
    using K = WebBackend::Event::Kind;
    self(user).queue({type == EMSCRIPTEN_EVENT_KEYDOWN ? K::KeyDown : K::KeyUp, {}, k});
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    // Only hiding is queued; coming back to the page sends nothing, so it does not resume the
    // game.
    if (e->hidden) self(user).queue({WebBackend::Event::Kind::Hidden, {}});
    return EM_FALSE;
}

}  // namespace

// Every page event the game listens to, or (on = false) none of them.
void WebBackend::listen(bool on) {
    const char* c = canvas_.c_str();
    // Passing a null callback is how Emscripten removes a handler, so both directions run through
    // the same list and the targets always match.
    void* user = on ? this : nullptr;
    const EM_BOOL capture = on ? EM_TRUE : EM_FALSE;
    emscripten_set_mousedown_callback(c, user, capture, on ? onMouse : nullptr);
    // Releases and moves outside the canvas still end a drag.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, user, capture, on ? onMouse : nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, user, capture,
                                      on ? onMouse : nullptr);
    emscripten_set_touchstart_callback(c, user, capture, on ? onTouch : nullptr);
    emscripten_set_touchmove_callback(c, user, capture, on ? onTouch : nullptr);
    emscripten_set_touchend_callback(c, user, capture, on ? onTouch : nullptr);
    emscripten_set_touchcancel_callback(c, user, capture, on ? onTouch : nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, capture, on ? onKey : nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, capture, on ? onKey : nullptr);
    emscripten_set_visibilitychange_callback(user, capture, on ? onVisibility : nullptr);
}

WebBackend::~WebBackend() {
    listen(false);
    // The handle is 0 before open() and not positive after a failed creation; neither has a
    // context to destroy.
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

bool WebBackend::open(World& w) {
    world_ = &w;
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.antialias = EM_TRUE;
    a.preserveDrawingBuffer = EM_TRUE;  // screenshots read the frame after it was shown
    context_ = emscripten_webgl_create_context(canvas_.c_str(), &a);
    if (context_ <= 0) {
        why = "This browser cannot draw the game: it has no WebGL2.";
        return false;
    }
    // The renderer's setup issues GL calls, which go to the current context, so this must precede
    // init().
    emscripten_webgl_make_context_current(context_);
    gl_ = &w.service<GlRenderer>();
    std::string error;
    if (!gl_->init(error)) {
        why = "The game cannot draw in this browser: " + error;
        return false;
    }
    // Events are hooked up only after the renderer is ready, so a failed open leaves no handlers
    // behind. fit() comes after gl_ is set because it passes the viewport on to it.
    listen(true);
    fit(w);
    w.service<AudioMixer>();  // opens Web Audio now; it plays from the first tap
    return true;
}

// The canvas's backing store follows its CSS size at the device's pixel ratio (rotation, resizing).
void WebBackend::fit(World& w) {
    emscripten_get_element_css_size(canvas_.c_str(), &cssW_, &cssH_);
    // input() divides by these sizes, and a canvas hidden by the page's layout can measure 0.
    if (cssW_ < 1) cssW_ = 1;
    if (cssH_ < 1) cssH_ = 1;
    // Past 2x the picture looks no sharper on a phone, and fill costs the square of it.
    const double dpr = std::min(2.0, emscripten_get_device_pixel_ratio());
    const int pw = static_cast<int>(std::lround(cssW_ * dpr)),
              ph = static_cast<int>(std::lround(cssH_ * dpr));
    // Setting a canvas's size clears it and reallocates its buffer, so that is done only on a real
    // change. The stored size starts at 0, so the first call normally goes through.
    if (pw == pixelW_ && ph == pixelH_) return;
    pixelW_ = pw;
    pixelH_ = ph;
    emscripten_set_canvas_element_size(canvas_.c_str(), pw, ph);
    (void)w;
    gl_->setViewport(pw, ph);
}

bool WebBackend::input(World& w, bool& pauseKey) {
    // Done before the events are read, so their positions are scaled by the canvas's present size.
    fit(w);
    Input& in = w.input();
    const float sx = static_cast<float>(pixelW_ / cssW_), sy = static_cast<float>(pixelH_ / cssH_);
    // CSS positions run down from the top, the game's pixels up from the bottom. On a 400 by 300
    // canvas at ratio 2, the CSS point (100, 50) becomes (200, 600 - 100) = (200, 500).
    auto px = [&](Vec2 css) { return Vec2{css.x * sx, static_cast<float>(pixelH_) - css.y * sy}; };
    for (const Event& e : events_) {
        switch (e.kind) {
            case Event::Kind::Press:
                in.press(px(e.at));
                break;
            case Event::Kind::Move:
                in.move(px(e.at));
                break;
            case Event::Kind::Release:
                // The pointer is moved to where it was lifted first, so the release happens at
                // that point even if no move event reported it.
                in.move(px(e.at));
                in.release();
                break;
            case Event::Kind::KeyDown:
                in.holdKey(e.key, true);
                // A flip and not a set: two Escape presses queued for the same frame cancel out.
                if (e.key == key::Escape) pauseKey = !pauseKey;
                break;
            case Event::Kind::KeyUp:
                in.holdKey(e.key, false);
                break;
            case Event::Kind::Hidden:
                // A locked phone or a hidden tab pauses like the menu's pause, and stays paused.
                if (w.time().timeScale() != 0) pauseKey = true;
                break;
        }
    }
    // Clearing keeps the vector's capacity, so later frames reuse the same storage.
    events_.clear();
    return true;
}

}  // namespace sf
