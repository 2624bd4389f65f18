#pragma once
// A damped, noisy shake of an object's local pose; a new shake replaces the running one.
#include "platform/engine.h"

namespace sf {

struct Properties {
    float angle = 0;
    float strength = 0;
    float maxSpeed = 0;
    float minSpeed = 0;
    float duration = 0;
    float noisePercent = 0;
    float dampingPercent = 0;
    float rotationPercent = 0;
    Properties() = default;
    // The short form: one speed (kept as maxSpeed), percentages clamped, minSpeed left at 0.
    Properties(float angle_, float strength_, float speed, float duration_, float noisePercent_,
               float dampingPercent_, float rotationPercent_);
    static void describe(Fields<Properties>& f);
};

class CameraShake final : public Component {
public:
    inline static Ref<CameraShake> init;
    static constexpr float maxAngle = 10;
    Properties Prop;
    RoutineHandle currentShakeRoutine;

    void StartShake(const Properties& properties);
    void Shake() { StartShake(Prop); }
    static float DampingCurve(float x, float dampingPercent);
    static void describe(TypeInfo<CameraShake>& t);

private:
    void Awake() override;
    Routine Shake(Properties properties);
};

}  // namespace sf
