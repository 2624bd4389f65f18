// Bodies: forces against closed forms, kinematic and freeze flags, transform sync, step changes.
#include "physics_fixture.h"

namespace sft {
namespace {

// One row per force mode. The value means an impulse, a velocity change, a force or an
// acceleration depending on the mode, and only impulse and force are divided by the mass.
struct ForceCase {
    const char* name;
    ForceMode mode;
    Vec3 value;
    float mass;
    Vec3 afterOne, afterTwo;  // velocity after one and two steps of 0.02 (applied once, before the first)
};

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, MatchClosedForm) {
    const ForceCase& c = GetParam();
    // Without gravity the whole velocity comes from the one addForce call, so it can be compared
    // as a vector.
    Physics::setGravity(w, {0, 0, 0});
    Rigidbody& rb = ball("Ball", {0, 5, 0}, 0.5f, c.mass);
    rb.addForce(c.value, c.mode);
    steps(1);
    EXPECT_NEAR((rb.velocity() - c.afterOne).magnitude(), 0, 1e-5f) << c.name;
    steps(1);
    // Continuous forces last one step only.
    EXPECT_NEAR((rb.velocity() - c.afterTwo).magnitude(), 0, 1e-5f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ForceModes,
    ::testing::Values(
        ForceCase{"impulse", ForceMode::Impulse, {0, 10, 4}, 2, {0, 5, 2}, {0, 5, 2}},
        ForceCase{"velocity change", ForceMode::VelocityChange, {1, 2, 3}, 7, {1, 2, 3}, {1, 2, 3}},
        ForceCase{"force", ForceMode::Force, {0, 0, 100}, 4, {0, 0, 0.5f}, {0, 0, 0.5f}},
        ForceCase{"acceleration", ForceMode::Acceleration, {50, 0, 0}, 4, {1, 0, 0}, {1, 0, 0}}),
    [](const auto& i) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "velocity
        // change" becomes "velocity_change".
        std::string s = i.param.name;
        for (auto& ch : s)
            if (ch == ' ') ch = '_';
        return s;
    });

TEST_F(PhysicsTest, ImpulseChangesVelocityAtOnce) {
    Rigidbody& rb = ball("Ball", {0, 5, 0}, 0.5f, 12);
    rb.addForce({0, 25, 25}, ForceMode::Impulse);
    // No step has run yet: the impulse must show in velocity() straight after the call, here 25 /
    // 12, about 2.083.
    EXPECT_NEAR(rb.velocity().y, 25.0f / 12.0f, 1e-6f);
    EXPECT_NEAR(rb.velocity().z, 25.0f / 12.0f, 1e-6f);
}

// Semi-implicit Euler: v_n = n g h, y_n = y_0 + g h² n(n+1)/2.
TEST_F(PhysicsTest, FreeFallFollowsTheIntegrator) {
    Rigidbody& rb = ball("Ball", {0, 100, 0});
    const int n = 50;
    const float h = 0.02f, g = -9.81f;
    steps(n, h);
    // With 50 steps of 0.02 the speed is -9.81 and the drop 9.81 x 0.0004 x 1275, about 5.003, so
    // the ball ends near y 94.997. The exact parabola would give 4.905, which the tolerance of
    // 1e-3 rejects.
    EXPECT_NEAR(rb.velocity().y, n * g * h, 1e-4f);
    EXPECT_NEAR(rb.position().y, 100 + g * h * h * n * (n + 1) / 2, 1e-3f);
    EXPECT_NEAR(rb.transform().position().y, rb.position().y, 1e-5f);
}

// The game switches between 0.02, 0.0016 and 0.002 mid-flight; each applies from the next step.
TEST_F(PhysicsTest, FixedStepChangeAppliesFromTheNextStep) {
    Rigidbody& rb = ball("Ball", {0, 100, 0});
    steps(10, 0.02f);
    steps(25, 0.0016f);
    steps(30, 0.002f);
    // Velocity adds up per step, so the three stretches simply sum: 0.2 + 0.04 + 0.06 = 0.3 s, or
    // about -2.943. A step size applied late would shift that total.
    EXPECT_NEAR(rb.velocity().y, -9.81f * (10 * 0.02f + 25 * 0.0016f + 30 * 0.002f), 1e-4f);
    w.time().setTimeScale(0.8f);
    w.time().setFixedDeltaTime(0.0016f);
    // Only the change from here on is checked, so the speed gained in the earlier stretches does
    // not matter.
    const float before = rb.velocity().y;
    for (int i = 0; i < 10; ++i) w.frame(0.002f);  // 0.8 x 0.002 = one step of 0.0016 per frame
    EXPECT_NEAR(rb.velocity().y - before, -9.81f * 10 * 0.0016f, 1e-4f);
}

TEST_F(PhysicsTest, GravityOffAndWorldGravity) {
    Rigidbody& floating = ball("Floating", {0, 10, 0});
    floating.useGravity = false;
    Rigidbody& falling = ball("Falling", {5, 10, 0});
    Physics::setGravity(w, {0, -2, 0});
    steps(10);
    // Compared exactly, not within a tolerance: a body without gravity must not pick up even a
    // rounding error's worth of speed.
    EXPECT_EQ(floating.velocity(), Vec3{});
    EXPECT_NEAR(falling.velocity().y, -2 * 10 * 0.02f, 1e-5f);
}

TEST_F(PhysicsTest, DragSlowsByItsRule) {
    Physics::setGravity(w, {0, 0, 0});
    Rigidbody& rb = ball("Ball", {0, 10, 0});
    rb.drag = 5;
    rb.setVelocity({10, 0, 0});
    steps(3);
    // Each step multiplies the velocity by 1 - drag x step = 0.9, so 10 becomes 9, 8.1 and then
    // 7.29. An exponential decay would give about 7.41 and fail.
    EXPECT_NEAR(rb.velocity().x, 10 * std::pow(1 - 5 * 0.02f, 3), 1e-4f);
}

// Expected freedom per axis for one set of constraint flags; flags combine with a bitwise or.
struct FreezeCase {
    int32_t flags;
    Vec3 linearMoves, angularMoves;  // 1 where that axis may change
};

class FreezeFlags : public PhysicsTest, public ::testing::WithParamInterface<FreezeCase> {};

TEST_P(FreezeFlags, HoldFrozenAxes) {
    Physics::setGravity(w, {0, 0, 0});
    Rigidbody& rb = ball("Ball", {0, 10, 0});
    rb.constraints = GetParam().flags;
    steps(1);
    rb.addForce({1, 1, 1}, ForceMode::Impulse);
    rb.addTorque({1, 1, 1}, ForceMode::Impulse);
    // Taken after the impulses but before the steps that follow them, so the difference holds just
    // the motion they cause.
    Vec3 p0 = rb.position();
    steps(5);
    Vec3 dp = rb.position() - p0, av = rb.angularVelocity();
    for (int k = 0; k < 3; ++k) {
        // Both sides are booleans, so the check works both ways: a frozen axis must stay put and a
        // free one must really move. Without the second half a body that ignored the impulses
        // would pass.
        EXPECT_EQ(std::fabs(dp[k]) > 1e-4f, GetParam().linearMoves[k] > 0) << "position axis " << k;
        EXPECT_EQ(std::fabs(av[k]) > 1e-4f, GetParam().angularMoves[k] > 0) << "rotation axis " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, FreezeFlags,
                         ::testing::Values(FreezeCase{FreezeNone, {1, 1, 1}, {1, 1, 1}},
                                           FreezeCase{FreezePositionY, {1, 0, 1}, {1, 1, 1}},
                                           FreezeCase{
                                               FreezePositionX | FreezeRotationZ, {0, 1, 1}, {1, 1, 0}},
                                           FreezeCase{FreezeRotation, {1, 1, 1}, {0, 0, 0}},
                                           FreezeCase{FreezeAll, {0, 0, 0}, {0, 0, 0}}));

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushes) {
    ground();
    Rigidbody& pusher = ball("Pusher", {-3, 0.5f, 0});
    pusher.isKinematic = true;
    Rigidbody& box = ball("Target", {0, 0.5f, 0});
    steps(30);
    EXPECT_NEAR(pusher.position().y, 0.5f, 1e-6f);  // no gravity on a kinematic body
    // The transform is moved before each step and the body has to follow it: 100 moves of 0.04
    // take it from x -3 to 1, through the target's starting place at x 0.
    for (int i = 0; i < 100; ++i) {
        pusher.transform().setPosition(pusher.transform().position() + Vec3{0.04f, 0, 0});
        steps(1);
    }
    EXPECT_NEAR(pusher.position().x, 1.0f, 1e-4f);
    EXPECT_GT(box.position().x, 1.5f);  // pushed ahead of it
    EXPECT_TRUE(std::fabs(box.position().y - 0.5f) < 0.1f);
}

TEST_F(PhysicsTest, KinematicMovePositionDrivesTheTransformAfterTheStep) {
    Rigidbody& rb = ball("Lift", {0, 0, 0});
    rb.isKinematic = true;
    steps(1);
    // For a kinematic body this only sets the goal for the next step; the transform stays at 0
    // until that step has run.
    rb.movePosition({0, 2, 0});
    EXPECT_NEAR(rb.transform().position().y, 0, 1e-6f);
    steps(1);
    EXPECT_NEAR(rb.transform().position().y, 2, 1e-6f);
    rb.isKinematic = false;  // becomes dynamic and falls from there
    steps(5);
    EXPECT_LT(rb.position().y, 2);
}

TEST_F(PhysicsTest, TransformWrittenByCodeTeleportsTheBody) {
    Rigidbody& rb = ball("Ball", {0, 10, 0});
    steps(10);
    // After 10 steps this is about -1.962. The teleport must leave it alone, so the next step
    // brings it to -2.158 and moves the ball down about 0.043 from the new height of 20.
    Vec3 v = rb.velocity();
    rb.transform().setPosition({3, 20, 0});
    steps(1);
    EXPECT_NEAR(rb.position().x, 3, 1e-5f);
    EXPECT_NEAR(rb.position().y, 20 + (v.y - 9.81f * 0.02f) * 0.02f, 1e-4f);  // velocity kept
    // The step has taken over the written pose and cleared the mark, so the following step will
    // not teleport the body again.
    EXPECT_FALSE(rb.transform().movedByCode());
}

TEST_F(PhysicsTest, PoseWrittenWhileInactiveAppliesOnActivation) {
    Rigidbody& rb = ball("Ball", {0, 10, 0});
    steps(10);
    rb.gameObject().setActive(false);
    rb.transform().setPosition({7, 3, 1});
    // Steps taken while the object is inactive must neither move it nor overwrite the pose written
    // by code.
    steps(10);
    EXPECT_EQ(rb.transform().position(), (Vec3{7, 3, 1}));
    rb.gameObject().setActive(true);
    EXPECT_EQ(rb.velocity(), Vec3{});  // starts over at rest
    steps(1);
    EXPECT_NEAR(rb.position().x, 7, 1e-5f);
    // One step from rest: 9.81 x 0.02 x 0.02 is a drop of about 0.0039. Had the old fall speed
    // survived, the drop would be about 0.043.
    EXPECT_NEAR(rb.position().y, 3 - 9.81f * 0.02f * 0.02f, 1e-5f);
}

TEST_F(PhysicsTest, RestingBodyFallsAsleepAndWakesOnImpulse) {
    ground();
    Rigidbody& rb = ball("Ball", {0, 0.5f, 0});
    steps(200);  // 4 s > 2 s sleep delay
    EXPECT_TRUE(rb.isSleeping());
    EXPECT_EQ(rb.velocity(), Vec3{});
    rb.addForce({0, 5, 0}, ForceMode::Impulse);
    // The impulse itself wakes the body; no step is needed in between.
    EXPECT_FALSE(rb.isSleeping());
    steps(1);
    EXPECT_GT(rb.position().y, 0.5f);
}

// Bad values cost one log line naming the field; the body still simulates.
TEST_F(PhysicsTest, BadBodyAndShapeDataIsReportedNotFatal) {
    Rigidbody& rb = ball("Heavy", {0, 5, 0});
    rb.mass = -3;
    GameObject& g = staticBox("Flat", {0, 0, 0}, {0, 1, 1});
    auto* box = g.getComponent<BoxCollider>();
    // The zero width has to be reported by these steps before the size is overwritten below, as
    // each of the two faults is expected in the log.
    steps(2);
    box->size = {1, std::nanf(""), 1};
    steps(2);
    EXPECT_TRUE(w.log().contains("Heavy: Rigidbody: mass must be a positive number, got -3; using 1"));
    EXPECT_TRUE(w.log().contains("Flat: BoxCollider: size must be a positive number, got 0"));
    EXPECT_TRUE(w.log().contains("Flat: BoxCollider: size must be a finite number"));
    EXPECT_TRUE(rb.position().isFinite());
    // Plain fields take any value and are checked later, with a substitute and a log line. Method
    // calls can refuse at once, so bad arguments throw BadData instead.
    EXPECT_THROW(rb.setVelocity({std::nanf(""), 0, 0}), BadData);
    EXPECT_THROW(Physics::ignoreLayerCollision(w, 3, 40), BadData);
}

}  // namespace
}  // namespace sft

