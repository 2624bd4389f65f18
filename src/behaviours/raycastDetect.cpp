/*
 * Casts a ray from the object along its forward axis and reports the result through two callback
 * lists. casttype decides which one of the three update callbacks calls SetRay. A hit on an object
 * with a listed tag invokes Onaction; a miss, or a hit without one, invokes OutAction, on every
 * cast and not only on a change.
 */
#include "behaviours/raycastDetect.h"

#include "platform/render.h"

namespace sf {

void raycastDetect::describe(TypeInfo<raycastDetect>& t) {
    t.field("casttype", &raycastDetect::casttype)
        .field("LayerMask", &raycastDetect::LayerMask)
        .field("DebugRay", &raycastDetect::DebugRay)
        .field("Distance", &raycastDetect::Distance)
        .field("Targets", &raycastDetect::Targets)
        .field("Onaction", &raycastDetect::Onaction)
        .field("OutAction", &raycastDetect::OutAction);
}
SF_COMPONENT(raycastDetect);

void raycastDetect::Update() {
    if (casttype == CastType::EveryFrame) SetRay();
}

void raycastDetect::FixedUpdate() {
    if (casttype == CastType::PhysicsStep) SetRay();
}

void raycastDetect::LateUpdate() {
    if (casttype == CastType::LateFrame) SetRay();
}

void raycastDetect::SetRay() {
    const Vec3 origin = transform().position();
    const Vec3 direction = transform().forward();
    if (Physics::raycast(world(), origin, direction, hit, Distance, LayerMask)) {
        bool matched = false;
        for (const std::string& tag : Targets) {
            if (hit.collider->gameObject().compareTag(tag)) {
                // Runs once per matching entry of Targets, since the loop goes on after a match.
                Onaction.invoke();
                matched = true;
            }
        }
        if (!matched) OutAction.invoke();
    } else {
        OutAction.invoke();
    }
    Color c;
    switch (DebugRay) {
        case Debuging::RedLine:
            c = Color{1, 0, 0, 1};
            break;
        case Debuging::GreenLine:
            c = Color{0, 1, 0, 1};
            break;
        case Debuging::BlueLine:
            c = Color{0, 0, 1, 1};
            break;
        // Other DebugRay values draw no line.
        default:
            return;
    }
    // The line spans the full Distance even when the ray hit something nearer.
    world().service<DebugLines>().drawLine(origin, origin + direction * Distance, c);
}

}  // namespace sf
