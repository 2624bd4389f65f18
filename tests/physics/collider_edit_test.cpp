// Collider fields edited by code after the collider is built take effect before the next query or
// step, whichever field it is; an edit back to the old value is seen too.
#include <functional>
#include <limits>

#include "physics_fixture.h"

namespace sft {
namespace {

struct EditCase {
    const char* name;
    std::function<Collider&(GameObject&)> make;
    std::function<void(Collider&)> edit;
    float topBefore, topAfter;  // y where a ray down the y axis hits, or -1 for no hit
};

float top(World& w) {
    RaycastHit hit;
    if (!Physics::raycast(w, {0, 10, 0}, {0, -1, 0}, hit, 1e5f, Layers::DefaultRaycastLayers,
                          QueryTriggerInteraction::Ignore))
        return -1;
    return hit.point.y;
}

TEST_F(PhysicsTest, FieldEditsReachTheShape) {
    const EditCase cases[] = {
        {"box size", [](GameObject& g) -> Collider& { return g.addComponent<BoxCollider>(); },
         [](Collider& c) {
             static_cast<BoxCollider&>(c).size = {1, 3, 1};
         },
         0.5f, 1.5f},
        {"box center", [](GameObject& g) -> Collider& { return g.addComponent<BoxCollider>(); },
         [](Collider& c) {
             static_cast<BoxCollider&>(c).center = {0, 2, 0};
         },
         0.5f, 2.5f},
        {"sphere radius", [](GameObject& g) -> Collider& { return g.addComponent<SphereCollider>(); },
         [](Collider& c) { static_cast<SphereCollider&>(c).radius = 2; }, 0.5f, 2.0f},
        {"capsule height", [](GameObject& g) -> Collider& { return g.addComponent<CapsuleCollider>(); },
         [](Collider& c) { static_cast<CapsuleCollider&>(c).height = 6; }, 1.0f, 3.0f},
        {"capsule direction", [](GameObject& g) -> Collider& { return g.addComponent<CapsuleCollider>(); },
         [](Collider& c) { static_cast<CapsuleCollider&>(c).direction = 0; }, 1.0f, 0.5f},
        {"trigger", [](GameObject& g) -> Collider& { return g.addComponent<BoxCollider>(); },
         [](Collider& c) { c.isTrigger = true; }, 0.5f, -1},
    };
    for (const EditCase& k : cases) {
        World w2;
        w2.log().capture(true);
        w2.time().setFixedDeltaTime(0.02f);
        GameObject& g = w2.createObject("Thing");
        Collider& c = k.make(g);
        for (int i = 0; i < 3; ++i) w2.frame(0.02f);
        EXPECT_NEAR(top(w2), k.topBefore, 1e-3f) << k.name;
        k.edit(c);
        EXPECT_NEAR(top(w2), k.topAfter, 1e-3f) << k.name << ", seen by the next query";
        w2.frame(0.02f);
        EXPECT_NEAR(top(w2), k.topAfter, 1e-3f) << k.name << ", and after a step";
        EXPECT_TRUE(w2.log().lines().empty()) << k.name;
    }
}

// A bad value is reported once (however many steps it lasts), replaced meanwhile, and a good value
// later applies again.
TEST_F(PhysicsTest, BadEditLogsOnceAndALaterFixApplies) {
    GameObject& g = object("Thing", {0, 0, 0});
    auto& s = g.addComponent<SphereCollider>();
    steps(2);
    s.radius = std::numeric_limits<float>::quiet_NaN();
    steps(1);
    const size_t reported = w.log().lines().size();
    EXPECT_GE(reported, 1u);
    EXPECT_TRUE(w.log().contains("radius must be a finite number"));
    steps(5);
    EXPECT_EQ(w.log().lines().size(), reported);
    EXPECT_LT(top(w), 0.01f);  // a tiny sphere meanwhile
    s.radius = 1;
    steps(1);
    EXPECT_NEAR(top(w), 1, 1e-3f);
    EXPECT_EQ(w.log().lines().size(), reported);
}

}  // namespace
}  // namespace sft