namespace sft {
namespace {

// A small fast ball against a thin wall: discrete steps jump it, sweeps catch it.
TEST_F(PhysicsTest, ContinuousDetectionStopsTunnelling) {
    for (auto mode : {CollisionDetectionMode::Discrete, CollisionDetectionMode::Continuous}) {
        // A separate world per mode, so the two runs share no bodies.
        World w2;
        GameObject& wall = w2.createObject("Wall");
        wall.transform().setPosition({0, 0, 5});
        wall.addComponent<BoxCollider>().size = {4, 4, 0.05f};
        GameObject& b = w2.createObject("Bullet");
        b.addComponent<SphereCollider>().radius = 0.1f;
        auto& rb = b.addComponent<Rigidbody>();
        rb.useGravity = false;
        rb.collisionDetectionMode = mode;
        // The wall is 0.05 thick and the ball 0.2 across, so they touch only within about 0.25 m
        // of travel. Discrete steps place the ball at z 3 and then 6, never inside that stretch.
        rb.setVelocity({0, 0, 150});  // 3 m per 0.02 s step
        w2.time().setFixedDeltaTime(0.02f);
        for (int i = 0; i < 5; ++i) w2.frame(0.02f);
        // Discrete must end beyond the wall and Continuous must not, so the test also fails if the
        // setup stops tunnelling by itself.
        EXPECT_EQ(rb.position().z > 5, mode == CollisionDetectionMode::Discrete) << static_cast<int>(mode);
    }
}

}  // namespace
// A chain of bodies under a rotated root: every transform must end where its body is, whether
// the parent's pose comes from the body written just before or from the tree (scale, a parent
// that did not move, a plain transform between two bodies).
struct ChainCase {
    const char* name;
    Vec3 rootScale;
    Vec3 midScale;   // of a plain transform between the third and the fourth body
    Vec3 boneScale;  // of the second body's own transform
    bool kinematicTop;
};
class NestedBodies : public PhysicsTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(NestedBodies, TransformsEndWhereTheirBodiesAre) {
    const ChainCase& c = GetParam();
    GameObject& root = object("Root", {1, 6, -2});
    root.transform().setRotation(Quat::euler({10, 30, 0}));
    root.transform().setLocalScale(c.rootScale);
    std::vector<Rigidbody*> chain;
    // The parent for the next object. It moves down to each new bone, which makes one chain
    // instead of four siblings.
    Transform* up = &root.transform();
    for (int i = 0; i < 4; ++i) {
        if (i == 3) {
            // This link has no Rigidbody, so the last bone's parent pose cannot be read from a
            // body and has to come from the transform tree.
            GameObject& mid = object("Mid", up->position() + Vec3{0.5f, 0, 0}, up);
            mid.transform().setLocalScale(c.midScale);
            up = &mid.transform();
        }
        GameObject& g = object("Bone" + std::to_string(i), up->position() + Vec3{0.7f, 0.2f, 0.1f}, up);
        g.addComponent<SphereCollider>().radius = 0.2f;
        // Bones 2 and 3 hang below this one and inherit its scale.
        if (i == 1) g.transform().setLocalScale(c.boneScale);
        auto& rb = g.addComponent<Rigidbody>();
        // At most the top bone is kinematic. It then stays where it is while its children fall,
        // which covers a parent that does not move.
        rb.isKinematic = i == 0 && c.kinematicTop;
        chain.push_back(&rb);
        up = &g.transform();
    }
    steps(1);
    // The x spin grows with the index (0, 0.5, 1, 1.5), so parent and child turn differently and a
    // stale parent pose would show up as an error in the child.
    for (size_t i = 0; i < chain.size(); ++i)
        if (!chain[i]->isKinematic) chain[i]->setAngularVelocity({0.5f * float(i), 2, -1});
    steps(40);
    for (Rigidbody* rb : chain) {
        SCOPED_TRACE(rb->gameObject().name);
        const Vec3 d = rb->transform().position() - rb->position();
        EXPECT_LT(d.magnitude(), 1e-4f);
        // A quaternion and its negative are the same rotation, hence the absolute value. The limit
        // of 0.99999 allows about half a degree.
        EXPECT_GT(std::fabs(Quat::dot(rb->transform().rotation(), rb->rotation())), 0.99999f);
        // The transforms written back by physics must not be marked as edits by code, or the next
        // step would treat them as teleports.
        EXPECT_FALSE(rb->transform().movedByCode());
    }
    // Guards against a chain that never moved, which would pass the checks above. In 41 steps free
    // fall covers about 3.4 m.
    EXPECT_LT(chain[3]->position().y, 5);  // the lower ones did fall
}

// Each row changes one thing against the unscaled chain, so a failing name points at the link at
// fault. The uneven scales of the middle and bone rows also stretch the offsets of rotated
// children.
INSTANTIATE_TEST_SUITE_P(
    Physics, NestedBodies,
    ::testing::Values(ChainCase{"unscaled", Vec3::one(), Vec3::one(), Vec3::one(), false},
                      ChainCase{"scaled_root", {2, 2, 2}, Vec3::one(), Vec3::one(), false},
                      ChainCase{"scaled_middle", Vec3::one(), {1, 0.5f, 1}, Vec3::one(), false},
                      ChainCase{"scaled_bone", Vec3::one(), Vec3::one(), {1.5f, 1, 1}, false},
                      ChainCase{"kinematic_top", Vec3::one(), Vec3::one(), Vec3::one(), true}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace sft
