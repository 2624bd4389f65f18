#include "platform/input.h"

#include <algorithm>

namespace sf {

void Input::sample() {
    // Edges come from the real held state: a tap shown as held for its one frame is not released twice.
    const bool wasHeld = rawHeld_;
    rawHeld_ = raw_.pointerHeld || raw_.pointerDowns > raw_.pointerUps;
    down_ = raw_.pointerDowns > 0 || (rawHeld_ && !wasHeld);
    up_ = raw_.pointerUps > 0 || (!rawHeld_ && wasHeld);
    // A tap that began and ended between two frames counts as held for this one frame.
    held_ = rawHeld_ || down_;
    pos_ = raw_.pointer;
    raw_.pointerDowns = raw_.pointerUps = 0;
    overUI_ = false;
    keysHeld_ = raw_.keysHeld;  // same capacity every frame once warmed up
    keyDowns_.assign(raw_.keyDowns.begin(), raw_.keyDowns.end());
    raw_.keyDowns.clear();
    touches_ = raw_.touches;
}

bool Input::keyDown(int32_t k) const {
    return std::find(keyDowns_.begin(), keyDowns_.end(), k) != keyDowns_.end();
}

bool Input::key(int32_t k) const {
    return std::find(keysHeld_.begin(), keysHeld_.end(), k) != keysHeld_.end() || keyDown(k);
}

void Input::holdKey(int32_t k, bool held) {
    auto it = std::find(raw_.keysHeld.begin(), raw_.keysHeld.end(), k);
    if (held && it == raw_.keysHeld.end()) {
        raw_.keysHeld.push_back(k);
        raw_.keyDowns.push_back(k);
    } else if (!held && it != raw_.keysHeld.end()) {
        raw_.keysHeld.erase(it);
    }
}

float Input::axisRaw(std::string_view name) const {
    if (name == "Horizontal")
        return (key(key::Right) || key('d') ? 1.0f : 0.0f) - (key(key::Left) || key('a') ? 1.0f : 0.0f);
    if (name == "Vertical")
        return (key(key::Up) || key('w') ? 1.0f : 0.0f) - (key(key::Down) || key('s') ? 1.0f : 0.0f);
    return 0.0f;
}

float Input::axis(std::string_view name) const {
    if (name == "Horizontal") return h_;
    if (name == "Vertical") return v_;
    return 0.0f;
}

void Input::updateAxes(float dt) {
    h_ = mathf::moveTowards(h_, axisRaw("Horizontal"), 3.0f * dt);
    v_ = mathf::moveTowards(v_, axisRaw("Vertical"), 3.0f * dt);
}

}  // namespace sf
