#pragma once
// Casts a ray along its object's forward axis in the chosen phase of the frame and raises one
// bound list when the nearest hit carries a listed tag, and another otherwise (levels, not edges).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace sf {

enum class CastType : int32_t { EveryFrame = 0, PhysicsStep = 1, LateFrame = 2 };
SF_ENUM_NAMES(CastType, EveryFrame, PhysicsStep, LateFrame)
enum class Debuging : int32_t { none = 0, RedLine = 1, GreenLine = 2, BlueLine = 3 };
SF_ENUM_NAMES(Debuging, none, RedLine, GreenLine, BlueLine)

class raycastDetect final : public Component {
public:
    CastType casttype = CastType::EveryFrame;
    int32_t LayerMask = 0;  // bit i: physics layer i; 0 hits nothing
    Debuging DebugRay = Debuging::none;
    float Distance = 0;                // length of the ray
    std::vector<std::string> Targets;  // tags of a wanted hit; a tag listed twice raises twice

private:
    RaycastHit hit;

public:
    CallbackList Onaction;
    CallbackList OutAction;

    static void describe(TypeInfo<raycastDetect>& t);

private:
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void SetRay();
};

}  // namespace sf
