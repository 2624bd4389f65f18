/*
 * Leads two triggers, a countdown in Update and a sleep check in FixedUpdate, into the same
 * UnactiveDelay routine. Both wait for HasStarted, and IsActive lets one activation start that
 * routine only once.
 */
#include "behaviours/Unactive.h"

namespace sf {

void Unactive::describe(TypeInfo<Unactive>& t) {
    t.field("FinalAction", &Unactive::FinalAction)
        .field("unactiveOn", &Unactive::unactiveOn)
        .field("Timer", &Unactive::Timer)
        .field("EndDelay", &Unactive::EndDelay)
        .field("StartDelay", &Unactive::StartDelay);
}
SF_COMPONENT(Unactive);

void Unactive::OnEnable() {
    IsActive = true;
    RB = getComponent<Rigidbody>();
    T = Timer;
    startRoutine(StartingDelay());
}

Routine Unactive::StartingDelay() {
    co_await wait::seconds(StartDelay);
    HasStarted = true;
}

void Unactive::Update() {
    if (unactiveOn == UnactiveOn::Sleep_RB || !HasStarted) return;
    // The frame that takes T to 0 or below still returns, so the end routine starts on a later
    // Update.
    if (T > 0) {
        T -= time().deltaTime();
        return;
    }
    if (IsActive) startRoutine(UnactiveDelay());
}

void Unactive::FixedUpdate() {
    if (unactiveOn != UnactiveOn::Timer && HasStarted && RB && RB->isSleeping() && IsActive)
        startRoutine(UnactiveDelay());
}

Routine Unactive::UnactiveDelay() {
    // Cleared before the wait, or each update during EndDelay would start another routine.
    IsActive = false;
    co_await wait::seconds(EndDelay);
    if (FinalAction == Unactive_Destroy::Destroy)
        world().destroy(gameObject());
    else
        gameObject().setActive(false);
}

}  // namespace sf
