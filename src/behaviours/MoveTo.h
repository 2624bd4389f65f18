#pragma once
// Drifts its object toward a random point near where it stands for a short moment, then eases
// after a target (set in data or found by tag) every frame, for as long as it stays active.
#include <string>

#include "platform/engine.h"

namespace sf {

class MoveTo final : public Component {
public:
    std::string Tag;  // looked up only while To is empty and when longer than one character
    Ref<Transform> To;
    float Speed = 3;             // blend rate per second, both phases
    float Delay = 0.1f;          // seconds of drift before following
    float StartDistance = 0;     // largest drift offset on x and on y
    float MinStartDistance = 0;  // smallest drift offset on x and on y

private:
    Vec3 RandClosestPos;
    float Timer = 0;
    bool MoveAlittle = false;

public:
    bool UseLocal = false;  // local positions instead of world positions

    // The tag lookup; runs on the first frame and at the start of every frame.
    void Start() override;
    static void describe(TypeInfo<MoveTo>& t);

private:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    Vec3 position() const;
    void setPosition(Vec3 p);
};

}  // namespace sf
