// Ray casts and layers.
#include "physics_fixture.h"

namespace sft {
namespace {

struct RayCase {
    const char* name;
    Vec3 origin, dir;
    float maxDistance;
    // One bit per layer: bit n set lets the ray hit objects on layer n.
    int32_t mask;
    QueryTriggerInteraction triggers;
    const char* expect;  // object hit, or "" for none
    float distance;
};

class Raycasts : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {
protected:
    // Five boxes in a row along z, with front faces at 0.9 (Hidden), 1.9 (Zone), 2.9 (Layer5), 4.5
    // (Near) and 9.5 (Far). They are created out of that order, so a cast that returned the first
    // box made instead of the nearest would fail.
    void SetUp() override {
        staticBox("Near", {0, 0, 5}, {1, 1, 1});
        staticBox("Far", {0, 0, 10}, {1, 1, 1});
        staticBox("Layer5", {0, 0, 3}, {1, 1, 0.2f}, false, 5);
        staticBox("Zone", {0, 0, 2}, {1, 1, 0.2f}, true);
        staticBox("Hidden", {0, 0, 1}, {1, 1, 0.2f}, false, Layers::IgnoreRaycast);
    }
};

TEST_P(Raycasts, NearestHitOnTheAskedLayers) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    bool any = Physics::raycast(w, c.origin, c.dir, hit, c.maxDistance, c.mask, c.triggers);
    ASSERT_EQ(any, std::string(c.expect) != "") << c.name;
    // After an expected miss there is no transform to read, so the checks below must not run.
    if (!any) return;
    EXPECT_EQ(hit.transform->gameObject().name, c.expect) << c.name;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.name;
    // The direction is normalized because one case passes a vector of length 2; its distance of
    // 2.9 must still be in world units, not multiples of that vector.
    EXPECT_NEAR((hit.point - (c.origin + c.dir.normalized() * c.distance)).magnitude(), 0, 1e-3f) << c.name;
    // The rays meet the box faces head on, so the surface normal points straight back along the
    // ray and the dot product is -1.
    EXPECT_NEAR(Vec3::dot(hit.normal, c.dir.normalized()), -1, 1e-3f) << c.name;
}

// All layers but 5 and IgnoreRaycast. Near, Far and Zone stay in reach, and the cases that use
// this mask also ignore triggers, which leaves only Near and Far.
constexpr int32_t kSolid = ~((1 << 5) | (1 << Layers::IgnoreRaycast));
constexpr QueryTriggerInteraction G = QueryTriggerInteraction::UseGlobal, I = QueryTriggerInteraction::Ignore;

// Each distance runs from the ray's origin to a front face: from z 7 to Far it is 9.5 - 7 = 2.5.
// The limit of 4.4 ends just before Near at 4.5. An empty mask and a zero direction must both give
// a plain miss.
INSTANTIATE_TEST_SUITE_P(
    Physics, Raycasts,
    ::testing::Values(
        RayCase{"trigger first by default",
                {0, 0, 0},
                {0, 0, 1},
                100,
                Layers::DefaultRaycastLayers,
                G,
                "Zone",
                1.9f},
        RayCase{
            "triggers ignored", {0, 0, 0}, {0, 0, 2}, 100, Layers::DefaultRaycastLayers, I, "Layer5", 2.9f},
        RayCase{"layer masked out", {0, 0, 0}, {0, 0, 1}, 100, kSolid, I, "Near", 4.5f},
        RayCase{"all layers", {0, 0, 0}, {0, 0, 1}, 100, Layers::AllLayers, I, "Hidden", 0.9f},
        RayCase{"max distance short", {0, 0, 0}, {0, 0, 1}, 4.4f, kSolid, I, "", 0},
        RayCase{"from behind the near box", {0, 0, 7}, {0, 0, 1}, 100, kSolid, I, "Far", 2.5f},
        RayCase{"empty mask", {0, 0, 0}, {0, 0, 1}, 100, 0, G, "", 0},
        RayCase{"zero direction", {0, 0, 0}, {0, 0, 0}, 100, Layers::AllLayers, G, "", 0},
        RayCase{"missing sideways", {0, 0, 0}, {1, 0, 0}, 100, Layers::AllLayers, G, "", 0}),
    [](const auto& i) {
        // GoogleTest does not accept spaces in parameter names, so they become underscores.
        std::string s = i.param.name;
        for (auto& ch : s)
            if (ch == ' ') ch = '_';
        return s;
    });

TEST_F(PhysicsTest, GlobalTriggerSettingDecidesWhenAsked) {
    staticBox("Zone", {0, 0, 2}, {1, 1, 0.2f}, true);
    staticBox("Wall", {0, 0, 5}, {1, 1, 0.2f});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(w, {}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.transform->gameObject().name, "Zone");
    // The setting belongs to the world and decides only for queries that leave the choice to it;
    // the last cast asks for Collide and finds the zone again.
    Physics::setQueriesHitTriggers(w, false);
    ASSERT_TRUE(Physics::raycast(w, {}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.transform->gameObject().name, "Wall");
    ASSERT_TRUE(
        Physics::raycast(w, {}, {0, 0, 1}, hit, 100, Layers::AllLayers, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.transform->gameObject().name, "Zone");
}

TEST_F(PhysicsTest, RaysSeeBodiesAndObjectsMovedThisFrame) {
    Rigidbody& rb = ball("Ball", {0, 0, 5});
    RaycastHit hit;
    // No frame has run yet, so the query itself has to take in the new body, and later its move
    // and its deactivation.
    ASSERT_TRUE(Physics::raycast(w, {}, {0, 0, 1}, hit));
    EXPECT_TRUE(hit.rigidbody == &rb);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    rb.transform().setPosition({0, 0, 8});
    ASSERT_TRUE(Physics::raycast(w, {}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    rb.gameObject().setActive(false);
    EXPECT_FALSE(Physics::raycast(w, {}, {0, 0, 1}, hit));
    // The same hit was filled by the casts above, so a miss has to clear it instead of leaving the
    // old ball in it.
    EXPECT_FALSE(hit.collider);
}

TEST_F(PhysicsTest, IgnoredLayerPairsPassThrough) {
    struct Case {
        int32_t ballLayer;
        bool ignore;
        bool landsOnGround;
    };
    // The third case repeats layer 8 without the ignore, which shows that the setting, not the
    // layer, lets the ball through. Each case has its own world so that the setting cannot carry
    // over.
    for (Case c : {Case{0, false, true}, Case{8, true, false}, Case{8, false, true}}) {
        World w2;
        GameObject& g = w2.createObject("Ground");
        g.addComponent<PlaneCollider>();
        GameObject& b = w2.createObject("Ball");
        b.layer = c.ballLayer;
        b.transform().setPosition({0, 1, 0});
        b.addComponent<SphereCollider>();
        auto& rb = b.addComponent<Rigidbody>();
        if (c.ignore) Physics::ignoreLayerCollision(w2, 0, c.ballLayer);
        // Asked with the layers in the opposite order from the call above: the pair has no
        // direction.
        EXPECT_EQ(Physics::getIgnoreLayerCollision(w2, c.ballLayer, 0), c.ignore);
        w2.time().setFixedDeltaTime(0.02f);
        // This is 1.2 s. A ball that lands rests at y 0.5, while one that passes through falls
        // about 7 m, so 0.4 separates them clearly.
        for (int i = 0; i < 60; ++i) w2.frame(0.02f);
        EXPECT_EQ(rb.position().y > 0.4f, c.landsOnGround) << c.ballLayer << " " << c.ignore;
    }
}

// Settings applied while objects already touch: the existing contact must go too.
TEST_F(PhysicsTest, SettingsComponentIgnoresPairsThatAlreadyTouch) {
    ground();
    Rigidbody& rb = ball("Ball", {0, 0.5f, 0}, 0.5f, 1, 8);
    steps(20);
    ASSERT_GT(rb.position().y, 0.4f);
    GameObject& g = object("Physics", {});
    auto& s = g.addComponent<PhysicsSettings>();
    // The second pair is out of range and must be logged by its index, 1, without stopping the
    // first from taking effect.
    s.ignoreLayerCollisions = {{0, 8}, {40, 1}};
    s.apply();
    steps(20);
    // Twenty steps are 0.4 s of free fall, about 0.8 m, enough to take the centre from 0.5 to
    // below the plane.
    EXPECT_LT(rb.position().y, 0);
    EXPECT_TRUE(
        w.log().contains("Physics: PhysicsSettings.ignoreLayerCollisions/1: layers must be within 0..31"));
}

TEST_F(PhysicsTest, SettingsFromSceneData) {
    World w2;
    auto objs = w2.loadScene("scenes/bench_ragdoll.json");
    EXPECT_EQ(objs.size(), 53u);
    EXPECT_EQ(Physics::gravity(w2), (Vec3{0, -9.81f, 0}));
    RaycastHit hit;
    // No frame has run since loading, so these casts see the scene in the pose it was loaded with.
    ASSERT_TRUE(Physics::raycast(w2, {1.020f, 5, 30.746f}, {0, -1, 0}, hit));  // the first static box
    EXPECT_NEAR(hit.point.y, 1.25f, 1e-3f);
    ASSERT_TRUE(Physics::raycast(w2, {0, 5, 0}, {0, -1, 0}, hit));  // the ragdoll's head
    EXPECT_EQ(hit.transform->gameObject().name, "head");
    EXPECT_NEAR(hit.point.y, 1.7f + 0.03f + 0.1f, 1e-3f);
}

}  // namespace
}  // namespace sft
