// A trigger collider carried by a body (a kinematic walker with a trigger zone).
#include "physics_fixture.h"

namespace sft {
namespace {

TEST_F(PhysicsTest, KinematicBodyWithTriggerMeetsStaticCollider) {
    staticBox("Post", {0, 0, 3}, {1, 1, 1});
    GameObject& walker = object("Walker", {0, 0, 0});
    auto& zone = walker.addComponent<BoxCollider>();
    zone.isTrigger = true;
    auto& rb = walker.addComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;
    auto& log = walker.addComponent<ContactRecorder>();
    for (int i = 0; i < 60; ++i) {
        walker.transform().translate({0, 0, 0.1f});
        steps(1);
    }
    EXPECT_EQ(log.count("Trigger:Enter:Post"), 1);
    EXPECT_EQ(log.count("Trigger:Exit:Post"), 1);
}

}  // namespace
}  // namespace sft
