/*
 * Offers other components delayed calls, timed moves and turns, curve points and random picks. The
 * delayed and timed functions return at once: each starts a routine on this component, which waits
 * for its delay and then acts. Targets are held as Ref and tested again after each wait, because
 * they can be destroyed in between. The look, curve and random functions compute their result
 * directly and start no routine.
 */
#include "toolkit/HCG.h"

#include <cmath>

namespace sf {

void HCG::describe(TypeInfo<HCG>& t) {
    t.published(hCG);
}
SF_COMPONENT(HCG);

// --- Delayed actions

Routine HCG::ActiveAfter(Ref<GameObject> target, float T) {
    co_await wait::seconds(T);
    // If the object was destroyed during the wait, its Ref tests false and nothing happens.
    if (target) target->setActive(true);
}

Routine HCG::UnactiveAfter(Ref<GameObject> target, float T) {
    co_await wait::seconds(T);
    if (target) target->setActive(false);
}

// Takes its arguments by value, so the coroutine frame keeps its own copies through the wait; the
// string behind a const std::string& given to CallFunctionAfterTime may be gone by then. An empty
// callback is skipped.
template <class F, class... A>
Routine HCG::CallAfter(F callback, float T, A... args) {
    co_await wait::seconds(T);
    if (callback) callback(args...);
}

void HCG::ActiveAfterTime(GameObject* target, float Delay) {
    startRoutine(ActiveAfter(target, Delay));
}
void HCG::UnctiveAfterTime(GameObject* target, float Delay) {
    startRoutine(UnactiveAfter(target, Delay));
}

void HCG::CallFunctionAfterTime(std::function<void()> callback, float Delay) {
    startRoutine(CallAfter(std::move(callback), Delay));
}
void HCG::CallFunctionAfterTime(std::function<void(int32_t)> callback, int32_t Value, float Delay) {
    startRoutine(CallAfter(std::move(callback), Delay, Value));
}
void HCG::CallFunctionAfterTime(std::function<void(bool)> callback, bool Value, float Delay) {
    startRoutine(CallAfter(std::move(callback), Delay, Value));
}
void HCG::CallFunctionAfterTime(std::function<void(const std::string&)> callback, const std::string& Value,
                                float Delay) {
    startRoutine(CallAfter(std::move(callback), Delay, Value));
}
void HCG::CallFunctionAfterTime(std::function<void(Vec3)> callback, Vec3 Value, float Delay) {
    startRoutine(CallAfter(std::move(callback), Delay, Value));
}
void HCG::CallFunctionAfterTime(std::function<void(Ref<GameObject>)> callback, Ref<GameObject> Value,
                                float Delay) {
    startRoutine(CallAfter(std::move(callback), Delay, Value));
}
void HCG::CallFunctionAfterTime(std::function<void(Ref<Transform>)> callback, Ref<Transform> Value,
                                float Delay) {
    startRoutine(CallAfter(std::move(callback), Delay, Value));
}
void HCG::CallFunctionAfterTime(std::function<void(const std::string&, int32_t)> callback,
                                const std::string& Val0, int32_t Value, float Delay) {
    startRoutine(CallAfter(std::move(callback), Delay, Val0, Value));
}
void HCG::CallFunctionAfterTime(std::function<void(int32_t, const std::string&)> callback, int32_t Val0,
                                const std::string& Value, float Delay) {
    startRoutine(CallAfter(std::move(callback), Delay, Val0, Value));
}

// --- Moves and turns, stepped once per physics step

void HCG::SmoothMoveTo(Transform* Trans, Vec3 ToPos, float time, float Delay, bool Local) {
    startRoutine(smoothMoveTo(Trans, ToPos, time, Delay, Local));
}

void HCG::SmoothRotTo(Transform* Trans, Quat ToRotation, float time, float Delay, bool Local) {
    startRoutine(smoothRotTo(Trans, ToRotation, time, Delay, Local));
}

Routine HCG::smoothMoveTo(Ref<Transform> Trans, Vec3 ToPos, float T, float Delay, bool Local) {
    co_await wait::seconds(Delay);
    if (!Trans) co_return;
    // Reads the position anew at each step, in the same space that the step writes to, so movement
    // from elsewhere in between is taken into account.
    auto current = [&] { return Local ? Trans->localPosition() : Trans->position(); };
    // Measured once, after the delay, which makes the speed constant: a distance of 10 with T 2
    // gives 5 units a second, or 0.1 for a step of 0.02 seconds.
    const float Dist = Vec3::distance(current(), ToPos);
    while (Trans && current() != ToPos) {
        co_await wait::physicsStep();
        if (!Trans) co_return;
        const float step = time().deltaTime() * Dist / T;
        const Vec3 next = Vec3::moveTowards(current(), ToPos, step);
        if (Local)
            Trans->setLocalPosition(next);
        else
            Trans->setPosition(next);
    }
}

namespace {
// Signed dot on purpose: a negated quaternion is not "equal" here.
bool SameRotation(Quat a, Quat b) {
    return Quat::dot(a, b) > 0.999999f;
}
float TurnAngle(Quat a, Quat b) {
    // Returns exactly 0 within the tolerance, which SmoothLookAt relies on for its early return.
    return SameRotation(a, b) ? 0.0f : Quat::angle(a, b);
}
// The blend takes the short way and can land on the negated target: either sign is arrival.
bool Arrived(Quat a, Quat b) {
    return std::fabs(Quat::dot(a, b)) > 0.999999f;
}
}  // namespace

Routine HCG::smoothRotTo(Ref<Transform> Trans, Quat ToRot, float T, float Delay, bool Local) {
    co_await wait::seconds(Delay);
    if (!Trans) co_return;
    auto current = [&] { return Local ? Trans->localRotation() : Trans->rotation(); };
    const Quat start = current();
    // Taken once before the loop, so the fraction below does not shrink as the turn gets closer to
    // its end.
    const float Angle = TurnAngle(start, ToRot);
    while (Trans && !Arrived(current(), ToRot)) {
        co_await wait::physicsStep();
        if (!Trans) co_return;
        // This is a share of the turn still left, not of the whole, so the turn slows as it nears
        // the target. Angle 90, T 3 and a step of 0.02 seconds give 0.6: about 0.4 of the turn is
        // left after one step and about 0.16 after two. Arrived ends the loop within its
        // tolerance, since such steps only approach the target.
        const float fraction = time().deltaTime() * Angle / T;
        const Quat next = Quat::lerp(current(), ToRot, fraction);
        if (Local)
            Trans->setLocalRotation(next);
        else
            Trans->setRotation(next);
    }
}

// Computes a rotation and returns it; no transform is changed here, so applying the result is up
// to the caller.
Quat HCG::SmoothLookAt(Transform* Trans, Vec3 Target, float SmoothSpeed, bool LockY) {
    if (!Trans) throw MissingReference("SmoothLookAt: missing transform");
    Vec3 d = Target - Trans->position();
    // Dropping the height keeps the look level: a direction of (3, 4, 0) becomes (3, 0, 0).
    if (LockY) d.y = 0;
    const Quat look = Quat::lookRotation(d, Vec3::up());
    const float limit = time().time() * SmoothSpeed;
    const Quat start = transform().rotation();
    // Measured like the turn's angle, so a rotation within the tolerance counts as already there.
    const float angle = TurnAngle(start, look);
    // Leaves before the division below, which an angle of 0 would break.
    if (angle == 0.0f) return look;
    // fmin caps the share of the turn at 1: a limit of 30 against an angle of 90 gives a third of
    // it, and a limit of 120 the whole.
    return Quat::slerp(start, look, std::fmin(1.0f, limit / angle));
}

void HCG::ResetLocalPos_Rot(Transform* Trens) {
    if (!Trens) throw MissingReference("ResetLocalPos_Rot: missing transform");
    Trens->setLocalPosition({0, 0, 0});
    Trens->setLocalRotation(Quat::identity());
}

// --- Curves and random picks

Vec3 HCG::CalculateCurve_2Points(float t, Vec3 p0, Vec3 p1) {
    // t is not clamped: 0 gives p0, 1 gives p1, and 2 lands as far beyond p1 as p0 lies before it.
    return p0 + (p1 - p0) * t;
}

Vec3 HCG::CalculateCurve_3Points(float t, Vec3 p0, Vec3 p1, Vec3 p2) {
    const float u = 1 - t;
    // A quadratic Bezier curve whose three weights add up to 1. At t 0.5 they are 0.25, 0.5 and
    // 0.25, so the curve starts at p0, ends at p2 and is pulled towards p1 without generally
    // touching it.
    return (p0 * (u * u) + p1 * ((u + u) * t)) + p2 * (t * t);
}

// Draws Count + 1 different values from From up to but not including To. From 1, To 5 and Count 2
// give three of 1, 2, 3 and 4; Count 4 asks for five and throws once the four are used up. A Count
// of -1 returns an empty list.
std::vector<int32_t> HCG::GetRandomNumber(int32_t Count, int32_t From, int32_t To) {
    std::vector<int32_t> result, candidates;
    for (int64_t v = From; v < To; ++v) candidates.push_back(static_cast<int32_t>(v));
    // Widened to 64 bits, because Count + 1 would overflow for the largest int32_t.
    for (int64_t k = 0; k < static_cast<int64_t>(Count) + 1; ++k) {
        if (candidates.empty())
            throw BadData("GetRandomNumber: " + std::to_string(static_cast<int64_t>(Count) + 1) +
                          " distinct values asked of [" + std::to_string(From) + ", " + std::to_string(To) +
                          ")");
        // i indexes candidates, so it must stay below the current size. Erasing the drawn value is
        // what keeps the results distinct.
        const int32_t i = random().range(0, static_cast<int32_t>(candidates.size()));
        result.push_back(candidates[static_cast<size_t>(i)]);
        candidates.erase(candidates.begin() + i);
    }
    return result;
}

}  // namespace sf
