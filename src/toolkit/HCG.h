/*
 * Declares a component that other code reaches through a static reference set when the component
 * wakes. The public calls take raw pointers and plain values. The private routines below them take
 * the same targets, times and delays, with Ref handles in place of the pointers. The curve and
 * reset helpers are static and need no instance.
 */
#pragma once
// The timing and motion toolkit: delayed actions, timed moves and turns, curves, random picks.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace sf {

class MeshRenderer;

class HCG final : public Component {
public:
    // Assigned in Awake, so it refers to no toolkit before then; a second instance waking up would
    // replace the first.
    inline static Ref<HCG> hCG;

    void ActiveAfterTime(GameObject* target, float Delay);
    void UnctiveAfterTime(GameObject* target, float Delay);

    void CallFunctionAfterTime(std::function<void()> callback, float Delay);
    // A callable taking an int also converts to the bool callback type and the reverse, so the
    // type of Value settles the overload: 1 picks this one, true picks the next.
    void CallFunctionAfterTime(std::function<void(int32_t)> callback, int32_t Value, float Delay);
    void CallFunctionAfterTime(std::function<void(bool)> callback, bool Value, float Delay);
    void CallFunctionAfterTime(std::function<void(const std::string&)> callback, const std::string& Value,
                               float Delay);
    void CallFunctionAfterTime(std::function<void(Vec3)> callback, Vec3 Value, float Delay);
    // The object is handed over as a reference: it tests false when destroyed during the wait.
    void CallFunctionAfterTime(std::function<void(Ref<GameObject>)> callback, Ref<GameObject> Value,
                               float Delay);
    void CallFunctionAfterTime(std::function<void(Ref<Transform>)> callback, Ref<Transform> Value,
                               float Delay);
    void CallFunctionAfterTime(std::function<void(const std::string&, int32_t)> callback,
                               const std::string& Val0, int32_t Value, float Delay);
    void CallFunctionAfterTime(std::function<void(int32_t, const std::string&)> callback, int32_t Val0,
                               const std::string& Value, float Delay);

    void SmoothMoveTo(Transform* Trans, Vec3 ToPos, float time, float Delay = 0, bool Local = false);
    void SmoothRotTo(Transform* Trans, Quat ToRotation, float time, float Delay = 0, bool Local = false);
    Quat SmoothLookAt(Transform* Trans, Vec3 Target, float SmoothSpeed, bool LockY = false);

    // Count + 1 distinct values of [From, To), in draw order; throws BadData when the range runs out.
    std::vector<int32_t> GetRandomNumber(int32_t Count, int32_t From, int32_t To);
    void MaterialToTransparent(MeshRenderer* rend, bool transparent);

    static Vec3 CalculateCurve_2Points(float t, Vec3 p0, Vec3 p1);
    static Vec3 CalculateCurve_3Points(float t, Vec3 p0, Vec3 p1, Vec3 p2);
    static void ResetLocalPos_Rot(Transform* Trens);

    static void describe(TypeInfo<HCG>& t);

private:
    void Awake() override { hCG = this; }
    Routine ActiveAfter(Ref<GameObject> target, float T);
    Routine UnactiveAfter(Ref<GameObject> target, float T);
    // The arguments are taken by value, so the routine has its own copies through the wait; a
    // string held by reference could be gone before the callback runs.
    template <class F, class... A>
    Routine CallAfter(F callback, float T, A... args);
    Routine smoothMoveTo(Ref<Transform> Trans, Vec3 ToPos, float T, float Delay, bool Local);
    Routine smoothRotTo(Ref<Transform> Trans, Quat ToRot, float T, float Delay, bool Local);
};

}  // namespace sf
