// Drift mover and billboard: drift point, drift and follow phases, tag lookup, local space, facing.
#include "behaviours/MoveTo.h"
#include "behaviours/lookAtCamera.h"
#include "behaviours_fixture.h"

namespace sf::bhv {
namespace {

// The mover's blend factor is Speed times this frame time: Speed 30 covers half the remaining way
// per frame and Speed 60 all of it.
constexpr float k60 = 1.0f / 60.0f;

void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class MoveToTest : public BehaviourTest {
protected:
    GameObject* target = nullptr;
    // The object is returned switched off, so that a test can set Delay, Speed, Tag or To before
    // the first activation. The test must activate it itself, through out.
    MoveTo& mover(Vec3 at, GameObject** out = nullptr) {
        GameObject& g = dormant("Coin", at);
        auto& m = g.addComponent<MoveTo>();
        if (out) *out = &g;
        return m;
    }
    Transform& goal(Vec3 at, const std::string& tag = "Untagged") {
        GameObject& g = w.createObject("Goal");
        g.transform().setPosition(at);
        g.tag = tag;
        return g.transform();
    }
};

TEST_F(MoveToTest, DefaultsDriftForFiveFramesThenFollow) {
    GameObject* g = nullptr;
    MoveTo& m = mover({1, 2, 3}, &g);
    Transform& to = goal({10, 0, 0});
    m.To = &to;
    g->setActive(true);
    // Frame 1 chooses the drift point (own x and y, third component 0) and does not move.
    w.frame(k60);
    expectNear(g->transform().position(), {1, 2, 3});
    // Frames 2..6 ease 5 % of the way toward (1, 2, 0) each.
    float z = 3;
    for (int f = 2; f <= 6; ++f) {
        w.frame(k60);
        // Leaves 3 * 0.95 = 2.85 after frame 2 and about 2.32 after frame 6.
        z *= 0.95f;
        expectNear(g->transform().position(), {1, 2, z});
    }
    // From frame 7 on: 5 % toward the target each frame, for as long as it stays active.
    Vec3 p = g->transform().position();
    // These 194 frames shrink the distance by 0.95^194, about 0.00005. The 9 units left in x
    // become about 0.0004, which is inside the 1e-3 tolerance below but not the default 1e-4.
    for (int f = 7; f <= 200; ++f) {
        w.frame(k60);
        p = p + (Vec3{10, 0, 0} - p) * 0.05f;
    }
    expectNear(g->transform().position(), p, 1e-3f);
    expectNear(g->transform().position(), {10, 0, 0}, 1e-3f);
}

// With the fixed offset of 2, a coin at (4, -1) must land at x = 2 or 6 and y = -3 or 1, depending
// on the signs drawn.
TEST_F(MoveToTest, DriftPointDrawsOffsetsAndSignsInOrder) {
    struct Case {
        const char* what;
        float minD, maxD;
    } cases[] = {{"fixed offset", 2, 2}, {"offset range", 0.5f, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* g = nullptr;
        MoveTo& m = mover({4, -1, 7}, &g);
        m.MinStartDistance = c.minD;
        m.StartDistance = c.maxD;
        m.Delay = 10;
        m.Speed = 60;  // Speed x frame time of 1: lands on the drift point in one frame
        // A copy, so drawing from it leaves the world's generator alone. It must be taken before
        // activation, and the four draws must keep this order: x offset, x sign, y offset, y sign.
        Random r = w.random();
        const float ox = r.range(c.minD, c.maxD);
        const float sx = r.range(0, 2) == 1 ? -1.0f : 1.0f;
        const float oy = r.range(c.minD, c.maxD);
        const float sy = r.range(0, 2) == 1 ? -1.0f : 1.0f;
        g->setActive(true);
        // The first frame only chooses the point and the second lands on it. The long Delay keeps
        // the follow phase from starting.
        frames(2, k60);
        const Vec3 p = g->transform().position();
        expectNear(p, {4 + ox * sx, -1 + oy * sy, 0});
        EXPECT_GE(std::fabs(p.x - 4), c.minD - 1e-5f);
        EXPECT_LE(std::fabs(p.x - 4), c.maxD + 1e-5f);
        w.destroy(*g);
        // A zero-length frame lets the world process the destruction without advancing time.
        w.frame(0);
    }
}

TEST_F(MoveToTest, ZeroDelayFollowsAtOnceWithoutRandomDraws) {
    GameObject* g = nullptr;
    MoveTo& m = mover({0, 0, 0}, &g);
    m.Delay = 0;
    // 100 / 60 is about 1.67. The coin must still stop on the target, so a factor above 1 may not
    // overshoot.
    m.Speed = 100;  // more than one frame's worth: lands on the target
    m.To = &goal({3, 4, 5});
    Random before = w.random();
    g->setActive(true);
    w.frame(k60);
    expectNear(g->transform().position(), {3, 4, 5});
    // A single draw by the mover would shift the world's sequence against the copy taken before
    // activation.
    EXPECT_EQ(w.random().next(), before.next());
}

TEST_F(MoveToTest, ReactivationChoosesANewDriftPointFromTheNewPosition) {
    GameObject* g = nullptr;
    MoveTo& m = mover({1, 1, 1}, &g);
    m.Speed = 60;
    m.Delay = 10;
    g->setActive(true);
    frames(3, k60);
    expectNear(g->transform().position(), {1, 1, 0});
    g->setActive(false);
    // Moved while switched off, so the next drift point has to come from (5, 6). A point kept from
    // the first activation would pull the coin back to (1, 1, 0).
    g->transform().setPosition({5, 6, 7});
    g->setActive(true);
    w.frame(k60);  // choosing again: no move
    expectNear(g->transform().position(), {5, 6, 7});
    w.frame(k60);
    expectNear(g->transform().position(), {5, 6, 0});
}

TEST_F(MoveToTest, TagLookupRetriesUntilATaggedObjectIsActive) {
    struct Case {
        const char* what;
        std::string tag;
        bool follows;
    } cases[] = {{"tag found once it exists", "Goal", true},
                 {"one-character tag is never looked up", "G", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* g = nullptr;
        MoveTo& m = mover({0, 0, 0}, &g);
        m.Tag = c.tag;
        m.Delay = 0;
        m.Speed = 60;
        g->setActive(true);
        // Without a target the coin has to stay where it is.
        frames(3, k60);
        EXPECT_FALSE(m.To);
        expectNear(g->transform().position(), {0, 0, 0});
        Transform& to = goal({2, 0, 0}, c.tag);
        // Switched off before a frame runs, so the mover has had no chance to find it while
        // active.
        to.gameObject().setActive(false);
        w.frame(k60);
        EXPECT_FALSE(m.To);  // inactive objects are not found
        to.gameObject().setActive(true);
        w.frame(k60);
        EXPECT_EQ(m.To.get() == &to, c.follows);
        // The lookup and the first move share a frame: with Speed 60 the coin is on the goal at
        // once.
        expectNear(g->transform().position(), c.follows ? Vec3{2, 0, 0} : Vec3{0, 0, 0});
        w.destroy(*g);
        w.destroy(to.gameObject());
        w.frame(0);
    }
}

// The parents are offset on different axes, so blending world positions would give clearly
// different numbers.
TEST_F(MoveToTest, UseLocalBlendsLocalPositionsEachInItsOwnParent) {
    GameObject& parentA = w.createObject("A");
    parentA.transform().setPosition({100, 0, 0});
    GameObject& parentB = w.createObject("B");
    parentB.transform().setPosition({0, 50, 0});
    GameObject& g = w.createObject("Coin", &parentA.transform());
    // Built by hand because dormant() takes no parent.
    g.setActive(false);
    g.transform().setLocalPosition({1, 2, 3});
    auto& m = g.addComponent<MoveTo>();
    m.UseLocal = true;
    // The extra half frame keeps the switch to following away from a frame boundary, where
    // rounding could decide it.
    m.Delay = 1.5f / 60.0f;  // two drift frames
    m.Speed = 30;            // half the way per frame
    GameObject& to = w.createObject("Goal", &parentB.transform());
    to.transform().setLocalPosition({4, 0, 0});
    m.To = &to.transform();
    g.setActive(true);
    w.frame(k60);  // chooses the local drift point (1, 2, 0)
    w.frame(k60);
    expectNear(g.transform().localPosition(), {1, 2, 1.5f});
    w.frame(k60);  // follows To's local position, not its world position
    // Halfway from (1, 2, 1.5) to the goal's local (4, 0, 0).
    expectNear(g.transform().localPosition(), {2.5f, 1, 0.75f});
}

class LookAtCameraTest : public BehaviourTest {
protected:
    GameObject* cam = nullptr;
    GameObject* label = nullptr;
    void SetUp() override {
        cam = &w.createObject("Main Camera");
        cam->tag = "MainCamera";
        cam->addComponent<Camera>();
        label = &w.createObject("Label");
        label->transform().setPosition({1, 0, 2});
        label->addComponent<lookAtCamera>();
    }
};

TEST_F(LookAtCameraTest, FacesTheCameraUpright) {
    // The spots include one level with the label in z, one almost straight above it (0.5 aside, 30
    // up) and one below it, where an upright facing is hardest to keep.
    const Vec3 spots[] = {{0, 5, -10}, {-6, 1, 2}, {1, 30, 2.5f}, {8, -3, 9}};
    for (Vec3 at : spots) {
        SCOPED_TRACE(testing::PrintToString(at));
        cam->transform().setPosition(at);
        w.frame(k60);
        const Transform& t = label->transform();
        expectNear(t.forward(), (at - t.position()).normalized());
        EXPECT_NEAR(t.right().y, 0, 1e-5f);  // no roll
        // A level right axis alone would also allow an upside-down label.
        EXPECT_GT(t.up().y, 0);
    }
}

TEST_F(LookAtCameraTest, WithoutACameraNothingTurns) {
    cam->setActive(false);
    // A turn that facing code would overwrite. Exact equality is fair because nothing may write
    // the rotation.
    label->transform().setEulerAngles({0, 45, 0});
    w.frame(k60);
    EXPECT_EQ(label->transform().rotation(), Quat::euler(0, 45, 0));
    EXPECT_TRUE(w.log().lines().empty());
}

}  // namespace
}  // namespace sf::bhv
