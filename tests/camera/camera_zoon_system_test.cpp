// Camera framing probe: corner rays against the ground, markers shown and hidden, the outline.
#include <gtest/gtest.h>

#include "camera/CameraView.h"
#include "camera/CameraZoonSystem.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "support/alloc_counter.h"
#include "support/test_content.h"

namespace sf {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Stands for the position the outline's points hold before the probe writes them, so a point still
// equal to it was not written.
const Vec3 kUntouched{9, 9, 9};

void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Loads a small scene and keeps pointers to the probe, its outline and the main camera, all living
// in w. A test adds its own ground, runs frames and compares markers and outline with positions
// worked out separately by groundPoint.
class FramingTest : public ::testing::Test {
protected:
    World w{sf::test::testContent()};
    CameraZoonSystem* probe = nullptr;
    LineRenderer* outline = nullptr;
    Camera* cam = nullptr;
    void SetUp() override {
        // Capture begins before the scene loads, so a test that expects an empty log covers
        // loading as well.
        w.log().capture(true);
        w.loadScene("behaviours/framing.json");
        probe = w.find("Probe")->getComponent<CameraZoonSystem>();
        outline = w.find("Outline")->getComponent<LineRenderer>();
        cam = w.mainCamera();
    }
    // A static slab whose top face is the plane y = 0 over x and z in [lo, hi].
    GameObject& ground(float lo, float hi) {
        GameObject& g = w.createObject("Ground");
        // The slab is 1 high and centred at -0.5, which puts its top at 0. For lo -40 and hi -1
        // the centre is -20.5 and the width 39.
        g.transform().setPosition({(lo + hi) / 2, -0.5f, (lo + hi) / 2});
        g.addComponent<BoxCollider>().size = {hi - lo, 1, hi - lo};
        return g;
    }
    GameObject& marker(int i) { return probe->Points[static_cast<size_t>(i)]->gameObject(); }
    // Where the camera's ray through a screen corner meets y = 0.
    Vec3 groundPoint(Vec2 screen) {
        Vec3 o, d;
        cam->screenPointToRay(screen, o, d);
        // Solves o.y + t * d.y = 0 for t, so d need not have unit length. The ray must point
        // downward from above the plane: a height of 10 and d.y of -0.5 give t = 20.
        return o + d * (o.y / -d.y);
    }
};

TEST_F(FramingTest, OutlinesTheFootprintWhenEveryCornerHits) {
    ground(-50, 50);
    w.frame(kFrame);
    // The order runs round the screen from the lower left, and index i is the same corner in
    // ScreenPoses, Points and the outline.
    const Vec2 corners[] = {{0, 0}, {540, 0}, {540, 960}, {0, 960}};
    ASSERT_EQ(probe->ScreenPoses.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(probe->ScreenPoses[i], corners[i]);
        const Vec3 expected = groundPoint(corners[i]);
        expectNear(probe->Points[i]->position(), expected);
        expectNear(outline->getPosition(i), expected);
        EXPECT_TRUE(marker(i).activeSelf());
    }
    // The outline has a fifth point that repeats the first corner and closes the loop.
    expectNear(outline->getPosition(4), outline->getPosition(0));
    // Looking straight down: the lower-left corner lies toward -x and -z.
    EXPECT_LT(outline->getPosition(0).x, 0);
    EXPECT_LT(outline->getPosition(0).z, 0);
    EXPECT_TRUE(w.log().lines().empty());
}

TEST_F(FramingTest, MissesHideMarkersAndKeepTheOutlineWhereItWas) {
    // Only the lower-left corner's ray lands on this patch.
    GameObject& patch = ground(-40, -1);
    w.frame(kFrame);
    const Vec3 first = groundPoint({0, 0});
    expectNear(outline->getPosition(0), first);
    expectNear(outline->getPosition(4), first);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(marker(i).activeSelf());
        // An exact comparison works here because a missed corner must leave its point unwritten.
        EXPECT_EQ(outline->getPosition(i), kUntouched);
    }
    EXPECT_TRUE(marker(0).activeSelf());

