#pragma once
// On-screen joystick: a drag that starts on it gives a direction of length at most 1.
#include "platform/engine.h"

namespace sf {

class Joystick : public Component {
public:
    float handleRange = 1;  // fraction of the background radius the handle may travel
    float deadZone = 0;
    Ref<RectTransform> background, handle;
    Vec2 direction() const { return dir_; }
    float horizontal() const { return dir_.x; }
    float vertical() const { return dir_.y; }
    void reset();
    static void describe(TypeInfo<Joystick>& t);

private:
    void Update() override;
    void OnDisable() override { reset(); }
    Vec2 dir_;
    bool dragging_ = false;
};

}  // namespace sf
