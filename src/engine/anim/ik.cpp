// Look-at and full-body biped solvers, run by a service after the animators every frame.
#include "platform/ik.h"

#include <algorithm>
#include <cmath>

namespace sf {

using detail::IKBonePose;

// Bends bones toward targets on top of the animated pose, once per frame. Enabled solvers register
// with IKSystem, whose animate hook solves bodies first and look-ats second. Each solve records
// the animated local pose in poses_, turns the bones in world space, then blends the result over
// that record by weight. The recorded input and output let the next frame tell a new animator pose
// from the solver's own last result, so corrections do not pile up on bones nobody animates.
SF_COMPONENT(LookAtIK);
SF_COMPONENT(FullBodyBipedIK);

void LookAtBone::describe(Fields<LookAtBone>& f) {
    f.field("transform", &LookAtBone::transform).field("weight", &LookAtBone::weight);
}

void LookAtIK::describe(TypeInfo<LookAtIK>& t) {
    t.field("weight", &LookAtIK::weight)
        .field("target", &LookAtIK::target)
        .field("position", &LookAtIK::position)
        .field("head", &LookAtIK::head)
        .field("headWeight", &LookAtIK::headWeight)
        .field("spine", &LookAtIK::spine)
        .field("clampAngle", &LookAtIK::clampAngle)
        .field("axis", &LookAtIK::axis);
}

void IKEffector::describe(Fields<IKEffector>& f) {
    f.field("target", &IKEffector::target)
        .field("positionWeight", &IKEffector::positionWeight)
        .field("rotationWeight", &IKEffector::rotationWeight)
        .field("bendGoal", &IKEffector::bendGoal);
}

void BipedReferences::describe(Fields<BipedReferences>& f) {
    f.field("root", &BipedReferences::root)
        .field("pelvis", &BipedReferences::pelvis)
        .field("leftThigh", &BipedReferences::leftThigh)
        .field("leftCalf", &BipedReferences::leftCalf)
        .field("leftFoot", &BipedReferences::leftFoot)
        .field("rightThigh", &BipedReferences::rightThigh)
        .field("rightCalf", &BipedReferences::rightCalf)
        .field("rightFoot", &BipedReferences::rightFoot)
        .field("leftUpperArm", &BipedReferences::leftUpperArm)
        .field("leftForearm", &BipedReferences::leftForearm)
        .field("leftHand", &BipedReferences::leftHand)
        .field("rightUpperArm", &BipedReferences::rightUpperArm)
        .field("rightForearm", &BipedReferences::rightForearm)
        .field("rightHand", &BipedReferences::rightHand);
}

void FullBodyBipedIK::describe(TypeInfo<FullBodyBipedIK>& t) {
    t.field("weight", &FullBodyBipedIK::weight)
        .field("references", &FullBodyBipedIK::references)
        .field("bodyEffector", &FullBodyBipedIK::bodyEffector)
        .field("leftHandEffector", &FullBodyBipedIK::leftHandEffector)
        .field("rightHandEffector", &FullBodyBipedIK::rightHandEffector)
        .field("leftFootEffector", &FullBodyBipedIK::leftFootEffector)
        .field("rightFootEffector", &FullBodyBipedIK::rightFootEffector);
}

// ---------------------------------------------------------------------------------------------
// Service

namespace {

class IKSystem final : public Service {
public:
    explicit IKSystem(World&) {
        order = 100;  // after the animators (order 0) in the animate hook
        bodies_.reserve(16);
        looks_.reserve(16);
        scratchB_.reserve(16);
        scratchL_.reserve(16);
    }
    template <class T>
    static void add(std::vector<Ref<T>>& v, T& s) {
        // A solver already in the list is not added again, so it runs once per frame.
        for (auto& r : v)
            if (r.get() == &s) return;
        v.emplace_back(&s);
    }
    template <class T>
    static void remove(std::vector<Ref<T>>& v, T& s) {
        // Empty references are swept out along with `s`.
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<T>& r) { return !r || r.get() == &s; }),
                v.end());
    }
    void animate() override {
        // Body first, then heads: a look-at sees where the body solver put the spine's parent.
        scratchB_.assign(bodies_.begin(), bodies_.end());
        // Both passes walk copies, so a solve that changes the registered lists cannot invalidate
        // the loop. A solver disabled along the way is still skipped by the isActiveAndEnabled
        // check.
        scratchL_.assign(looks_.begin(), looks_.end());
        for (auto& r : scratchB_)
            if (auto* s = r.get(); s && s->isActiveAndEnabled())
                s->world().guarded(s, "IK solve", [s] { s->solve(); });
        for (auto& r : scratchL_)
            if (auto* s = r.get(); s && s->isActiveAndEnabled())
                s->world().guarded(s, "IK solve", [s] { s->solve(); });
    }
    // The scratch lists are members so their capacity is reused from frame to frame.
    std::vector<Ref<FullBodyBipedIK>> bodies_, scratchB_;
    std::vector<Ref<LookAtIK>> looks_, scratchL_;
};

