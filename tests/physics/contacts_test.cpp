// Contacts: enter / stay / exit sequences for triggers and collisions, compound colliders,
// deactivation in the middle of a contact.
#include "physics_fixture.h"

namespace sft {
namespace {

// Compresses a log into its runs: "Collision:Stay:Ground" x N becomes one entry.
std::vector<std::string> runs(const std::vector<std::string>& ev) {
    std::vector<std::string> out;
    for (auto& e : ev)
        if (out.empty() || out.back() != e) out.push_back(e);
    return out;
}
using Seq = std::vector<std::string>;

TEST_F(PhysicsTest, CollisionEnterStayExitOnBothObjects) {
    GameObject& g = ground();
    auto& groundLog = g.addComponent<ContactRecorder>();
    Rigidbody& rb = ball("Ball", {0, 2, 0});
    auto& ballLog = rb.gameObject().addComponent<ContactRecorder>();
    steps(60);
    EXPECT_EQ(runs(ballLog.events), (Seq{"Collision:Enter:Ground", "Collision:Stay:Ground"}));
    EXPECT_EQ(runs(groundLog.events), (Seq{"Collision:Enter:Ball", "Collision:Stay:Ball"}));
    EXPECT_NEAR(ballLog.lastNormal.y, 1, 1e-3f);  // from the ground towards the ball
    EXPECT_NEAR(groundLog.lastNormal.y, -1, 1e-3f);
    EXPECT_TRUE(groundLog.lastRigidbody == &rb);
    EXPECT_FALSE(ballLog.lastRigidbody);  // the ground is static
    rb.transform().setPosition({0, 5, 0});
    steps(1);
    EXPECT_EQ(ballLog.last(), "Collision:Exit:Ground");
    EXPECT_EQ(groundLog.last(), "Collision:Exit:Ball");
    EXPECT_EQ(ballLog.count("Collision:Enter:Ground"), 1);
}

TEST_F(PhysicsTest, TriggerSequenceWhenABallFallsThrough) {
    GameObject& zone = staticBox("Zone", {0, 5, 0}, {4, 1, 4}, true);
    auto& zoneLog = zone.addComponent<ContactRecorder>();
    Rigidbody& rb = ball("Ball", {0, 8, 0}, 0.25f);
    auto& ballLog = rb.gameObject().addComponent<ContactRecorder>();
    steps(100);
    EXPECT_EQ(runs(zoneLog.events), (Seq{"Trigger:Enter:Ball", "Trigger:Stay:Ball", "Trigger:Exit:Ball"}));
    EXPECT_EQ(runs(ballLog.events), (Seq{"Trigger:Enter:Zone", "Trigger:Stay:Zone", "Trigger:Exit:Zone"}));
    EXPECT_LT(rb.position().y, 3);  // a trigger does not stop it
}

TEST_F(PhysicsTest, StaticTriggersDoNotMeetStaticColliders) {
    auto& log = staticBox("Zone", {0, 0, 0}, {4, 4, 4}, true).addComponent<ContactRecorder>();
    staticBox("Wall", {0, 0, 0}, {1, 1, 1});
    steps(5);
    EXPECT_TRUE(log.events.empty());
}

// Deactivating ends the contact: the one left behind hears Exit, the deactivated one hears
// nothing, and reactivation starts a fresh contact instead of replaying an old exit.
TEST_F(PhysicsTest, DeactivationMidContact) {
    struct Case {
        bool trigger;
        bool reactivateSameFrame;
    };
    for (Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        World w2;
        World* saved = nullptr;
        (void)saved;
        GameObject& zone = w2.createObject("Zone");
        auto& box = zone.addComponent<BoxCollider>();
        box.size = {4, 1, 4};
        box.isTrigger = c.trigger;
        auto& zoneLog = zone.addComponent<ContactRecorder>();
        GameObject& b = w2.createObject("Ball");
        b.transform().setPosition({0, c.trigger ? 0.0f : 0.9f, 0});
        b.addComponent<SphereCollider>().radius = 0.5f;
        auto& rb = b.addComponent<Rigidbody>();
        rb.useGravity = false;
        auto& ballLog = b.addComponent<ContactRecorder>();
        w2.time().setFixedDeltaTime(0.02f);
        const std::string kind = c.trigger ? "Trigger:" : "Collision:";
        for (int i = 0; i < 5; ++i) w2.frame(0.02f);
        ASSERT_EQ(ballLog.count(kind + "Enter:Zone"), 1) << c.trigger;
        b.setActive(false);
        if (c.reactivateSameFrame) b.setActive(true);
        ballLog.events.clear();
        zoneLog.events.clear();
        for (int i = 0; i < 3; ++i) w2.frame(0.02f);
        EXPECT_EQ(ballLog.count(kind + "Exit:Zone"), 0);
        EXPECT_EQ(zoneLog.count(kind + "Exit:Ball"), 1);
        if (c.reactivateSameFrame) {
            EXPECT_EQ(ballLog.count(kind + "Enter:Zone"), 1);
            EXPECT_EQ(zoneLog.count(kind + "Enter:Ball"), 1);
        } else {
            EXPECT_TRUE(ballLog.events.empty());
            b.setActive(true);
            w2.frame(0.02f);
            EXPECT_EQ(runs(ballLog.events), (Seq{kind + "Enter:Zone"}));
        }
    }
}

TEST_F(PhysicsTest, DestroyedPartnerEndsTheContactSilently) {
    GameObject& g = ground();
    auto& groundLog = g.addComponent<ContactRecorder>();
    Rigidbody& rb = ball("Ball", {0, 0.5f, 0});
    steps(5);
    ASSERT_EQ(groundLog.count("Collision:Enter:Ball"), 1);
    w.destroy(rb.gameObject());
    steps(1);  // still there during this frame's step
    groundLog.events.clear();
    steps(3);
    EXPECT_TRUE(groundLog.events.empty());
}

// A collider on a child without its own body is part of the parent's body.
TEST_F(PhysicsTest, ChildCollidersFormOneCompoundBody) {
    ground();
    GameObject& root = object("Cart", {0, 3, 0});
    auto& rb = root.addComponent<Rigidbody>();
    rb.mass = 2;
    auto& rootLog = root.addComponent<ContactRecorder>();
    GameObject& wheel = object("Wheel", {1, 2.5f, 0}, &root.transform());
    wheel.addComponent<SphereCollider>().radius = 0.5f;
    auto& wheelLog = wheel.addComponent<ContactRecorder>();
    GameObject& other = object("Other", {-1, 2.5f, 0}, &root.transform());
    auto& sc = other.addComponent<SphereCollider>();
    sc.radius = 0.5f;
    sc.center = {0, 0, 0};
    EXPECT_EQ(wheel.getComponent<SphereCollider>()->attachedRigidbody(), &rb);
    steps(100);
    // Both spheres hold the cart: its origin rests one radius up.
    EXPECT_NEAR(wheel.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb.position().y, 1.0f, 0.02f);
    EXPECT_NEAR(wheel.transform().localPosition().x, 1, 1e-4f);
    EXPECT_EQ(wheelLog.count("Collision:Enter:Ground"), 1);  // the child hears its own contact
    EXPECT_EQ(rootLog.count("Collision:Enter:Ground"), 2);   // and the body hears both
    // Moving a child collider by code reshapes the body.
    RaycastHit hit;
    other.transform().setLocalPosition({-3, -0.5f, 0});
    ASSERT_TRUE(Physics::raycast(w, {-3, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.transform->gameObject().name, "Other");
    EXPECT_TRUE(hit.collider == other.getComponent<SphereCollider>());
    EXPECT_TRUE(hit.rigidbody == &rb);
}

TEST_F(PhysicsTest, ScaleAppliesToShapes) {
    GameObject& g = staticBox("Big", {0, 0, 0}, {1, 1, 1});
    g.transform().setLocalScale({4, 2, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(w, {0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 1, 1e-3f);
    ASSERT_TRUE(Physics::raycast(w, {10, 0, 0}, {-1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, 2, 1e-3f);
    g.transform().setLocalScale({1, 1, 1});
    ASSERT_TRUE(Physics::raycast(w, {10, 0, 0}, {-1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, 0.5f, 1e-3f);
}

// A callback that throws costs one log line; the other components still hear the contact.
TEST_F(PhysicsTest, ThrowingContactCallbackIsContained) {
    struct Thrower : Component {
        void OnCollisionEnter(const Collision& c) override { (void)c.getContact(99); }
    };
    ground();
    Rigidbody& rb = ball("Ball", {0, 0.6f, 0});
    rb.gameObject().addComponent<Thrower>();
    auto& log = rb.gameObject().addComponent<ContactRecorder>();
    steps(20);
    EXPECT_EQ(log.count("Collision:Enter:Ground"), 1);
    EXPECT_TRUE(w.log().contains("OnCollisionEnter: contact 99 out of range"));
}

}  // namespace
}  // namespace sft
