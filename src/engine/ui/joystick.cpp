// On-screen joystick, stepped by the UISystem right after input sampling.
#include "platform/joystick.h"

#include <cmath>

#include "platform/ui.h"

namespace sf {

SF_COMPONENT(Joystick);

void Joystick::describe(TypeInfo<Joystick>& t) {
    t.field("handleRange", &Joystick::handleRange)
        .field("deadZone", &Joystick::deadZone)
        .field("background", &Joystick::background)
        .field("handle", &Joystick::handle);
    t.method("Reset", &Joystick::reset);
}

void Joystick::OnEnable() {
    UISystem::of(world()).addJoystick(*this);
}

void Joystick::OnDisable() {
    // Resetting first keeps a joystick disabled in mid-drag from holding its last direction.
    reset();
    if (auto* s = world().findService<UISystem>()) s->removeJoystick(*this);
}

void Joystick::reset() {
    dir_ = {};
    dragging_ = false;
    if (RectTransform* h = handle.get()) h->setAnchoredPosition({0, 0});
}

bool Joystick::beginDrag(Vec2 p) {
    RectTransform* bg = background.get();
    if (!bg || !bg->containsScreenPoint(p)) return false;
    dragging_ = true;
    // The first touch counts as a drag at once, so pressing off centre gives a direction without
    // waiting for movement.
    drag(p);
    return true;
}

void Joystick::drag(Vec2 p) {
    RectTransform* bg = background.get();
    if (!bg) {
        reset();
        return;
    }
    Vec2 min, size;
    bg->localRect(min, size);
    const Transform& t = bg->transform();
    const Vec3 centre = t.transformPoint({min.x + size.x * 0.5f, min.y + size.y * 0.5f, 0});
    const Vec3 s = t.lossyScale();
    // Two radii are needed: pixels to measure the touch, local units to place the handle. For a
    // 200 by 200 background at scale 0.5 they are 50 and 100, so a touch 25 pixels right of centre
    // gives 0.5 and moves the handle 50 times handleRange.
    const float radiusUI = 0.5f * std::fmin(size.x, size.y);
    const float radiusPx = 0.5f * std::fmin(size.x * std::fabs(s.x), size.y * std::fabs(s.y));
    Vec2 v;
    if (radiusPx > 1e-6f) {
        v = Vec2{p.x - centre.x, p.y - centre.y} / radiusPx;
        const float m = v.magnitude();
        // Lengths outside the dead zone are not rescaled, so the output starts at deadZone and not
        // at 0. Beyond the rim only the direction is kept, at length 1.
        if (m < deadZone)
            v = {};
        else if (m > 1)
            v = v / m;
    }
    dir_ = v;
    if (RectTransform* h = handle.get()) h->setAnchoredPosition(dir_ * (radiusUI * handleRange));
}

}  // namespace sf
