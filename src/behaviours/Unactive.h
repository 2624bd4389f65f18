#pragma once
// Switches its own object off (deactivates or destroys it) a set time after activation, or once
// the object's rigid body sleeps; both triggers are watched only after a start delay.
#include <cstdint>

#include "platform/engine.h"
#include "platform/physics.h"

namespace sf {

enum class UnactiveOn : int32_t { Sleep_RB = 0, Timer = 1 };
SF_ENUM_NAMES(UnactiveOn, Sleep_RB, Timer)
enum class Unactive_Destroy : int32_t { Unactive = 0, Destroy = 1 };
SF_ENUM_NAMES(Unactive_Destroy, Unactive, Destroy)

class Unactive final : public Component {
public:
    Unactive_Destroy FinalAction = Unactive_Destroy::Unactive;
    UnactiveOn unactiveOn = UnactiveOn::Sleep_RB;
    bool IsActive = false;  // not in data: true from each activation until the end routine starts

private:
    Ref<Rigidbody> RB;

public:
    float Timer = 0;       // seconds
    float EndDelay = 0;    // seconds between the trigger and the final action
    float StartDelay = 0;  // seconds after the first activation before any trigger is watched

private:
    float T = 0;              // remaining countdown, seconds
    bool HasStarted = false;  // never cleared: later activations watch at once

public:
    static void describe(TypeInfo<Unactive>& t);

private:
    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;
    Routine StartingDelay();
    Routine UnactiveDelay();
};

}  // namespace sf
