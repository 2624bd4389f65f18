#pragma once
// Named camera placements kept in the scene for designers; nothing in the game reads them.
#include <string>
#include <vector>

#include "platform/engine.h"

namespace sf {

struct CamView {
    std::string ViewName;
    Vec3 MainCameraHolder_Pos, MainCameraHolder_Rot;  // rotations: Euler degrees
    Vec3 InitPosHolder_Pos, InitPosHolder_Rot;
    Vec3 ZoomIn_Pos, ZoomIn_Rot;
    Vec3 CamDistancePos;
    float ZoomDistance = 0;
    float MaxDistance = 10;
    static void describe(Fields<CamView>& f);
};

class CameraView final : public Component {
public:
    std::vector<CamView> camViews;
    static void describe(TypeInfo<CameraView>& t);
};

}  // namespace sf
