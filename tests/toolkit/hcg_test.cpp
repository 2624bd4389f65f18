/*
 * Checks the toolkit component HCG: delayed calls, delayed switching of objects, timed moves and
 * turns, and a few curve and random helpers. A request only queues work, and nothing happens until
 * the World runs frames, so the tests issue a request, step the clock and then look at Box. Delays
 * follow scaled game time, while moves and turns advance by the fixed time step. Where steps are
 * counted, the frame time is therefore set equal to the fixed step, after one frame of length zero
 * that lets the delay end.
 */
#include "toolkit/HCG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace sf {
namespace {

struct HcgTest : ::testing::Test {
    World w;
    HCG* hcg = nullptr;
    GameObject* box = nullptr;
    void SetUp() override {
        hcg = &w.createObject("Toolkit").addComponent<HCG>();
        box = &w.createObject("Box");
    }
    void frames(int n, float dt = 1.0f / 60.0f) { w.runFrames(n, dt); }
};

TEST_F(HcgTest, PublishesItself) {
    EXPECT_EQ(HCG::hCG.get(), hcg);
}

TEST_F(HcgTest, ZeroDelayActsOnTheNextFrameNeverInsideTheCall) {
    int calls = 0;
    hcg->CallFunctionAfterTime([&] { ++calls; }, 0.0f);
    hcg->UnctiveAfterTime(box, 0.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(box->activeSelf());
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(box->activeSelf());
    frames(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(HcgTest, TimeScaleZeroHoldsActions) {
    int calls = 0;
    hcg->CallFunctionAfterTime([&] { ++calls; }, 0.5f);
    // Frames still run but game time stands still, so 120 of them use up none of the 0.5 s. Once
    // the scale is back to 1, 30 frames are needed and 31 are run.
    w.time().setTimeScale(0);
    frames(120);
    EXPECT_EQ(calls, 0);
    w.time().setTimeScale(1);
    frames(31);
    EXPECT_EQ(calls, 1);
}

TEST_F(HcgTest, OffAtSevenOnAtNine) {
    hcg->UnctiveAfterTime(box, 7);
    hcg->ActiveAfterTime(box, 9);
    // Each switch is bracketed by two frames on either side: the object is still on at frame 418
    // and off at 422 around 7 s, then off at 538 and on at 542 around 9 s.
    frames(60 * 7 - 2);
    EXPECT_TRUE(box->activeSelf());
    frames(4);
    EXPECT_FALSE(box->activeSelf());
    frames(60 * 2 - 4);
    EXPECT_FALSE(box->activeSelf());
    frames(4);
    EXPECT_TRUE(box->activeSelf());
}

TEST_F(HcgTest, DeactivatingTheToolkitDropsPendingActions) {
    int calls = 0;
    hcg->CallFunctionAfterTime([&] { ++calls; }, 0.1f);
    hcg->gameObject().setActive(false);
    frames(30);
    // Switching the toolkit on again must not revive the call. Both waits of 0.5 s are longer than
    // its delay of 0.1 s.
    hcg->gameObject().setActive(true);
    frames(30);
    EXPECT_EQ(calls, 0);
}

TEST_F(HcgTest, ArgumentShapesAndOrders) {
    std::string log;
    // The callbacks are wrapped in std::function with exact parameter types, which settles the
    // overload to be used; a bare lambda has no such type to match. All calls are due at once, so
    // the log also records their order.
    hcg->CallFunctionAfterTime(
        std::function<void(int32_t)>([&](int32_t v) { log += "i" + std::to_string(v); }), 3, 0);
    hcg->CallFunctionAfterTime(std::function<void(bool)>([&](bool v) { log += v ? "T" : "F"; }), true, 0);
    hcg->CallFunctionAfterTime(
        std::function<void(const std::string&)>([&](const std::string& s) { log += s; }), std::string("s"),
        0);
    hcg->CallFunctionAfterTime(std::function<void(Vec3)>([&](Vec3 v) { log += std::to_string(int(v.y)); }),
                               Vec3{0, 7, 0}, 0);
    hcg->CallFunctionAfterTime(
        std::function<void(Ref<GameObject>)>([&](Ref<GameObject> o) { log += o->name; }), box, 0);
    hcg->CallFunctionAfterTime(
        std::function<void(Ref<Transform>)>([&](Ref<Transform> t) { log += t->gameObject().name; }),
        &box->transform(), 0);
    hcg->CallFunctionAfterTime(
        std::function<void(const std::string&, int32_t)>(
            [&](const std::string& s, int32_t v) { log += "[" + s + std::to_string(v) + "]"; }),
        std::string("Now "), 1, 0);
    hcg->CallFunctionAfterTime(
        std::function<void(int32_t, const std::string&)>(
            [&](int32_t v, const std::string& s) { log += "<" + std::to_string(v) + s + ">"; }),
        2, std::string("x"), 0);
    hcg->CallFunctionAfterTime(std::function<void()>(), 0);  // no callback: nothing, no message
    frames(1);
    // Read in call order: i3, T, s, 7, Box, Box, [Now 1], <2x>. The empty callback adds nothing.
    EXPECT_EQ(log, "i3Ts7BoxBox[Now 1]<2x>");
}

TEST_F(HcgTest, AnObjectDestroyedDuringTheWaitReadsAsMissing) {
    GameObject& other = w.createObject("Other");
    int called = 0;
    // Both start as true, so a false at the end can only have been written by the callbacks.
    bool objectLive = true, transformLive = true;
    hcg->CallFunctionAfterTime(std::function<void(Ref<GameObject>)>([&](Ref<GameObject> o) {
                                   ++called;
                                   objectLive = static_cast<bool>(o);
                               }),
                               box, 0.5f);
    hcg->CallFunctionAfterTime(std::function<void(Ref<Transform>)>([&](Ref<Transform> t) {
                                   ++called;
                                   transformLive = static_cast<bool>(t);
                               }),
                               &box->transform(), 0.5f);
    // Two frames start the waits without ending them; the object is then destroyed with most of
    // the 0.5 s still to run.
    frames(2);
    w.destroy(*box);
    w.createObject("Reuse");  // a new object may take the freed memory
    frames(40);
    // The callbacks are still called after the object is gone, so a callback given a Ref has to
    // test it before use.
    EXPECT_EQ(called, 2);
    EXPECT_FALSE(objectLive);
    EXPECT_FALSE(transformLive);
    EXPECT_TRUE(other.activeSelf());
}

TEST_F(HcgTest, MoveOfTenUnitsAtFixedStep) {
    w.time().setFixedDeltaTime(0.02f);
    // The last argument is a duration: 10 units in 5 s at 0.02 s a step gives 10 * 0.02 / 5 = 0.04
    // for each step, and 250 steps in all.
    hcg->SmoothMoveTo(&box->transform(), {10, 0, 0}, 5);
    w.frame(0.0f);  // the delay of 0 ends; Dist is measured, nothing moves yet
    EXPECT_EQ(box->transform().position(), Vec3{});
    int steps = 0;
    // The exact comparison requires the move to land on the target itself; the limit of 1000 ends
    // the loop if it never does.
    while (box->transform().position() != Vec3{10, 0, 0} && steps < 1000) {
        w.frame(0.02f);
        ++steps;
        if (steps == 1) {
            EXPECT_NEAR(box->transform().position().x, 0.04f, 1e-6f);
        }
    }
    EXPECT_NEAR(steps, 250, 2);
    EXPECT_NEAR(box->transform().position().x, 10.0f, 1e-5f);
}

TEST_F(HcgTest, MoveToWhereItAlreadyIsEndsWithoutAStep) {
    box->transform().setPosition({1, 2, 3});
    // The distance is zero, so a step worked out as a share of it has no meaning. The position
    // must come out unchanged and free of NaN once the 0.5 s delay is over.
    hcg->SmoothMoveTo(&box->transform(), {1, 2, 3}, 1, 0.5f);
    frames(40);
    EXPECT_EQ(box->transform().position(), (Vec3{1, 2, 3}));
}

TEST_F(HcgTest, LocalMoveUnderAMovedParent) {
    GameObject& parent = w.createObject("Parent");
    box->transform().setParent(&parent.transform(), false);
    parent.transform().setPosition({100, 0, 0});
    parent.transform().setRotation(Quat::euler(0, 90, 0));
    // The final true makes the target local to the parent. In the world it lies at (101, 0, 0),
    // because the parent stands at x = 100 and its quarter turn points local forward along x.
    hcg->SmoothMoveTo(&box->transform(), {0, 0, 1}, 0.1f, 0, true);
    frames(30);
    EXPECT_EQ(box->transform().localPosition(), (Vec3{0, 0, 1}));
}

TEST_F(HcgTest, TurnsCompleteAsTheirFractionSays) {
    struct Case {
        float deg;
        int minSteps, maxSteps;
    };
    // The number of steps depends on the angle: 90 degrees is done in a single step, while 10
    // degrees needs between 15 and 30.
    for (Case c : {Case{90, 1, 1}, Case{10, 15, 30}}) {
        box->transform().setRotation(Quat::identity());
        w.time().setFixedDeltaTime(0.02f);
        const Quat goal = Quat::euler(0, c.deg, 0);
        hcg->SmoothRotTo(&box->transform(), goal, 1);
        w.frame(0.0f);
        int steps = 0;
        // The dot product is the cosine of half the angle left, so 0.999999 means within about
        // 0.16 degrees.
        while (Quat::dot(box->transform().rotation(), goal) <= 0.999999f && steps < 500) {
            w.frame(0.02f);
            ++steps;
        }
        EXPECT_GE(steps, c.minSteps) << c.deg;
        EXPECT_LE(steps, c.maxSteps) << c.deg;
        // Lets the finished turn end, so that it cannot act on the rotation reset for the next
        // case.
        frames(3);
    }
}

// A yaw of 270 degrees from identity has a negative dot with the start; the blend lands on the
// negated target, which is the same orientation and must end the turn as well.
TEST_F(HcgTest, TurnsEndOnArrivalInEitherHemisphere) {
    for (float deg : {90.0f, 270.0f, -135.0f}) {
        SCOPED_TRACE(deg);
        box->transform().setRotation(Quat::identity());
        w.time().setFixedDeltaTime(0.02f);
        const Quat goal = Quat::euler(0, deg, 0);
        hcg->SmoothRotTo(&box->transform(), goal, 0.5f);
        frames(60);
        // The sign is dropped because q and -q are the same orientation. For 270 degrees the dot
        // with the identity is cos(135) = -0.71, so the turn may end on the negated goal.
        EXPECT_GT(std::fabs(Quat::dot(box->transform().rotation(), goal)), 0.999999f);
        // Ended: a rotation set from elsewhere now stays.
        const Quat elsewhere = Quat::euler(30, 0, 0);
        // A turn still running would pull the box back towards goal within the next ten frames.
        box->transform().setRotation(elsewhere);
        frames(10);
        EXPECT_GT(Quat::dot(box->transform().rotation(), elsewhere), 0.999999f);
    }
}

TEST_F(HcgTest, SmoothLookAtLockYIsLevel) {
    box->transform().setPosition({0, 0, 0});
    frames(60);  // time() * speed must exceed the turn
    // The target is 10 units up, but with the y lock only its x and z count, so the result faces
    // level along the diagonal.
    Quat q = hcg->SmoothLookAt(&box->transform(), {5, 10, 5}, 1000, true);
    Vec3 f = q * Vec3::forward();
    EXPECT_NEAR(f.y, 0.0f, 1e-5f);
    EXPECT_NEAR(f.x, f.z, 1e-4f);
    EXPECT_THROW(hcg->SmoothLookAt(nullptr, {}, 1), MissingReference);
}

TEST_F(HcgTest, SmoothLookAtTurnsTheToolkitsRotationByAtMostTimeTimesSpeed) {
    // The toolkit's own object stays at the identity; what is turned is its rotation, not the box's.
    box->transform().setRotation(Quat::euler(0, 120, 0));
    // Yaw 0 points along +z: a yaw of 30 gives about (5, 0, 8.66).
    auto towards = [](float yaw) {
        return Vec3{std::sin(yaw * mathf::Deg2Rad), 0, std::cos(yaw * mathf::Deg2Rad)} * 10.0f;
    };
    struct Case {
        const char* what;
        int frames;
        float yaw, speed, expectYaw;
    };
    // The clock runs on from case to case, so their order matters. The first needs time 0; the
    // second has 1 s * 10 = 10 degrees of its 30; the third has 2 s * 100 = 200, more than enough
    // to arrive.
    for (Case c :
         {Case{"within the tolerance: look itself, even with no time for the turn", 0, 0.1f, 0, 0.1f},
          Case{"limited to time x speed", 60, 30, 10, 10},
          Case{"a share of 1 or more lands on look", 60, 30, 100, 30}}) {
        SCOPED_TRACE(c.what);
        frames(c.frames);
        const Quat q = hcg->SmoothLookAt(&box->transform(), towards(c.yaw), c.speed);
        const Quat want = Quat::euler(0, c.expectYaw, 0);
        EXPECT_NEAR(q.y, want.y, 2e-6f);
        EXPECT_NEAR(q.w, want.w, 2e-6f);
        EXPECT_EQ(box->transform().rotation(), Quat::euler(0, 120, 0));  // nothing is written
    }
}

TEST(HcgCurves, SegmentAndBezierPoints) {
    Vec3 p0{0, 0, 0}, p1{4, 8, 0}, p2{8, 0, 4};
    EXPECT_EQ(HCG::CalculateCurve_3Points(0, p0, p1, p2), p0);
    EXPECT_EQ(HCG::CalculateCurve_3Points(1, p0, p1, p2), p2);
    // The weights at 0.5 are 0.25, 0.5 and 0.25, which gives (4, 4, 1).
    EXPECT_EQ(HCG::CalculateCurve_3Points(0.5f, p0, p1, p2), p0 * 0.25f + p1 * 0.5f + p2 * 0.25f);
    // The fraction is not clamped: 2 runs past p1 to (8, 16, 0).
    EXPECT_EQ(HCG::CalculateCurve_2Points(2, p0, p1), p0 + (p1 - p0) * 2.0f);
}

TEST_F(HcgTest, RandomPicks) {
    struct Case {
        int count, from, to;
        size_t size;
        bool throws;
    };
    // A count of n yields n + 1 different numbers from the range that includes from and excludes
    // to. So 4 uses up all of 0 to 4, 5 would need a sixth number and throws, and -1 asks for
    // none, which even an empty range can give.
    for (Case c : {Case{2, 0, 10, 3, false}, Case{0, 5, 6, 1, false}, Case{4, 0, 5, 5, false},
                   Case{-1, 3, 3, 0, false}, Case{5, 0, 5, 0, true}, Case{0, 3, 3, 0, true}}) {
        if (c.throws) {
            EXPECT_THROW(hcg->GetRandomNumber(c.count, c.from, c.to), BadData);
            continue;
        }
        auto r = hcg->GetRandomNumber(c.count, c.from, c.to);
        ASSERT_EQ(r.size(), c.size);
        std::set<int> distinct(r.begin(), r.end());
        EXPECT_EQ(distinct.size(), r.size());
        for (int v : r) EXPECT_TRUE(v >= c.from && v < c.to);
    }
    EXPECT_EQ(hcg->GetRandomNumber(0, 5, 6), std::vector<int32_t>{5});
}

TEST_F(HcgTest, ResetLocalPose) {
    // A pose away from zero first, so that the reset has something to undo.
    box->transform().setLocalPosition({1, 2, 3});
    box->transform().setLocalEulerAngles({10, 20, 30});
    HCG::ResetLocalPos_Rot(&box->transform());
    EXPECT_EQ(box->transform().localPosition(), Vec3{});
    EXPECT_EQ(box->transform().localRotation(), Quat::identity());
}

}  // namespace
}  // namespace sf
