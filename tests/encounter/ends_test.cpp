// The ends of a level: the payout at rest and the best distance, the collect action, the obstacle
// fall and loss, and the trampoline's impulse.
#include "encounter/RagDollScript.h"
#include "encounter_fixture.h"

namespace sf::enctest {
namespace {

class Ends : public EncounterTest {
protected:
    // A walking level whose (still inactive) ragdoll lies with its main body at z.
    void restAt(float z) {
        LevelScript& l = ls();
        l.Slapped = true;
        l.CheaterGuyRagDoll->transform().setPosition({0, -1, z});
        frames(1);
        LevelScriptTestAccess::WaitForStopMoving(l);
    }
};

TEST_F(Ends, PayoutIsTheDistanceTimesEarningPlusOne) {
    struct Case {
        float z;
        int earning;  // 0: no "Earning" unit
        int payout;
        const char* label;
    };
    const Case cases[] = {
        {12.4f, 2, 36, "36$"}, {12.4f, 0, 12, "12$"}, {-5.2f, 0, -5, "-5$"}, {-5.2f, 1, -10, "-10$"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " x" << c.earning);
        open(kWalkLevel);
        store().setInt("Money", 50);
        if (c.earning > 0) store().setInt("Earning", c.earning);
        frames(2);
        if (c.earning == 0) shop().units[1].Name = "NotEarning";
        const Ref<GameObject> level = gm().levelsSystem.CurrentLevelGo;
        restAt(c.z);
        LevelScript& l = ls();
        // A body that is already still pays at the first check.
        EXPECT_EQ(l.CollectedMoney, c.payout);
        EXPECT_EQ(l.CollectedMoneyText->text(), c.label);
        EXPECT_TRUE(l.CollectButton->activeSelf());
        // Collect pays into the purse, negative or not, and the flow controller brings the next level.
        l.Collect();
        EXPECT_EQ(gm().Money, 50 + c.payout);
        EXPECT_EQ(store().getInt("Money"), 50 + c.payout);
        EXPECT_NE(gm().levelsSystem.CurrentLevelGo.get(), level.get());
        EXPECT_TRUE(gm().isPlaying);
        EXPECT_NE(LevelScript::init.get(), &l) << "the new level publishes its own controller";
        frames(1);
        EXPECT_FALSE(level) << "the collected level is gone";
        EXPECT_TRUE(gm().levelsSystem.CurrentLevelGo);
    }
}

// PayOut puts the payout on show into the purse once; Collect then only moves on. A later payout
// (a second throw's rest) can be paid again.
TEST_F(Ends, PayOutPaysOnceAndCollectDoesNotPayItAgain) {
    open(kWalkLevel);
    store().setInt("Money", 50);
    frames(2);
    restAt(12.4f);
    LevelScript& l = ls();
    const int32_t pay = l.CollectedMoney;
    l.PayOut();
    l.PayOut();
    EXPECT_EQ(gm().Money, 50 + pay);
    EXPECT_EQ(store().getInt("Money"), 50 + pay);
    LevelScriptTestAccess::WaitForStopMoving(l);
    l.PayOut();
    EXPECT_EQ(gm().Money, 50 + 2 * pay);
    const Ref<GameObject> level = gm().levelsSystem.CurrentLevelGo;
    l.Collect();
    EXPECT_EQ(gm().Money, 50 + 2 * pay);
    EXPECT_NE(gm().levelsSystem.CurrentLevelGo.get(), level.get());
}

TEST_F(Ends, BestDistanceIsSavedOnlyWhenStrictlyGreater) {
    open(kWalkLevel);
    store().setFloat("bestS", 3);
    frames(2);
    LevelScript& l = ls();
    l.bestScore = 12;  // as if an earlier flight in this level had reached 12
    restAt(12.5f);
    EXPECT_EQ(l.CurrentDist, 12);
    EXPECT_EQ(store().getFloat("bestS"), 3.0f) << "equal is not better";
    restAt(13.9f);
    EXPECT_EQ(l.bestScore, 13.0f);
    EXPECT_EQ(store().getFloat("bestS"), 13.0f) << "whole metres, written at once";
    restAt(-2.0f);
    EXPECT_EQ(store().getFloat("bestS"), 13.0f);
    // The marker of this level does not move; the next level instance shows the new best.
    EXPECT_EQ(l.BestScoreLine->position().z, 3.0f);
}

TEST_F(Ends, ObstacleMakesTheCoupleFallAndLosesOnce) {
    begin(kWalkLevel);
    LevelScript& l = ls();
    ASSERT_TRUE(frameUntil([&] { return logCount("Hit Obstacle") > 0; }, 600))
        << "the couple never reached the obstacle";
    const float hitAt = now();
    EXPECT_EQ(l.WalkSpeed, 0);
    EXPECT_FALSE(l.StartCheating);
    EXPECT_TRUE(l.FallDown);
    EXPECT_FALSE(l.CheaterGuyIK->enabled());
    EXPECT_FALSE(l.GirlPlayerIk->enabled());
    EXPECT_EQ(paramCount("GirlPlayer.Fall"), 1);
    EXPECT_EQ(paramCount("CheaterGuy.Fall"), 1);
    EXPECT_EQ(gm().camControl.CameraDistance, -2);
    EXPECT_EQ(gm().camControl.CameraOffset, (Vec3{0, 0, -2}));
    EXPECT_EQ(w->time().timeScale(), 1.0f);
    EXPECT_EQ(w->time().fixedDeltaTime(), 0.002f);
    EXPECT_FALSE(l.ChargeEffect->activeSelf());
    EXPECT_FALSE(l.ObjectsToRemoveOnSlap[0]->activeSelf());
    EXPECT_TRUE(gm().isLost);
    EXPECT_FALSE(gm().isPlaying);
    const Vec3 stoppedAt = l.PlayerForwardWalking->position();
    frameUntil([&] { return gm().UI.LoseMenu->activeSelf(); }, 200);
    EXPECT_NEAR(now() - hitAt, 1.5f, kFrame + 1e-3f);
    EXPECT_EQ(l.PlayerForwardWalking->position(), stoppedAt) << "both holders stop";

    // A second contact runs the fall again, but the loss is raised only once.
    gm().UI.LoseMenu->setActive(false);
    l.PlayerForwardWalking->setPosition(stoppedAt + Vec3{0, 0, -1});
    frames(2);
    l.PlayerForwardWalking->setPosition(stoppedAt);
    frames(2);
    EXPECT_EQ(logCount("Hit Obstacle"), 2);
    EXPECT_EQ(paramCount("GirlPlayer.Fall"), 2);
    EXPECT_EQ(paramCount("CheaterGuy.Fall"), 2);
    frames(120);
    EXPECT_FALSE(gm().UI.LoseMenu->activeSelf()) << "a second loss panel was scheduled";
    EXPECT_FALSE(l.StartCheating) << "the holders stopped more than 0.7 apart: no new look";
    EXPECT_TRUE(faults().empty()) << faults()[0];
}

TEST(Trampoline, ThrowsUpInProportionToSpeed) {
    struct Case {
        const char* tag;
        Vec3 velocity;
        Vec3 after;  // mass 2: v + (0, 1, 0.3) * |v| * 10 / 2
        int adds;
    };
    const Case cases[] = {
        {"Trampoline", {0, -4, 0}, {0, -4 + 20, 6}, 1},
        {"Trampoline", {0, 0, 0}, {0, 0, 0}, 1},  // at rest inside: the line, no impulse
        {"Untagged", {0, -4, 0}, {0, -4, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.velocity.y);
        World w;
        w.log().capture(true);
        const float h = 0.02f;
        w.time().setFixedDeltaTime(h);
        GameObject& pad = w.createObject("Pad");
        pad.tag = c.tag;
        auto& box = pad.addComponent<BoxCollider>();
        box.size = {4, 0.2f, 4};
        box.isTrigger = true;
        GameObject& ball = w.createObject("Ball");
        ball.transform().setPosition({0, c.velocity.y == 0 ? 0.0f : 1.5f, 0});
        ball.addComponent<SphereCollider>().radius = 0.5f;
        auto& rb = ball.addComponent<Rigidbody>();
        rb.mass = 2;
        rb.useGravity = false;
        ball.addComponent<RagDollScript>().rb = &rb;
        rb.setVelocity(c.velocity);
        for (int i = 0; i < 30 && w.log().count("add") == 0; ++i) w.frame(h);
        EXPECT_EQ(static_cast<int>(w.log().count("add")), c.adds);
        EXPECT_NEAR(rb.velocity().x, c.after.x, 1e-4f);
        EXPECT_NEAR(rb.velocity().y, c.after.y, 1e-4f);
        EXPECT_NEAR(rb.velocity().z, c.after.z, 1e-4f);
    }
}

}  // namespace
}  // namespace sf::enctest
