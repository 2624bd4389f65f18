/*
 * Start sizes the corner and ray lists to four, and each late step then refreshes the corners,
 * rebuilds all the rays and casts them one by one. Index i ties a screen corner to its ray, its
 * marker and its line position, so the four lists must keep the same order.
 */
#include "camera/CameraZoonSystem.h"

#include <string>

#include "platform/physics.h"

namespace sf {

void CameraZoonSystem::Ray::describe(Fields<Ray>& f) {
    f.field("origin", &Ray::origin).field("direction", &Ray::direction);
}

void CameraZoonSystem::describe(TypeInfo<CameraZoonSystem>& t) {
    t.field("Points", &CameraZoonSystem::Points)
        .field("rays", &CameraZoonSystem::rays)
        .field("ScreenPoses", &CameraZoonSystem::ScreenPoses)
        .field("render", &CameraZoonSystem::render);
}
SF_COMPONENT(CameraZoonSystem);

namespace {
CameraZoonSystem::Ray CameraRay(const Camera& cam, Vec2 screen) {
    CameraZoonSystem::Ray r;
    cam.screenPointToRay(screen, r.origin, r.direction);
    return r;
}
}  // namespace

// Writes by index, so ScreenPoses must already hold four entries. Called every late step to follow
// a change of screen size.
void CameraZoonSystem::SetCorners() {
    const float w = static_cast<float>(world().screenWidth()), h = static_cast<float>(world().screenHeight());
    ScreenPoses[0] = Vec2{0, 0};
    ScreenPoses[1] = Vec2{w, 0};
    ScreenPoses[2] = Vec2{w, h};
    ScreenPoses[3] = Vec2{0, h};
}

void CameraZoonSystem::Start() {
    ScreenPoses.assign(4, Vec2{});
    SetCorners();
    rays.assign(4, Ray{});
    // Without a main camera the rays wait for one; the late step skips such frames.
    if (Camera* cam = world().mainCamera())
        for (size_t i = 0; i < rays.size(); ++i) rays[i] = CameraRay(*cam, ScreenPoses[i]);
}

void CameraZoonSystem::LateUpdate() {
    Camera* cam = world().mainCamera();
    if (!cam) return;
    SetCorners();
    for (size_t i = 0; i < rays.size(); ++i) rays[i] = CameraRay(*cam, ScreenPoses[i]);
    for (size_t i = 0; i < rays.size(); ++i) {
        // Checked per corner: with three markers, the first three are still handled before the
        // fourth throws.
        if (i >= Points.size())
            throw BadData("Points holds " + std::to_string(Points.size()) + " markers; four are needed");
        Transform& point = *Points[i];
        RaycastHit hit;
        if (Physics::raycast(world(), rays[i].origin, rays[i].direction, hit)) {
            point.setPosition(hit.point);
            render->setPosition(static_cast<int32_t>(i), hit.point);
            // Corner 0 is written twice, to positions 0 and 4, to close the outline.
            if (i == 0) render->setPosition(4, hit.point);
            if (!point.gameObject().activeInHierarchy()) point.gameObject().setActive(true);
        } else if (point.gameObject().activeInHierarchy()) {
            // Only the marker reacts to a miss; the line keeps this corner's last hit point.
            point.gameObject().setActive(false);
        }
    }
}

}  // namespace sf
