// Hinge and fixed joints; the character joint is covered by the ragdoll tests.
#include "physics_fixture.h"

namespace sft {
namespace {

struct HingeCase {
    const char* name;
    bool limits, motor, gravity;
    float minAngle, maxAngle;  // widest swing seen, degrees; a soft limit overshoots a little
};

class Hinges : public PhysicsTest, public ::testing::WithParamInterface<HingeCase> {};

// A ball on a 1 m arm hinged to the world about z at (0, 5, 0).
TEST_P(Hinges, SwingAboutTheAxisOnly) {
    const HingeCase& c = GetParam();
    // The arm runs from the ball at (1, 5, 0) back by the anchor (-1, 0, 0), which puts the pivot
    // at (0, 5, 0). The loop below measures the 1 m distance from that point.
    Rigidbody& rb = ball("Bob", {1, 5, 0}, 0.2f);
    rb.useGravity = c.gravity;
    auto& h = rb.gameObject().addComponent<HingeJoint>();
    h.anchor = {-1, 0, 0};
    h.axis = {0, 0, 1};
    h.useLimits = c.limits;
    // Without limits gravity swings the level arm through far more than 30 degrees, so a widest
    // swing between 25 and 36 shows the stop being both reached and held.
    h.limits = {-30, 30};
    h.useMotor = c.motor;
    h.motor = {90, 100};
    float widest = 0;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        Vec3 p = rb.position();
        ASSERT_NEAR(p.z, 0, 1e-3f) << c.name;
        ASSERT_NEAR(Vec3::distance(p, {0, 5, 0}), 1, 0.02f) << c.name;
        // The sign is dropped because only the size of the swing matters, whichever way the bob
        // goes.
        widest = std::max(widest, std::fabs(h.angle()));
    }
    EXPECT_GE(widest, c.minAngle) << c.name;
    EXPECT_LE(widest, c.maxAngle) << c.name;
    if (c.motor) {
        // At 90 degrees a second, 100 steps of 0.02 s turn the arm by up to 180 degrees, the upper
        // bound of the motor case.
        EXPECT_NEAR(std::fabs(rb.angularVelocity().z), 90 * mathf::Deg2Rad, 0.05f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, Hinges,
                         ::testing::Values(HingeCase{"free", false, false, true, 80, 180},
                                           HingeCase{"limited", true, false, true, 25, 36},
                                           HingeCase{"motor", false, true, false, 80, 180}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, FixedJointHoldsTheRelativePose) {
    ground();
    Rigidbody& a = ball("A", {0, 3, 0});
    Rigidbody& b = ball("B", {1.5f, 3, 0});
    auto& j = b.gameObject().addComponent<FixedJoint>();
    j.connectedBody = &a;
    // Only A is pushed and spun. B keeps its 1.5 m distance and its relative rotation only if the
    // joint passes both motions on.
    a.addForce({0, 0, 3}, ForceMode::Impulse);
    a.addTorque({0, 2, 0}, ForceMode::Impulse);
    for (int i = 0; i < 150; ++i) {
        steps(1);
        ASSERT_NEAR(Vec3::distance(a.position(), b.position()), 1.5f, 0.02f);
    }
    EXPECT_LT(Quat::angle(a.rotation(), b.rotation()), 2.0f);
    b.gameObject().setActive(false);  // the joint goes with it; A moves freely
    a.addForce({10, 0, 0}, ForceMode::Impulse);
    steps(10);
    EXPECT_GT(a.velocity().x, 5);
}

TEST_F(PhysicsTest, JointWithoutItsOwnBodyIsReported) {
    GameObject& g = object("Loose", {0, 0, 0});
    g.addComponent<CharacterJoint>();
    steps(3);
    // Three steps and exactly one line: the fault is reported once, not again on each step.
    EXPECT_EQ(w.log().count("Loose: CharacterJoint: needs a Rigidbody on its own object"), 1u);
}

}  // namespace
}  // namespace sft
