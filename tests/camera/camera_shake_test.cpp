/*
 * Checks the damping curve and the clamping of settings as plain values, then the shake component
 * by stepping a World at 60 frames a second. The fixture hangs the shaken object under an offset
 * parent, so its position and rotation are read in local space. Each component test fills a
 * Properties, hands it to StartShake, runs frames and then looks at where the object is.
 */
#include <gtest/gtest.h>

#include "camera/CameraShake.h"

namespace sf {
namespace {

TEST(CameraShake, DampingCurveValues) {
    struct Case {
        float x, damping, want, tol;
    };
    // With x 0.5 and no damping the value is (1 - 0.5 * 0.5) cubed, or 0.75 cubed. Past x = 1 the
    // curve must stay at exactly 0, hence the zero tolerance for 1.2.
    for (Case c : {Case{0, 0.3f, 1, 0}, Case{0.5f, 0, 0.421875f, 1e-6f}, Case{0.5f, 1, 0.00403f, 1e-5f},
                   Case{1.2f, 0.5f, 0, 0}, Case{1, 0, 0, 0}})
        EXPECT_NEAR(CameraShake::DampingCurve(c.x, c.damping), c.want, c.tol) << c.x << " " << c.damping;
}

TEST(CameraShake, ShortFormClampsPercentages) {
    Properties p(30, 1, 5, 2, 1.5f, -1, 2);
    EXPECT_EQ(p.maxSpeed, 5);
    // The short form takes no minimum speed, so tests that need one set it afterwards.
    EXPECT_EQ(p.minSpeed, 0);
    EXPECT_EQ(p.noisePercent, 1);
    EXPECT_EQ(p.dampingPercent, 0);
    EXPECT_EQ(p.rotationPercent, 1);
}

struct ShakeTest : ::testing::Test {
    World w;
    CameraShake* shake = nullptr;
    void SetUp() override {
        GameObject& rig = w.createObject("Rig");
        rig.transform().setPosition({0, 5, -10});
        shake = &w.createObject("Cam", &rig.transform()).addComponent<CameraShake>();
    }
    Transform& t() { return shake->transform(); }
};

TEST_F(ShakeTest, RunsToTheOriginAndEnds) {
    // Starting off the origin shows that the shake ends at local zero and not at the place it
    // began.
    t().setLocalPosition({0.3f, 0.1f, 0});
    Properties p(0, 0.5f, 8, 0.5f, 0.5f, 0.5f, 1);
    p.minSpeed = 2;
    shake->StartShake(p);
    bool tilted = false;
    for (int i = 0; i < 600; ++i) {
        w.frame(1.0f / 60.0f);
        ASSERT_TRUE(t().localPosition().isFinite());
        tilted |= Quat::angle(t().localRotation(), Quat::identity()) > 1.0f;
        EXPECT_LE(Quat::angle(t().localRotation(), Quat::identity()), CameraShake::maxAngle + 1e-3f);
    }
    EXPECT_TRUE(tilted);
    EXPECT_EQ(t().localPosition(), Vec3{});
    EXPECT_EQ(t().localRotation(), Quat::identity());
}

TEST_F(ShakeTest, NoNoiseAlternatesAlongTheAngleAndShrinks) {
    Properties p(0, 1, 50, 1, 0, 0, 0);
    p.minSpeed = 50;
    shake->StartShake(p);
    std::vector<float> extremes;
    float last = 0;
    int dir = 0;
    for (int i = 0; i < 80; ++i) {
        w.frame(1.0f / 60.0f);
        float x = t().localPosition().x;
        EXPECT_NEAR(t().localPosition().y, 0.0f, 1e-4f);  // angle 0: along x only
        int nd = x > last ? 1 : (x < last ? -1 : 0);
        // A change of direction makes the previous x a turning point: 0.2, 0.5, 0.3 records 0.5.
        // Frames without movement keep the old direction.
        if (dir != 0 && nd != 0 && nd != dir) extremes.push_back(last);
        if (nd != 0) dir = nd;
        last = x;
        EXPECT_EQ(t().localRotation(), Quat::identity());  // rotationPercent 0
    }
    ASSERT_GE(extremes.size(), 3u);
    for (size_t i = 1; i < extremes.size(); ++i) {
        EXPECT_LT(extremes[i] * extremes[i - 1], 0.0f);  // opposite sides
        EXPECT_LT(std::fabs(extremes[i]), std::fabs(extremes[i - 1]));
    }
}

TEST_F(ShakeTest, MinSpeedZeroStopsShortAndKeepsRunning) {
    Properties p(90, 1, 10, 0.3f, 0, 0, 0);
    shake->StartShake(p);
    w.runFrames(300, 1.0f / 60.0f);
    EXPECT_TRUE(t().localPosition().isFinite());
    Vec3 a = t().localPosition();
    w.runFrames(30, 1.0f / 60.0f);
    // The resting place may be off the origin, so only stillness is checked, half a second apart.
    EXPECT_EQ(t().localPosition(), a);
}

TEST_F(ShakeTest, SecondStartReplacesTheFirst) {
    Properties right(0, 1, 5, 10, 0, 0, 0), up(90, 1, 5, 10, 0, 0, 0);
    shake->StartShake(right);
    shake->StartShake(up);
    w.runFrames(10, 1.0f / 60.0f);
    EXPECT_NEAR(t().localPosition().x, 0.0f, 1e-4f);
    EXPECT_GT(std::fabs(t().localPosition().y), 0.01f);
}

TEST_F(ShakeTest, ZeroDurationAndZeroScaleStayFinite) {
    Properties p(45, 1, 5, 0, 0.5f, 0.5f, 1);
    p.minSpeed = 2;
    // The scale is zero before the start, so the first frames combine a zero time step with a zero
    // duration.
    w.time().setTimeScale(0);
    shake->StartShake(p);
    w.runFrames(5, 1.0f / 60.0f);
    EXPECT_TRUE(t().localPosition().isFinite());
    w.time().setTimeScale(1);
    w.runFrames(200, 1.0f / 60.0f);
    EXPECT_EQ(t().localPosition(), Vec3{});
}

}  // namespace
}  // namespace sf
