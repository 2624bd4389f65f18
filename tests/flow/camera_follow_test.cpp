/*
 * Checks where the camera rig, the camera and the distance holder stand after a known number of
 * frames, using exact poses or a closed formula for the smoothing. Each test begins with a rig
 * whose start pose has been captured and whose smoothing is zero, then sets targets and speed
 * through the controller and runs frames. The share of the way covered per update is the smoothing
 * value times the elapsed time, so 6 at 60 fps covers a tenth and 120 arrives at once. The later
 * tests cover which phase moves the rig and how a call replaces its targets.
 */
#include <cmath>

#include "flow/flow_fixture.h"

namespace sf {

// Moves its object one unit along x in every per-frame callback.
class FlowTestMover final : public Component {
public:
    static void describe(TypeInfo<FlowTestMover>&) {}
    // The move happens in Update, so a follower that runs earlier in the frame sees the old
    // position and one that runs later sees the new one.
    void Update() override { transform().setPosition(transform().position() + Vec3{1, 0, 0}); }
};
SF_COMPONENT(FlowTestMover);

namespace flowtest {
namespace {

// The rig as the scene leaves it: CameraRig at (0, 3, -8) turned 15 degrees down, the camera at
// local (0, 0.5, -1), the zoom pose at local (0, -0.5, 2).
struct CameraFollow : FlowTest {
    Transform& rig() { return obj("CameraRig").transform(); }
    Transform& cam() { return obj("Main Camera").transform(); }
    Transform& dist() { return obj("DistanceHolder").transform(); }
    // Each call creates another object, even for a name already used, so callers keep the returned
    // reference rather than look it up by name.
    Transform& make(const char* name, Vec3 at) {
        Transform& t = w->createObject(name).transform();
        t.setPosition(at);
        return t;
    }
    CamControl& cc() { return gm().camControl; }
    void SetUp() override {
        FlowTest::SetUp();
        frames(1);  // start-up captures the rig's pose
        // Smoothing goes to zero only after the capture, so that the rig holds still until a test
        // picks its own speed.
        cc().CameraSmooth = 0;
        frames(1);
    }
    Quat startRotation() { return Quat::euler(15, 0, 0); }
};

// With a smoothing of 0 the share per frame is 0, so the follow target, the zoom and the distance
// all have no effect over 30 frames. Turning to a look-at target does not use that share: one
// frame is enough.
TEST_F(CameraFollow, SmoothZeroStandsStillButLookAtStillTurns) {
    cc().CameraTarget = &make("Target", {5, 5, 5});
    gm().FollowingTarget = true;
    cc().TargetZoom = true;
    gm().SetCameraDistance(-2);
    frames(30);
    EXPECT_EQ(rig().position(), (Vec3{0, 3, -8}));
    EXPECT_EQ(rig().rotation(), startRotation());
    EXPECT_EQ(cam().localPosition(), (Vec3{0, 0.5f, -1}));
    EXPECT_EQ(dist().localPosition(), Vec3{});

    // The look target is at the rig's own height and straight ahead, so facing it removes the 15
    // degree pitch and leaves forward at exactly (0, 0, 1).
    cc().LookAtTarget = &make("Look", {0, 3, 20});
    frames(1);
    EXPECT_EQ(rig().position(), (Vec3{0, 3, -8}));
    EXPECT_EQ(rig().forward(), (Vec3{0, 0, 1}));
}

TEST_F(CameraFollow, NoTargetStillTurnsZoomsAndPullsTheDistanceHolder) {
    cc().CameraSmooth = 6;
    gm().FollowingTarget = true;  // toward FollowRotation (25, 0, 0)
    cc().TargetZoom = true;
    gm().SetCameraDistance(-2);
    dist().setLocalPosition({1, 1, 0});
    // This is 6 / 60 = 0.1 per frame, so 0.9 to the power k of the starting gap is left after k
    // frames. After one frame the camera's y is -0.5 + 1 * 0.9 = 0.4 and the holder's z is -2 *
    // 0.1 = -0.2.
    const float s = 6 * kFrame;
    const Vec3 from{0, 0.5f, -1}, zoom{0, -0.5f, 2};
    const Quat goal = Quat::euler(25, 0, 0);
    float lastAngle = Quat::angle(rig().rotation(), goal);
    for (int k = 1; k <= 40; ++k) {
        frames(1);
        const float keep = std::pow(1 - s, float(k));
        EXPECT_EQ(rig().position(), (Vec3{0, 3, -8}));
        const Vec3 c = cam().localPosition(), d = dist().localPosition();
        EXPECT_NEAR(c.y, zoom.y + (from.y - zoom.y) * keep, 1e-4) << k;
        EXPECT_NEAR(c.z, zoom.z + (from.z - zoom.z) * keep, 1e-4) << k;
        EXPECT_NEAR(d.x, keep, 1e-4) << k;
        EXPECT_NEAR(d.y, keep, 1e-4) << k;
        EXPECT_NEAR(d.z, -2 * (1 - keep), 1e-4) << k;
        const float angle = Quat::angle(rig().rotation(), goal);
        // The turn is not held to the formula: it must come closer every frame without arriving
        // within the first 40. The 300 frames after the loop let it reach the goal.
        EXPECT_LT(angle, lastAngle) << k;
        EXPECT_GT(angle, 0.01f) << k;
        lastAngle = angle;
    }
    frames(300);
    EXPECT_EQ(rig().rotation(), goal);
}

TEST_F(CameraFollow, Smooth120At60FpsLandsExactlyWithAxisFactorsAndOffset) {
    Transform& target = make("Target", {2, 7, 4});
    // 120 / 60 is 2, more than the whole way, yet the rig must land on the goal and not beyond it.
    // For k = 0 the goal is (2, 7, 4) times (1, 0, 1) plus (0, 1.5, -3), which is (2, 1.5, 1).
    cc().CameraSmooth = 120;
    cc().CameraTarget = &target;
    cc().AxesFolloweSpeed = {1, 0, 1};
    cc().CameraOffset = {0, 1.5f, -3};
    cc().TargetZoom = true;
    gm().SetCameraDistance(-2);
    for (int k = 0; k < 5; ++k) {
        target.setPosition({2.0f + float(k), 7.0f + float(k), 4.0f});
        frames(1);
        EXPECT_EQ(rig().position(), (Vec3{2.0f + float(k), 1.5f, 1})) << k;  // the height is the offset alone
        EXPECT_EQ(rig().rotation(), startRotation());
        EXPECT_EQ(cam().localPosition(), (Vec3{0, -0.5f, 2}));
        EXPECT_EQ(dist().localPosition(), (Vec3{0, 0, -2}));
    }
}

TEST_F(CameraFollow, LookAtOnlyBeyondOneUnit) {
    cc().CameraSmooth = 120;
    struct Case {
        float distance;
        bool turns;
    };
    for (const Case c : {Case{1.0f, false}, Case{1.001f, true}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.distance);
        // The 40 degree yaw matches neither outcome, so a rig that did nothing would fail. Within
        // one unit the rig returns to its start rotation, and beyond it the rig faces the target
        // along x.
        rig().setRotation(Quat::euler(0, 40, 0));
        cc().LookAtTarget = &make("Look", rig().position() + Vec3{c.distance, 0, 0});
        frames(1);
        if (c.turns)
            EXPECT_EQ(rig().forward(), (Vec3{1, 0, 0}));
        else
            EXPECT_EQ(rig().rotation(), startRotation());
    }
}

TEST_F(CameraFollow, SwitchedToPhysicsStepsUsesTheStepAsItsTime) {
    cc().CameraSmooth = 1;
    cc().CameraTarget = &make("Target", {10, 3, -8});
    float left = 10;
    for (int k = 0; k < 10; ++k) {
        frames(1);
        // The rig starts at x = 0 with 10 units to go, and each frame leaves 59/60 of the gap, or
        // about 8.45 after ten frames.
        left *= 1 - kFrame;
        EXPECT_NEAR(10 - rig().position().x, left, 1e-4);
    }
    gm().SetCameraFollowType(FollowType::RigidBody);
    const float h = w->time().fixedDeltaTime();
    int stillFrames = 0;
    for (int k = 0; k < 60; ++k) {
        const float before = rig().position().x;
        frames(1);
        const int steps = w->time().physicsStepsThisFrame();
        // From here the gap shrinks by the fixed step once per physics step, however long the
        // frame was. A frame without a step raises the factor to the power 0, which leaves the gap
        // unchanged.
        left *= std::pow(1 - h, float(steps));
        EXPECT_NEAR(10 - rig().position().x, left, 1e-4) << k;
        if (steps == 0) {
            ++stillFrames;
            EXPECT_EQ(rig().position().x, before);
        }
    }
    EXPECT_GT(stillFrames, 0);  // 60 fps over 0.02 s steps leaves some frames without a step
}

TEST_F(CameraFollow, FollowTypeChoosesThePhase) {
    struct Case {
        int32_t type;
        float lag;
        bool moves;
    };
    // Transfrom runs before the mover's per-frame callback, LateFrame after it, 3 never.
    for (const Case c : {Case{0, 1, true}, Case{2, 0, true}, Case{3, 0, false}}) {
        SCOPED_TRACE(c.type);
        // A new world for each case drops the previous target and mover. It does not go through
        // SetUp, so the start-up frame that captures the pose has to be run again.
        open();
        frames(1);
        Transform& target = make("Target", {0, 3, -8});
        target.gameObject().addComponent<FlowTestMover>();
        cc().CameraSmooth = 120;
        cc().CameraTarget = &target;
        cc().CameraFollowType = static_cast<FollowType>(c.type);
        frames(5);
        // With the target at x = 5, the rig must be at 4 for type 0, at 5 for type 2 and still at
        // 0 for type 3.
        EXPECT_EQ(rig().position().x, c.moves ? target.position().x - c.lag : 0.0f);
    }
}

TEST_F(CameraFollow, SetCameraWithThenWithoutALookAtTarget) {
    Transform& target = make("Target", {4, 3, -8});
    Transform& look = make("Look", {4, 3, 10});
    gm().SetCamera(&target, &look, 120);
    EXPECT_EQ(cc().CameraSmooth, 120.0f);
    frames(1);
    EXPECT_EQ(rig().position(), (Vec3{4, 3, -8}));
    EXPECT_EQ(rig().forward(), (Vec3{0, 0, 1}));

    // Leaving out the speed keeps the 120 set before, so the rig is back at its start rotation
    // after one frame.
    gm().SetCamera(&target, nullptr);
    EXPECT_FALSE(cc().LookAtTarget);
    EXPECT_EQ(cc().CameraSmooth, 120.0f);
    frames(1);
    EXPECT_EQ(rig().rotation(), startRotation());

    // A null target and a speed of 0 would each hold the rig in place, so moving the old target
    // must not pull it along.
    gm().SetCamera(nullptr, nullptr, 0);
    target.setPosition({9, 9, 9});
    frames(1);
    EXPECT_EQ(rig().position(), (Vec3{4, 3, -8}));
}

}  // namespace
}  // namespace flowtest
}  // namespace sf
