#pragma once
// Cameras: projection and the conversions between world and screen points. The main camera is
// World::mainCamera(); screen points are pixels with the origin at the lower left.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/math.h"

namespace sf {

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    int32_t depth = 0;
    static void describe(TypeInfo<Camera>& t);

    Mat4 projectionMatrix() const;
    Mat4 worldToCameraMatrix() const;
    // Pixels with the origin at the lower left; z is the distance in front of the camera.
    Vec3 worldToScreenPoint(Vec3 p) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;
    // Ray from the camera through a screen point: origin and unit direction.
    void screenPointToRay(Vec2 screen, Vec3& origin, Vec3& dir) const;
    float aspect() const;
};

}  // namespace sf
