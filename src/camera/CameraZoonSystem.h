#pragma once
// Outlines where the main camera's view meets the world: after all frame work, a ray through each
// screen corner moves a marker to its hit and a closed line through the hits; misses hide markers.
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace sf {

class CameraZoonSystem final : public Component {
public:
    // A ray in world space; direction of unit length.
    struct Ray {
        Vec3 origin;
        Vec3 direction;
        static void describe(Fields<Ray>& f);
    };

    std::vector<Ref<Transform>> Points;  // four markers, one per corner in the order of ScreenPoses
    std::vector<Ray> rays;               // one per corner, rebuilt every frame
    std::vector<Vec2> ScreenPoses;       // (0,0), (w,0), (w,h), (0,h): pixels, origin lower left
    Ref<LineRenderer> render;            // five positions; the fifth closes on the first corner

    static void describe(TypeInfo<CameraZoonSystem>& t);

private:
    void Start() override;
    void LateUpdate() override;
    void SetCorners();
};

}  // namespace sf
