// Whole levels from the first frame to the collect tap, through the real controls: the shop and
// slap buttons, a sideways drag during the flight, the collect button; then the saved purse, best
// distance and upgrade level read back by a new world on the same store.
#include "encounter_fixture.h"

namespace sf::enctest {
namespace {

constexpr Vec2 kShopButton{270, 80};      // bottom of the level canvas
constexpr Vec2 kEarningButton{390, 680};  // in the shop panel
constexpr Vec2 kCloseButton{270, 560};

class WholeLevel : public EncounterTest {
protected:
    TempDir dir;

    // Drags sideways across the screen, `dx` pixels per frame; false: holds still.
    void drag(float dx, int frameCount) {
        w->input().press({270, 700});
        frames(1);
        for (int i = 1; i <= frameCount; ++i) {
            w->input().move({270 + dx * static_cast<float>(i), 700});
            frames(1);
        }
        w->input().release();
        frames(1);
    }
    bool rested() { return ls().CollectButton->activeSelf(); }
};

TEST_F(WholeLevel, WalkingFromFirstFrameToCollect) {
    // Plays the level; with `steer` the flight is dragged to the right. Returns the body's x at rest.
    auto play = [&](bool steer) {
        open(kWalkLevel, steer ? dir.path() : std::string());
        store().setInt("Money", 30);
        frames(2);
        // Buy one "Earning" level in the shop before the look.
        tap(kShopButton);
        frames(30);
        tap(kEarningButton);
        frames(1);
        tap(kCloseButton);
        frames(1);
        EXPECT_TRUE(frameUntil([&] { return ls().ObjectsToRemoveOnSlap[0]->activeSelf(); }, 600))
            << "no slap prompt";
        tap(kCentre);
        frames(1);
        EXPECT_TRUE(ls().Slapped);
        EXPECT_TRUE(frameUntil([&] { return ls().CheaterGuyRagDoll->activeSelf(); }, 60));
        if (steer) drag(100, 6);
        EXPECT_TRUE(frameUntil([&] { return rested(); }, 3000)) << "no rest";
        return ls().CheaterRB->position().x;
    };
    const float straightX = play(false);
    const float steeredX = play(true);
    EXPECT_GT(steeredX, straightX + 0.01f) << "the drag to the right moved the flight to the right";

    LevelScript& l = ls();
    EXPECT_EQ(shop().GetUpgradeLevel("Earning"), 2);
    EXPECT_EQ(gm().Money, 13);
    EXPECT_EQ(logCount("hide Shop"), 1);
    EXPECT_FALSE(l.UpgradeButtons->activeSelf());
    EXPECT_TRUE(l.RedEye->activeSelf());
    const int dist = l.CurrentDist;
    EXPECT_GT(dist, 3) << "the partner flew forward";
    EXPECT_EQ(l.DistanceText->text(), std::to_string(dist) + "m");
    EXPECT_EQ(l.CollectedMoney, dist * 3);
    EXPECT_EQ(l.CollectedMoneyText->text(), std::to_string(dist * 3) + "$");
    EXPECT_EQ(store().getFloat("bestS"), static_cast<float>(dist));

    const Ref<GameObject> before = gm().levelsSystem.CurrentLevelGo;
    tap(kCentre);  // the collect button
    frames(2);
    EXPECT_EQ(gm().Money, 13 + dist * 3);
    EXPECT_FALSE(before) << "the collected level is gone";
    ASSERT_TRUE(gm().levelsSystem.CurrentLevelGo);
    EXPECT_EQ(gm().levelsSystem.CurrentLevelGo->name, "WalkLevel") << "collect does not advance the counter";
    EXPECT_FALSE(ls().Slapped);
    EXPECT_TRUE(ls().BestScoreLine->gameObject().activeSelf());
    EXPECT_EQ(ls().BestScore->text(), std::to_string(dist) + "m");
    EXPECT_TRUE(faults().empty()) << faults()[0];

    // What was saved is there for the next run.
    open(kWalkLevel, dir.path());
    frames(2);
    EXPECT_EQ(store().getInt("Money"), 13 + dist * 3);
    EXPECT_EQ(gm().Money, 13 + dist * 3);
    EXPECT_EQ(store().getFloat("bestS"), static_cast<float>(dist));
    EXPECT_EQ(shop().GetUpgradeLevel("Earning"), 2);
    EXPECT_EQ(ls().BestScoreLine->position(), (Vec3{0, 0, static_cast<float>(dist)}));
}

TEST_F(WholeLevel, BenchFromFirstFrameToCollect) {
    open(kBenchLevel, dir.path());
    frames(20);
    EXPECT_TRUE(ls().ObjectsToRemoveOnSlap[0]->activeSelf()) << "the bench prompt is shown from the start";
    tap(kCentre);
    ASSERT_TRUE(frameUntil([&] { return ls().Slapped; }, 600));
    drag(-40, 5);
    ASSERT_TRUE(frameUntil([&] { return rested(); }, 3000)) << "no rest";
    LevelScript& l = ls();
    const int dist = l.CurrentDist;
    EXPECT_EQ(l.CollectedMoney, dist * 2);
    EXPECT_EQ(l.CollectedMoneyText->text(), std::to_string(dist * 2) + "$");
    if (dist > 0) {
        EXPECT_EQ(store().getFloat("bestS"), static_cast<float>(dist));
    }
    EXPECT_FALSE(gm().isPlaying) << "the bench leaves play to the menus";

    const Ref<GameObject> before = gm().levelsSystem.CurrentLevelGo;
    tap(kCentre);
    frames(2);
    EXPECT_FALSE(before);
    ASSERT_TRUE(gm().levelsSystem.CurrentLevelGo);
    EXPECT_EQ(gm().levelsSystem.CurrentLevelGo->name, "BenchLevel");
    EXPECT_TRUE(gm().isPlaying);
    EXPECT_EQ(gm().Money, dist * 2);
    EXPECT_TRUE(faults().empty()) << faults()[0];

    open(kBenchLevel, dir.path());
    EXPECT_EQ(store().getInt("Money"), dist * 2);
    EXPECT_EQ(store().getFloat("bestS"), static_cast<float>(dist > 0 ? dist : 0));
}

// The bench flies at 0.02 s steps, the walking level in slow motion at 0.0016 s: the same swipe
// moves the flight sideways about as far in both, over the same game time (the flights' lengths
// differ, so not at rest). The walking level's time scale of 0.8 scales its frames' push alike.
TEST_F(WholeLevel, SameSwipeSteersAlikeOnBenchAndWalkingFlights) {
    auto sidewaysX = [&](int level, bool steer) {
        open(level);
        frames(2);
        EXPECT_TRUE(frameUntil([&] { return ls().ObjectsToRemoveOnSlap[0]->activeSelf(); }, 600));
        tap(kCentre);
        EXPECT_TRUE(frameUntil([&] { return ls().Slapped && ls().CheaterGuyRagDoll->activeSelf(); }, 600));
        frames(3);
        const float from = now();
        if (steer) drag(30, 10);
        EXPECT_TRUE(frameUntil([&] { return now() >= from + 0.4f; }, 600));
        // The whole ragdoll's centre of mass: how far the root alone goes depends on how stiffly
        // its joints pass the push on, which differs with the step.
        std::vector<Rigidbody*> parts;
        ls().CheaterGuyRagDoll->getComponentsInChildren(parts);
        float mx = 0, m = 0;
        for (Rigidbody* p : parts) mx += p->mass * p->position().x, m += p->mass;
        return mx / m;
    };
    const float walk = sidewaysX(kWalkLevel, true) - sidewaysX(kWalkLevel, false);
    const float bench = sidewaysX(kBenchLevel, true) - sidewaysX(kBenchLevel, false);
    EXPECT_GT(walk, 0.1f);
    EXPECT_GT(bench, 0.1f);
    EXPECT_NEAR(walk / bench, 1.0f, 0.3f) << "walking " << walk << " m, bench " << bench << " m";
}

}  // namespace
}  // namespace sf::enctest
