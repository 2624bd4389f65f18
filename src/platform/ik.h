#pragma once
// Inverse kinematics: a look-at solver and a full-body biped solver (two-bone limbs).
// Both run every frame after the animators, on top of the animated pose, and blend the solved
// pose over it by `weight` (clamped to 0..1 where it is used, so callers may overshoot).
#include <vector>

#include "platform/engine.h"

namespace sf {

namespace detail {
// What a solver read and wrote on one bone, so that a bone no animator rewrites is solved
// again from its animated pose instead of from last frame's result.
struct IKBonePose {
    Quat in, out;
    Vec3 inPos, outPos;
    bool wrote = false;
};
}  // namespace detail

// One spine bone of a look-at rig and its share of the turn (0..1 of what is left).
struct LookAtBone {
    Ref<Transform> transform;
    float weight = 0.5f;
    static void describe(Fields<LookAtBone>& f);
};

// Turns the spine bones (root first) and then the head so that the head's `axis` points at the target.
class LookAtIK final : public Component {
public:
    float weight = 1;       // 0: animated pose, 1: fully solved
    Ref<Transform> target;  // when missing, `position` (world) is looked at
    Vec3 position;
    Ref<Transform> head;
    float headWeight = 1;
    std::vector<LookAtBone> spine;
    float clampAngle = 90;        // degrees the head may turn away from its animated facing (0..180)
    Vec3 axis = Vec3::forward();  // the head's facing in its own space

    static void describe(TypeInfo<LookAtIK>& t);
    // Solves now (the IK service does this every frame).
    void solve();

protected:
    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<detail::IKBonePose> poses_;  // spine..., head
};

// A target and its pull on one end of the body.
struct IKEffector {
    Ref<Transform> target;
    float positionWeight = 0;
    float rotationWeight = 0;
    Ref<Transform> bendGoal;  // optional: the knee or elbow bends toward it
    static void describe(Fields<IKEffector>& f);
};

// The bones of a biped rig. Limbs are solved as upper bone, lower bone and end.
struct BipedReferences {
    Ref<Transform> root, pelvis;
    Ref<Transform> leftThigh, leftCalf, leftFoot;
    Ref<Transform> rightThigh, rightCalf, rightFoot;
    Ref<Transform> leftUpperArm, leftForearm, leftHand;
    Ref<Transform> rightUpperArm, rightForearm, rightHand;
    static void describe(Fields<BipedReferences>& f);
};

// Moves the pelvis toward the body effector, then reaches each hand and foot for its target.
class FullBodyBipedIK final : public Component {
public:
    float weight = 1;  // 0: animated pose, 1: fully solved
    BipedReferences references;
    IKEffector bodyEffector;
    IKEffector leftHandEffector, rightHandEffector;
    IKEffector leftFootEffector, rightFootEffector;

    static void describe(TypeInfo<FullBodyBipedIK>& t);
    void solve();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    detail::IKBonePose poses_[13];  // pelvis, then upper, lower and end of each limb
    bool warned_ = false;
};

}  // namespace sf