// NaN counts as 0; anything past the ends is the end.
float clampWeight(float w) {
    return w > 0 ? (w < 1 ? w : 1.0f) : 0.0f;
}

// Exact equality is enough because the values compared are copies read back from the same bone; a
// tolerance would mistake a small animator change for our own output.
bool same(Quat a, Quat b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
bool same(Vec3 a, Vec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Puts the animated local pose on the bone: what an animator wrote this frame, or, when nothing
// touched the bone since our last write, the pose we solved from then.
void readInput(Transform& t, IKBonePose& p, bool withPos) {
    const Quat q = t.localRotation();
    const Vec3 v = t.localPosition();
    // Example: the animator left 10 degrees and we wrote 30. If the bone still reads 30, it goes
    // back to 10, otherwise this solve would start from 30 and turn further each frame. Position
    // takes part only with withPos.
    if (p.wrote && same(q, p.out) && (!withPos || same(v, p.outPos))) {
        t.setLocalRotation(p.in);
        if (withPos) t.setLocalPosition(p.inPos);
    } else {
        p.in = q;
        p.inPos = v;
    }
    // Stays false unless writeOutput changes the bone again, so a stale output is never matched
    // later.
    p.wrote = false;
}

// Blends the solved local pose (on the bone now) over the input by w and writes it.
void writeOutput(Transform& t, IKBonePose& p, float w, bool withPos) {
    const Quat solved = t.localRotation();
    const Vec3 solvedPos = t.localPosition();
    if (same(solved, p.in) && (!withPos || same(solvedPos, p.inPos)))
        return;  // untouched: keep the animator's exact pose
    // At full weight the solved pose is already on the bone and needs no blend.
    if (w < 1) {
        t.setLocalRotation(Quat::lerp(p.in, solved, w));
        if (withPos) t.setLocalPosition(Vec3::lerpUnclamped(p.inPos, solvedPos, w));
    }
    // Read back from the bone instead of reusing the blended values, so the exact comparison next
    // frame sees what the transform really holds.
    p.out = t.localRotation();
    p.outPos = t.localPosition();
    p.wrote = true;
}

// Takes our last output off the bone (disabled solver, weight 0) if nothing replaced it since.
void restore(Transform* t, IKBonePose& p, bool withPos) {
    // A bone that differs from our output was written by someone else and keeps that value; a null
    // bone only has its flag cleared.
    if (t && p.wrote && same(t->localRotation(), p.out) && (!withPos || same(t->localPosition(), p.outPos))) {
        t->setLocalRotation(p.in);
        if (withPos) t->setLocalPosition(p.inPos);
    }
    p.wrote = false;
}

// Analytic two-bone reach: the end goes to T (or as near as the limb allows), the middle joint
// bends in the plane of the animated pose (or toward the bend goal).
void solveLimb(Transform& upper, Transform& lower, Transform& end, Vec3 T, const Transform* bendGoal,
               Vec3 fallbackBend) {
    const Vec3 A = upper.position(), B = lower.position(), C = end.position();
    // Lengths are measured from the current pose on each call. A bone of almost no length has no
    // direction to turn, so the limb is left alone.
    const float l1 = (B - A).magnitude(), l2 = (C - B).magnitude();
    if (l1 < 1e-5f || l2 < 1e-5f) return;
    const Vec3 AT = T - A;
    const float d = AT.magnitude();
    if (d < 1e-5f) return;
    const Vec3 dir = AT / d;
    // Keeps the reach just inside what the two bones can span, so a triangle always exists. With
    // lengths 0.5 and 0.4 the range is 0.1001 to 0.8999, and a target 2 away is treated as 0.8999
    // away. If the shorter bone is about 1e-4 or less the range is empty and hi is used.
    const float lo = std::fabs(l1 - l2) + 1e-4f, hi = l1 + l2 - 1e-4f;
    const float dc = hi > lo ? mathf::clamp(d, lo, hi) : hi;
    // Without a goal, this is the middle joint's offset from the line between the limb's ends,
    // which is close to zero when the limb is straight.
    Vec3 bend = bendGoal ? bendGoal->position() - A : (B - A) - Vec3::project(B - A, C - A);
    // Only the part at right angles to the reach direction can steer the bend. When that vanishes
    // the caller's fallback is tried, and if that also lies along the reach, any perpendicular
    // will do.
    Vec3 perp = bend - dir * Vec3::dot(bend, dir);
    if (perp.sqrMagnitude() < 1e-10f) perp = fallbackBend - dir * Vec3::dot(fallbackBend, dir);
    // The 0.9 test picks a world axis that is not nearly parallel to dir, so the cross product
    // cannot vanish.
    if (perp.sqrMagnitude() < 1e-10f)
        perp = Vec3::cross(dir, std::fabs(dir.x) < 0.9f ? Vec3::right() : Vec3::up());
    perp = perp.normalized();
    // Law of cosines for the angle at the upper joint. Lengths 3 and 4 with reach 5 give cosine
    // 0.6 and sine 0.8, which puts the middle joint 1.8 along the reach and 2.4 to the side.
    const float cosA = mathf::clamp((l1 * l1 + dc * dc - l2 * l2) / (2 * l1 * dc), -1.0f, 1.0f);
    const float sinA = std::sqrt(std::fmax(0.0f, 1 - cosA * cosA));
    const Vec3 Bn = A + dir * (l1 * cosA) + perp * (l1 * sinA);
    upper.setRotation(Quat::fromToRotation(B - A, Bn - A) * upper.rotation());
    // Turning the upper bone carried the joints below it, so their positions are read again. The
    // lower bone then aims at the clamped point, not at T itself.
    const Vec3 B2 = lower.position(), C2 = end.position();
    lower.setRotation(Quat::fromToRotation(C2 - B2, A + dir * dc - B2) * lower.rotation());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Look-at

void LookAtIK::Prepare() {
    // One pose per spine bone plus one for the head, which sits last.
    poses_.reserve(spine.size() + 1);
}

void LookAtIK::OnEnable() {
    IKSystem::add(world().service<IKSystem>().looks_, *this);
}

void LookAtIK::OnDisable() {
    IKSystem::remove(world().service<IKSystem>().looks_, *this);
    // Walks the recorded poses, so a component that was never solved has nothing to restore.
    for (size_t i = 0; i < poses_.size(); ++i)
        restore(i < spine.size() ? spine[i].transform.get() : head.get(), poses_[i], false);
}

void LookAtIK::solve() {
    // Poses match bones by index, so a change in spine length makes the old records meaningless.
    if (poses_.size() != spine.size() + 1) poses_.assign(spine.size() + 1, IKBonePose());
    const size_t n = spine.size();
    auto bone = [&](size_t i) { return i < n ? spine[i].transform.get() : head.get(); };
    Transform* h = head.get();
    const float w = clampWeight(weight);
    if (w <= 0 || !h) {
        for (size_t i = 0; i <= n; ++i) restore(bone(i), poses_[i], false);
        return;
    }
    // Every bone gets its animated pose back before anything is measured, because the head's world
    // rotation depends on the spine bones above it.
    for (size_t i = 0; i <= n; ++i)
        if (Transform* b = bone(i)) readInput(*b, poses_[i], false);

    const Vec3 goal = target ? target->position() : position;
    // The limit is measured from this animated facing, which stays fixed while the bones turn.
    const Vec3 facing = (h->rotation() * axis).normalized();
    const float limit = mathf::clamp(clampAngle, 0.0f, 180.0f);
    // Where the head should face from where it is now, no further than `limit` from its animated facing.
    auto wanted = [&]() {
        const Vec3 d = goal - h->position();
        // A goal at the head's own position gives no direction, so the animated facing is kept.
        if (d.sqrMagnitude() < 1e-10f) return facing;
        const float ang = Vec3::angle(facing, d);
        if (ang <= limit) return d.normalized();
        // Goes only part of the way: with a limit of 60 and a goal 90 degrees off, two thirds of
        // the arc is taken.
        return Quat::slerp(Quat::identity(), Quat::fromToRotation(facing, d), limit / ang) * facing;
    };
    auto turn = [&](Transform& b, float share) {
        // Recomputed for each bone, since earlier turns move and rotate the head. Each share
        // applies to what is left: 60 degrees off with two spine weights of 0.5 leaves about 30,
        // then 15.
        const Quat r = Quat::fromToRotation(h->rotation() * axis, wanted());
        b.setRotation(Quat::slerp(Quat::identity(), r, clampWeight(share)) * b.rotation());
    };
    for (size_t i = 0; i < n; ++i)
        if (Transform* b = bone(i)) turn(*b, spine[i].weight);
    // The head goes last and closes whatever the spine left, fully when headWeight is 1.
    turn(*h, headWeight);

    // The overall weight is applied only now, so the shares above are worked out at full strength.
    for (size_t i = 0; i <= n; ++i)
        if (Transform* b = bone(i)) writeOutput(*b, poses_[i], w, false);
}

// ---------------------------------------------------------------------------------------------
// Full body

void FullBodyBipedIK::OnEnable() {
    IKSystem::add(world().service<IKSystem>().bodies_, *this);
}

namespace {
// The order matters: the pelvis, then three bones per limb from root to tip, with limbs in the
// same order as `effs` in solve().
void bipedBones(const BipedReferences& r, Transform* b[13]) {
    const Ref<Transform>* refs[13] = {&r.pelvis,      &r.leftThigh, &r.leftCalf,      &r.leftFoot,
                                      &r.rightThigh,  &r.rightCalf, &r.rightFoot,     &r.leftUpperArm,
                                      &r.leftForearm, &r.leftHand,  &r.rightUpperArm, &r.rightForearm,
                                      &r.rightHand};
    for (int i = 0; i < 13; ++i) b[i] = refs[i]->get();
}
}  // namespace

void FullBodyBipedIK::OnDisable() {
    IKSystem::remove(world().service<IKSystem>().bodies_, *this);
    Transform* b[13];
    bipedBones(references, b);
    // Only the pelvis is ever moved; the other bones are just rotated, so their positions are not
    // restored.
    for (int i = 0; i < 13; ++i) restore(b[i], poses_[i], i == 0);
}

void FullBodyBipedIK::solve() {
    Transform* b[13];
    bipedBones(references, b);
    const float w = clampWeight(weight);
    if (w <= 0) {
        for (int i = 0; i < 13; ++i) restore(b[i], poses_[i], i == 0);
        return;
    }
    // All bones are reset before solving because limb positions follow the pelvis.
    for (int i = 0; i < 13; ++i)
        if (b[i]) readInput(*b[i], poses_[i], i == 0);

    Transform* pelvis = b[0];
    // The body moves before the limbs, so hands and feet with targets reach from the pelvis's new
    // place instead of being dragged off them.
    if (pelvis && bodyEffector.target) {
        const Transform& t = *bodyEffector.target;
        const float pw = clampWeight(bodyEffector.positionWeight),
                    rw = clampWeight(bodyEffector.rotationWeight);
        if (pw > 0) pelvis->setPosition(Vec3::lerp(pelvis->position(), t.position(), pw));
        if (rw > 0) pelvis->setRotation(Quat::lerp(pelvis->rotation(), t.rotation(), rw));
    }
    // Knees bend forward and elbows back when the animated limb is straight.
    const Transform* facingFrom = references.root ? references.root.get() : (pelvis ? pelvis : &transform());
    const Vec3 fwd = facingFrom->forward();
    const IKEffector* effs[4] = {&leftFootEffector, &rightFootEffector, &leftHandEffector,
                                 &rightHandEffector};
    static const char* names[4] = {"leftFoot", "rightFoot", "leftHand", "rightHand"};
    for (int k = 0; k < 4; ++k) {
        const IKEffector& e = *effs[k];
        if (!e.target) continue;
        // For k = 2, the left hand, this picks b[7], b[8] and b[9].
        Transform *upper = b[1 + 3 * k], *lower = b[2 + 3 * k], *end = b[3 + 3 * k];
        if (!upper || !lower || !end) {
            // One flag serves all four limbs, so a component warns once, about the first
            // incomplete limb it meets.
            if (!warned_) {
                warned_ = true;
                world().log().alert(
                    "FullBodyBipedIK on '" + gameObject().path() + "': " + names[k] +
                    "Effector has a target but the limb's bone references are not all set; it is skipped");
            }
            continue;
        }
        const Transform& t = *e.target;
        const float pw = clampWeight(e.positionWeight), rw = clampWeight(e.rotationWeight);
        // The weight shortens the trip to the target rather than blending angles: at 0.25 the limb
        // reaches for a point a quarter of the way there.
        if (pw > 0)
            solveLimb(*upper, *lower, *end, Vec3::lerp(end->position(), t.position(), pw), e.bendGoal.get(),
                      k < 2 ? fwd : -fwd);
        // Comes after the reach, which also swings the end bone along with its parents.
        if (rw > 0) end->setRotation(Quat::lerp(end->rotation(), t.rotation(), rw));
    }

    for (int i = 0; i < 13; ++i)
        if (b[i]) writeOutput(*b[i], poses_[i], w, i == 0);
}

}  // namespace sf