    // The patch goes away: marker 0 hides, its outline corner stays at the last hit.
    w.destroy(patch);
    // The check comes after a second frame, so it does not depend on the patch being gone within
    // the first.
    w.frame(kFrame);
    w.frame(kFrame);
    EXPECT_FALSE(marker(0).activeSelf());
    expectNear(outline->getPosition(0), first);
    expectNear(outline->getPosition(4), first);
}

TEST_F(FramingTest, MarkerUnderAnInactiveParentIsSwitchedOnButStaysHidden) {
    ground(-50, 50);
    w.find("MarkerHolder")->setActive(false);
    for (int f = 0; f < 3; ++f) {
        // Switching the marker off before each frame makes the probe turn it on again every time.
        // The inactive parent keeps activeInHierarchy false throughout, so only activeSelf can
        // show that it did.
        marker(3).setActive(false);
        w.frame(kFrame);
        EXPECT_TRUE(marker(3).activeSelf());
        EXPECT_FALSE(marker(3).activeInHierarchy());
    }
    // A hidden marker is still moved to its hit.
    expectNear(probe->Points[3]->position(), groundPoint({0, 960}));
}

TEST_F(FramingTest, FollowsTheCameraAndTheScreenSize) {
    ground(-100, 100);
    w.frame(kFrame);
    // Camera and screen change after a first frame, so corners or rays kept from that frame would
    // fail the checks below.
    cam->transform().setPosition({20, 10, 0});
    w.setScreenSize(960, 540);
    w.frame(kFrame);
    EXPECT_EQ(probe->ScreenPoses[2], (Vec2{960, 540}));
    expectNear(outline->getPosition(2), groundPoint({960, 540}));
    EXPECT_GT(outline->getPosition(2).x, 20);
    ASSERT_EQ(probe->rays.size(), 4u);
    // Corner rays start at the camera's own position, which is why the moved camera shows up as
    // the origin.
    expectNear(probe->rays[0].origin, {20, 10, 0});
}

TEST_F(FramingTest, WithoutAMainCameraNothingMoves) {
    ground(-50, 50);
    cam->setEnabled(false);
    w.frame(kFrame);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(outline->getPosition(i), kUntouched);
    // The empty log shows that a frame without a main camera passes quietly instead of ending in a
    // logged error.
    EXPECT_TRUE(w.log().lines().empty());
}

TEST_F(FramingTest, SteadyFramesAllocateNothing) {
    ground(-20, 20);
    // These frames let buffers reach their working size before the counter is read.
    w.runFrames(3, kFrame);
    const long before = test::allocations();
    for (int f = 0; f < 120; ++f) {  // corners leave and re-enter the ground: markers hide and show
        // x runs from -20 to 19 and repeats every 40 frames, three sweeps in all. At -20 the left
        // corners fall beyond the slab's edge while the right ones still hit.
        cam->transform().setPosition({static_cast<float>(f % 40) - 20, 10, 0});
        w.frame(kFrame);
    }
    EXPECT_EQ(test::allocations() - before, 0);
}

TEST_F(FramingTest, TooFewMarkersCostOneLinePerFrameNotTheGame) {
    ground(-50, 50);
    // Three markers remain for four corners, so the probe fails at index 3 on each frame. The
    // failure must end only that update, leaving one log line and letting the next frame run.
    probe->Points.pop_back();
    w.frame(kFrame);
    ASSERT_EQ(w.log().lines().size(), 1u);
    EXPECT_NE(w.log().lines()[0].find("CameraZoonSystem.LateUpdate"), std::string::npos)
        << w.log().lines()[0];
    expectNear(outline->getPosition(2), groundPoint({540, 960}));  // the corners before it were done
    w.frame(kFrame);
    EXPECT_EQ(w.log().lines().size(), 2u);
}

TEST_F(FramingTest, CameraViewsLoadFromData) {
    auto* views = w.find("Views")->getComponent<CameraView>();
    // Stops the test before the indexing below if the list did not load.
    ASSERT_EQ(views->camViews.size(), 1u);
    EXPECT_EQ(views->camViews[0].ViewName, "Close");
    EXPECT_EQ(views->camViews[0].MainCameraHolder_Rot, (Vec3{20, 0, 0}));
    EXPECT_EQ(views->camViews[0].ZoomDistance, 2);
    EXPECT_EQ(views->camViews[0].MaxDistance, 10);  // default kept
}

}  // namespace
}  // namespace sf
