/*
 * Reads the main camera's position in each Update; without a main camera the rotation stays
 * unchanged.
 */
#include "behaviours/lookAtCamera.h"

namespace sf {

void lookAtCamera::describe(TypeInfo<lookAtCamera>&) {}
SF_COMPONENT(lookAtCamera);

void lookAtCamera::Update() {
    if (Camera* cam = world().mainCamera()) transform().lookAt(cam->transform().position(), Vec3::up());
}

}  // namespace sf
