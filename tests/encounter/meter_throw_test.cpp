// The power meter, the best-distance marker, the throw's impulse and the flight's label and steering.
#include "encounter_fixture.h"

namespace sf::enctest {
namespace {

using Meter = EncounterTest;

TEST_F(Meter, NeedleAngleToScaleAndPower) {
    struct Case {
        float angle, scale, power;
    };
    // The design's samples; K = -0.0333333 in single precision, not -1/30, shows in the last digits.
    const Case cases[] = {
        {270, 1.2500086f, 1.0f}, {297, 0.3500099f, 0.1000099f}, {300, 0.2500095f, 0.1f},
        {90, 7.2500029f, 1.0f},  {359, -1.7166557f, 0.1f},      {0, 10.25f, 1.0f},
    };
    begin(kWalkLevel);
    LevelScript& l = ls();
    l.TimerNeedle->getComponent<Animator>()->setEnabled(false);  // the test sets the needle
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        l.TimerNeedle->setLocalEulerAngles({c.angle, 0, 0});
        frames(1);
        EXPECT_FLOAT_EQ(l.HandScaler->localScale().x, c.scale);
        EXPECT_EQ(l.HandScaler->localScale(), (Vec3{c.scale, c.scale, c.scale}));
        EXPECT_FLOAT_EQ(l.Power, c.power);
        const Color want = l.colors.evaluate(l.Power);
        EXPECT_EQ(l.HandRender->color, want);
    }
    // After the slap the meter stops: Power keeps its last value whatever the needle does.
    l.TimerNeedle->setLocalEulerAngles({297, 0, 0});
    frames(1);
    l.WalkSlap();
    l.TimerNeedle->setLocalEulerAngles({270, 0, 0});
    frames(3);
    EXPECT_FLOAT_EQ(l.Power, 0.1000099f);
}

TEST_F(Meter, BestDistanceMarkerOnTheFirstFrame) {
    struct Case {
        float stored;
        bool shown;
        const char* label;
    };
    for (const Case c : {Case{0, false, ""}, Case{25, true, "25m"}, Case{12.9f, true, "12m"}}) {
        SCOPED_TRACE(c.stored);
        open(kBenchLevel);
        if (c.stored != 0) store().setFloat("bestS", c.stored);
        frames(2);
        LevelScript& l = ls();
        EXPECT_EQ(l.bestScore, c.stored);
        EXPECT_EQ(l.BestScoreLine->gameObject().activeSelf(), c.shown);
        if (c.shown) {
            EXPECT_EQ(l.BestScoreLine->position(), (Vec3{0, 0, c.stored}));
            EXPECT_EQ(l.BestScore->text(), c.label);
        }
    }
}

TEST_F(Meter, ThrowImpulseSwapsInTheRagdoll) {
    struct Case {
        bool applyUpgrade;
        float power;
        int slapLevel;  // 0: no "Slap" unit at all
        Vec3 impulse;
    };
    const Case cases[] = {
        {false, 0.3f, 3, {0, 25, 25}},
        {true, 1.0f, 1, {0, 5, 5}},
        {true, 0.5f, 5, {0, 12.5f, 12.5f}},
        {true, 1.0f, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.applyUpgrade << " " << c.power << " " << c.slapLevel);
        open(kWalkLevel);
        if (c.slapLevel > 0) store().setInt("Slap", c.slapLevel);
        frames(2);
        if (c.slapLevel == 0) shop().units[0].Name = "NotSlap";
        LevelScript& l = ls();
        l.ThrowForce = 50;
        l.ApplyUpgradeForce = c.applyUpgrade;
        l.Slapped = true;  // the meter would rewrite Power
        l.Power = c.power;
        l.CheaterGuy->transform().setPosition({0.4f, 0, 2.5f});
        const float mass = l.CheaterRB->mass;
        l.SlapGuy();
        EXPECT_FALSE(l.CheaterGuy->activeSelf());
        EXPECT_TRUE(l.CheaterGuyRagDoll->activeSelf());
        EXPECT_EQ(l.CheaterGuyRagDoll->transform().position(), (Vec3{0.4f, 0, 2.5f}));
        EXPECT_EQ(gm().camControl.CameraTarget.get(), &l.CheaterRB->transform());
        // The body starts at rest, so its velocity is the impulse over its mass.
        const Vec3 v = l.CheaterRB->velocity();
        EXPECT_NEAR(v.x, c.impulse.x / mass, 1e-5f);
        EXPECT_NEAR(v.y, c.impulse.y / mass, 1e-5f);
        EXPECT_NEAR(v.z, c.impulse.z / mass, 1e-5f);
        frames(1);
        EXPECT_EQ(c.impulse.z > 0, l.CheaterRB->velocity().z > 0.01f) << "the impulse reached the simulation";
    }
}

TEST_F(Meter, FlightLabelFollowsTheRagdoll) {
    begin(kWalkLevel);
    LevelScript& l = ls();
    l.Slapped = true;
    Transform& rag = l.CheaterGuyRagDoll->transform();
    struct Case {
        float z;
        const char* label;
        int dist;
    };
    // The ragdoll is still inactive (the throw is pending): its pelvis sits 1 m above the root.
    for (const Case c : {Case{12.4f, "12m", 12}, Case{-3.7f, "-3m", -3}, Case{0.2f, "0m", 0}}) {
        rag.setPosition({0, -1, c.z});
        frames(1);
        EXPECT_EQ(l.DistanceText->text(), c.label);
        EXPECT_EQ(l.CurrentDist, c.dist);
        EXPECT_EQ(l.DistanceHolder->position(), (Vec3{0, 0, l.CheaterRB->position().z}));
    }
}

TEST_F(Meter, DragSteersWithForceRightTimesDxTimesTenForTheWholeFrame) {
    begin(kWalkLevel);
    LevelScript& l = ls();
    // A free body in place of the ragdoll shows the impulse exactly.
    GameObject& ball = w->createObject("Ball");
    ball.transform().setPosition({0, 50, 0});
    ball.addComponent<SphereCollider>();
    Rigidbody& rb = ball.addComponent<Rigidbody>();
    rb.mass = 2;
    rb.useGravity = false;
    l.CheaterRB = &rb;
    l.Slapped = true;
    // Whatever the step and the time scale, the force 10 x dx acts for the frame's scaled time.
    struct Case {
        float step, scale, frame;
    };
    for (const Case c : {Case{0.02f, 1, 1 / 60.0f}, Case{0.0016f, 0.8f, 1 / 60.0f}, Case{0.002f, 1, 0.05f}}) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.scale << " " << c.frame);
        rb.setVelocity({0, 0, 0});
        w->time().setTimeScale(c.scale);
        w->time().setFixedDeltaTime(c.step);
        const float dt = c.frame * c.scale;
        w->input().press({100, 700});
        frames(1, c.frame);
        EXPECT_EQ(l.Xpos, 100);
        frames(1, c.frame);
        EXPECT_EQ(rb.velocity().x, 0) << "the frame of the press moves nothing";
        w->input().move({130, 700});
        frames(1, c.frame);  // 30 x 10 = 300 N for one frame
        EXPECT_EQ(l.Xpos, 130);
        EXPECT_NEAR(rb.velocity().x, 300.0f / 2 * dt, 1e-4f);
        w->input().move({110, 700});
        frames(2, c.frame);
        EXPECT_NEAR(rb.velocity().x, (300.0f - 200.0f) / 2 * dt, 1e-4f);
        w->input().release();
        frames(3, c.frame);
        EXPECT_NEAR(rb.velocity().x, 100.0f / 2 * dt, 1e-4f) << "no force without a hold";
        EXPECT_EQ(rb.velocity().y, 0);
    }
}

}  // namespace
}  // namespace sf::enctest
