/*
 * Turns a camera's transform and lens fields into matrices, and converts points between world
 * space and screen pixels. worldToScreenPoint goes through the projection matrix, while
 * screenToWorldPoint undoes it with its own arithmetic, so a change to the projection has to be
 * made in both. In both directions z is the distance along the view axis, not a clip depth.
 * Nothing is cached: results follow the current transform and screen size.
 */
#include "platform/engine.h"

namespace sf {

void Camera::describe(TypeInfo<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("depth", &Camera::depth);
}
SF_COMPONENT(Camera);

float Camera::aspect() const {
    World& w = world();
    return w.screenHeight() > 0 ? static_cast<float>(w.screenWidth()) / static_cast<float>(w.screenHeight())
                                : 1.0f;
}

Mat4 Camera::projectionMatrix() const {
    return orthographic ? Mat4::orthographic(orthographicSize, aspect(), nearClipPlane, farClipPlane)
                        : Mat4::perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Mat4 Camera::worldToCameraMatrix() const {
    // Unit scale, so a scaled camera object does not stretch the view.
    return Mat4::trs(transform().position(), transform().rotation(), Vec3::one()).inverse();
}

Vec3 Camera::worldToScreenPoint(Vec3 p) const {
    Vec3 view = transform().rotation().inverse() * (p - transform().position());
    Vec3 ndc = projectionMatrix().multiplyPoint(view);
    World& w = world();
    // Maps -1..1 to 0..size: on an 800 wide screen, ndc.x = 0.5 gives (1.5 * 0.5) * 800 = 600.
    return {(ndc.x + 1.0f) * 0.5f * static_cast<float>(w.screenWidth()),
            (ndc.y + 1.0f) * 0.5f * static_cast<float>(w.screenHeight()), view.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    World& w = world();
    float nx = 2.0f * s.x / static_cast<float>(w.screenWidth()) - 1.0f;
    float ny = 2.0f * s.y / static_cast<float>(w.screenHeight()) - 1.0f;
    Vec3 view;
    if (orthographic) {
        view = {nx * orthographicSize * aspect(), ny * orthographicSize, s.z};
    } else {
        // Half the view's height at distance 1. A field of view of 90 degrees gives t = 1, so at
        // s.z = 5 the top edge (ny = 1) lies 5 units above the axis.
        float t = std::tan(fieldOfView * mathf::Deg2Rad * 0.5f);
        view = {nx * s.z * t * aspect(), ny * s.z * t, s.z};
    }
    return transform().position() + transform().rotation() * view;
}

void Camera::screenPointToRay(Vec2 s, Vec3& origin, Vec3& dir) const {
    if (orthographic) {
        origin = screenToWorldPoint({s.x, s.y, nearClipPlane});
        dir = transform().forward();
    } else {
        origin = transform().position();
        // Depth 1 is arbitrary, since every depth under one pixel lies on the same ray from the
        // camera. Orthographic rays are parallel instead, and start on the near plane.
        dir = (screenToWorldPoint({s.x, s.y, 1.0f}) - origin).normalized();
    }
}

}  // namespace sf
