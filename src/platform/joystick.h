#pragma once
// On-screen joystick: a drag that starts on its background gives a direction of length at most 1,
// measured from the background's centre in units of its radius (half its smaller side). The UISystem
// steps it right after input sampling, so game code reads this frame's direction in any callback.
// Works without a window: scripted presses drive it the same way.
#include "platform/engine.h"
#include "platform/ui.h"

namespace sf {

class Joystick : public Component {
public:
    float handleRange = 1;  // fraction of the background radius the handle may travel
    float deadZone = 0;     // directions shorter than this read as zero
    Ref<RectTransform> background, handle;
    Vec2 direction() const { return dir_; }
    float horizontal() const { return dir_.x; }
    float vertical() const { return dir_.y; }
    bool dragging() const { return dragging_; }
    // Zero direction, handle centred, the current drag dropped (a new press starts a new one).
    void reset();
    static void describe(TypeInfo<Joystick>& t);

private:
    friend class UISystem;
    void OnEnable() override;
    void OnDisable() override;
    // True when a press at `p` starts a drag (the UISystem decides who else is on top).
    bool beginDrag(Vec2 p);
    void drag(Vec2 p);
    Vec2 dir_;
    bool dragging_ = false;
};

}  // namespace sf
