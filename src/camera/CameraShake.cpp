/*
 * Swings the object's local pose between waypoints on alternating sides of its parent's origin
 * until damping brings the swing to nothing. StartShake stops the routine held in
 * currentShakeRoutine and starts a new one, which advances once a frame. At each waypoint reached,
 * the routine draws the next from the angle, the noise and DampingCurve, which shrinks reach and
 * tilt and sets the speed.
 */
#include "camera/CameraShake.h"

#include <cmath>

namespace sf {

Properties::Properties(float angle_, float strength_, float speed, float duration_, float noisePercent_,
                       float dampingPercent_, float rotationPercent_)
    : angle(angle_),
      strength(strength_),
      maxSpeed(speed),
      duration(duration_),
      noisePercent(mathf::clamp01(noisePercent_)),
      dampingPercent(mathf::clamp01(dampingPercent_)),
      rotationPercent(mathf::clamp01(rotationPercent_)) {}

void Properties::describe(Fields<Properties>& f) {
    f.field("angle", &Properties::angle)
        .field("strength", &Properties::strength)
        .field("maxSpeed", &Properties::maxSpeed)
        .field("minSpeed", &Properties::minSpeed)
        .field("duration", &Properties::duration)
        .field("noisePercent", &Properties::noisePercent)
        .field("dampingPercent", &Properties::dampingPercent)
        .field("rotationPercent", &Properties::rotationPercent);
}

void CameraShake::describe(TypeInfo<CameraShake>& t) {
    t.field("Prop", &CameraShake::Prop);
    // Shake is overloaded, so the cast picks the one without arguments.
    t.method("Shake", static_cast<void (CameraShake::*)()>(&CameraShake::Shake));
    t.published(init);
}
SF_COMPONENT(CameraShake);

float CameraShake::DampingCurve(float x, float dampingPercent) {
    const float c = mathf::clamp01(x);
    const float e = mathf::lerp(2.0f, 0.25f, dampingPercent);
    const float k = 1.0f - std::pow(c, e);
    return k * k * k;
}

void CameraShake::Awake() {
    init = this;
    // A routine made and dropped unstarted leaves its frame in the routine pool, so the first shake,
    // in the middle of a flight, does not allocate.
    Routine warm = Shake(Prop);
}

void CameraShake::StartShake(const Properties& properties) {
    if (currentShakeRoutine) stopRoutine(currentShakeRoutine);
    currentShakeRoutine = startRoutine(Shake(properties));
}

// Taken by value: the routine outlives the call that starts it, so a reference could dangle after
// a wait.
Routine CameraShake::Shake(Properties properties) {
    constexpr float pi = mathf::PI;
    float completionPercent = 0;
    float movePercent = 0;
    float angle_radians = properties.angle * (pi / 180.0f) - pi;
    Vec3 previousWaypoint, currentWaypoint;
    float moveDistance = 0;
    float speed = 0;
    Quat targetRotation = Quat::identity(), previousRotation = Quat::identity();
    for (;;) {
        if (movePercent >= 1 || completionPercent == 0) {
            const float d = DampingCurve(completionPercent, properties.dampingPercent);
            // Half a turn to the other side, off by up to 90 degrees either way at full noise. On
            // the first pass it cancels the pi subtracted above, so the shake sets out along
            // angle.
            angle_radians += pi + (random().value() - 0.5f) * pi * properties.noisePercent;
            currentWaypoint =
                Vec3{std::cos(angle_radians), std::sin(angle_radians), 0} * properties.strength * d;
            // Starting from the pose as it stands lets a new shake take over mid-swing without a
            // jump.
            previousWaypoint = transform().localPosition();
            moveDistance = Vec3::distance(currentWaypoint, previousWaypoint);
            const Vec3 tilt = Vec3{currentWaypoint.y, currentWaypoint.x, 0}.normalized();
            targetRotation = Quat::euler(tilt * properties.rotationPercent * d * maxAngle);
            previousRotation = transform().localRotation();
            speed = mathf::lerp(properties.minSpeed, properties.maxSpeed, d);
            movePercent = 0;
        }
        const float dt = time().deltaTime();
        // A zero duration or segment length would divide by zero: treat it as already done.
        completionPercent += properties.duration > 0 ? dt / properties.duration : 1.0f;
        movePercent += moveDistance > 0 ? (dt / moveDistance) * speed : 1.0f;
        const float f = mathf::clamp01(movePercent);
        transform().setLocalPosition(Vec3::lerp(previousWaypoint, currentWaypoint, f));
        transform().setLocalRotation(Quat::slerp(previousRotation, targetRotation, f));
        co_await wait::nextFrame();
        // Once damping reaches 0 the waypoint is the origin; after arrival there the next segment
        // has no length, which ends the shake.
        if (!(moveDistance > 0)) co_return;
    }
}

}  // namespace sf
