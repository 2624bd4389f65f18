// The staged sequences of both scenarios against their timing tables: each event is recorded when it
// is first observed after a frame at 60 fps and compared with the table, in scaled seconds.
#include <cmath>

#include "encounter_fixture.h"

namespace sf::enctest {
namespace {

struct Row {
    const char* event;
    float expected;  // scaled seconds from the table's origin
    float observed;
};

// "Within one frame": the observed frame may be the one after the due time (or before it, when the
// design's rate-times-duration loops finish a step early).
constexpr float kTolerance = kFrame + 1e-3f;

void ExpectTable(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.event);
        EXPECT_GE(r.observed, 0) << "never observed";
        EXPECT_NEAR(r.observed, r.expected, kTolerance);
    }
}

// Records the scaled clock at the end of the first frame in which `seen` holds.
class Watch {
public:
    template <class F>
    void on(const char* name, F seen) {
        checks_.push_back({name, std::function<bool()>(seen), -1});
    }
    void afterFrame(float now) {
        for (auto& c : checks_)
            if (c.at < 0 && c.seen()) c.at = now;
    }
    float at(std::string_view name) const {
        for (auto& c : checks_)
            if (name == c.name) return c.at;
        return -1;
    }

private:
    struct Check {
        const char* name;
        std::function<bool()> seen;
        float at;
    };
    std::vector<Check> checks_;
};

using Timeline = EncounterTest;

TEST_F(Timeline, WalkingFromTheLookTrigger) {
    begin(kWalkLevel);
    LevelScript& l = ls();
    Watch watch;
    watch.on("look", [&] { return l.StartCheating && l.cheaterlooking->enabled(); });
    watch.on("partner turns", [&] { return l.cheaterlooking->weight > 0; });
    watch.on("player turns", [&] { return l.PlayerGirllooking->weight > 0; });
    // Complete when the loop has ended: the weight is at 1 and rose no further in the last frame.
    watch.on("turn complete", [&, before = -1.0f]() mutable {
        const float wgt = l.PlayerGirllooking->weight;
        const bool done = wgt >= 1 && wgt == before;
        before = wgt;
        return done;
    });
    watch.on("slow motion", [&] { return w->time().timeScale() == 0.2f; });
    watch.on("prompt", [&] { return l.ObjectsToRemoveOnSlap[0]->activeSelf(); });
    watch.on("hands away", [&] { return l.CheaterGuyIK->weight <= 0; });
    watch.on("charge", [&] { return l.ChargeEffect->activeSelf(); });
    watch.on("slap", [&] { return l.Slapped && w->time().timeScale() == 1; });
    watch.on("throw", [&] {
        return l.CheaterGuyRagDoll->activeSelf() && !l.CheaterGuy->activeSelf() &&
               w->time().timeScale() == 0.8f && w->time().fixedDeltaTime() == 0.8f * 0.002f;
    });
    watch.on("camera back", [&] { return gm().camControl.CameraDistance == -2 && gm().FollowingTarget; });
    watch.on("rest", [&] { return l.CollectButton->activeSelf(); });

    float look = -1, slapAt = -1;
    for (int i = 0; i < 4000 && watch.at("rest") < 0; ++i) {
        frames(1);
        watch.afterFrame(now());
        if (look < 0) look = watch.at("look");
        // The player slaps 1.7 s after the look trigger, once the charge effect is up.
        if (look >= 0 && slapAt < 0 && now() - look >= 1.7f) {
            tap(kCentre);
            frames(1);
            slapAt = now();
            watch.afterFrame(now());
        }
    }
    ASSERT_GE(look, 0);
    ASSERT_GE(slapAt, 0);
    ASSERT_GE(watch.at("rest"), 0) << "the ragdoll never came to rest";
    auto since = [&](const char* e, float origin) { return watch.at(e) < 0 ? -1 : watch.at(e) - origin; };
    const float hands = since("hands away", look);

    ExpectTable({
        {"look: \"Nani\"", 0.0f, firstSound("Nani") - look},
        {"look: partner's head turns", 0.0f, since("partner turns", look)},
        {"player's head turns", 0.3f, since("player turns", look)},
        {"head turn complete", 0.8f, since("turn complete", look)},
        {"ReadyToSlap: time scale 0.2", 1.2f, since("slow motion", look)},
        {"ReadyToSlap: prompt shown", 1.2f, since("prompt", look)},
        {"ReadyToSlap: \"waitingSlap\"", 1.2f, firstParam("GirlPlayer.waitingSlap") - look},
        {"charge effect 0.2 s after the hands are away", hands + 0.2f, since("charge", look)},
        {"slap: time scale 1, Slapped", 0.0f, since("slap", slapAt)},
        {"slap: \"Slap\"", 0.0f, firstParam("GirlPlayer.Slap") - slapAt},
        {"slap + 0.2: throw at 0.8 and 0.0016", 0.2f, since("throw", slapAt)},
        {"slap + 0.4: camera distance -2, follow rotation", 0.4f, since("camera back", slapAt)},
    });
    // The hands come away within 0.1 s scaled of the slow-down (its first steps use that frame's time).
    EXPECT_GT(hands, 1.2f - kTolerance);
    EXPECT_LE(hands, 1.3f + kTolerance);
    EXPECT_EQ(gm().camControl.CameraOffset, (Vec3{0, 0, -2}));
    EXPECT_EQ(gm().camControl.CameraTarget.get(), &l.CheaterRB->transform());
    // At rest: time restored, the normal step back, the money effect, payout and collect control.
    EXPECT_EQ(w->time().timeScale(), 1.0f);
    EXPECT_EQ(w->time().fixedDeltaTime(), 0.02f);
    EXPECT_LE(l.CheaterRB->velocity().magnitude(), 0.05f);
    EXPECT_TRUE(obj("Money0").activeSelf());
    EXPECT_FALSE(gm().UI.SwipeTutorial->activeSelf());
    EXPECT_TRUE(faults().empty()) << faults()[0];
}

TEST_F(Timeline, BenchFromTheArrival) {
    open(kBenchLevel);
    frames(30);
    LevelScript& l = ls();
    GameManager& g = gm();
    auto gap = [&] {
        return Vec3::distance(l.GirlPlayer->transform().position(), l.PlayerMoveToSlapPos->position());
    };
    Watch watch;
    watch.on("arrival", [&] { return gap() <= 0.05f; });
    watch.on("zoom in", [&] { return g.camControl.TargetZoom; });
    watch.on("nani effect", [&] { return l.NaniEffect->activeSelf() && l.SlapIkAnima->enabled(); });
    watch.on("charge", [&] { return l.ChargeEffect->activeSelf(); });
    watch.on("body weight 1", [&] { return l.GirlPlayerIk->weight >= 1; });
    watch.on("zoom out", [&] {
        return watch.at("zoom in") >= 0 && !g.camControl.TargetZoom && !l.ChargeEffect->activeSelf();
    });
    watch.on("throw", [&] {
        return l.Slapped && l.CheaterGuyRagDoll->activeSelf() && obj("Hit0").activeSelf() &&
               l.DistanceHolder->gameObject().activeSelf() && g.FollowingTarget &&
               g.camControl.CameraDistance == -2;
    });
    watch.on("final poses", [&] { return !l.GirlPlayerIk->enabled() && !l.CheaterGirlIk->enabled(); });
    watch.on("rest", [&] { return l.CollectButton->activeSelf(); });

    // Before the slap: the hands play at AnimationsSpeed, the distance label is hidden, play not entered.
    EXPECT_EQ(l.CheaterHandsAnim[0]->speed, 1.5f);
    EXPECT_FALSE(l.DistanceHolder->gameObject().activeSelf());
    EXPECT_FALSE(g.isPlaying);
    tap(kCentre);
    frames(1);
    const float slapAt = now();
    EXPECT_EQ(l.CheaterHandsAnim[0]->speed, 0.0f);
    EXPECT_EQ(l.CheaterHandsAnim[1]->speed, 0.0f);
    EXPECT_FALSE(l.ObjectsToRemoveOnSlap[0]->activeSelf());
    EXPECT_FALSE(l.Slapped) << "the bench sets Slapped at the throw";
    for (int i = 0; i < 4000 && watch.at("rest") < 0; ++i) {
        frames(1);
        watch.afterFrame(now());
        if (watch.at("throw") < 0) {
            EXPECT_EQ(w->time().timeScale(), 1.0f);
        }
    }
    const float arrival = watch.at("arrival");
    ASSERT_GE(arrival, 0);
    ASSERT_GE(watch.at("rest"), 0) << "the ragdoll never came to rest";
    auto since = [&](const char* e) { return watch.at(e) < 0 ? -1 : watch.at(e) - arrival; };

    ExpectTable({
        {"glide start: \"Nani\"", 0.0f, firstSound("Nani") - slapAt},
        {"glide start: \"Stand\"", 0.0f, firstParam("GirlPlayer.Stand") - slapAt},
        {"zoom in", 1.2f, since("zoom in")},
        {"NaniEffect, SlapIkAnima", 1.2f, since("nani effect")},
        {"body weight reaches 1", 1.4f, since("body weight 1")},
        {"charge effect", 1.4f, since("charge")},
        {"\"RedEyes\"", 1.4f, firstSound("RedEyes") - arrival},
        {"zoom out, charge hidden", 2.9f, since("zoom out")},
        {"throw: Hit, Slapped, label, follow, distance -2", 3.4f, since("throw")},
        {"throw: \"Slap\"", 3.4f, firstSound("Slap") - arrival},
        {"final poses", 3.6f, since("final poses")},
        {"final poses: \"Angree\"", 3.6f, firstParam("GirlPlayer.Angree") - arrival},
        {"final poses: \"Scared\"", 3.6f, firstParam("CheaterGirl.Scared") - arrival},
    });
    // The bench changes neither the time scale nor the step before the rest, which restores both.
    EXPECT_EQ(w->time().timeScale(), 1.0f);
    EXPECT_EQ(w->time().fixedDeltaTime(), 0.02f);
    EXPECT_TRUE(obj("Money0").activeSelf());
    EXPECT_TRUE(faults().empty()) << faults()[0];
}

TEST_F(Timeline, LookTriggerIsStrictlyBelowPointSevenAndFiresOnce) {
    begin(kWalkLevel);
    LevelScript& l = ls();
    l.WalkSpeed = 0;
    l.PlayerForwardWalking->setPosition({0, 0, 0});
    l.GirlForwardWalking->setPosition({1.5f, 0, 0.7f});
    frames(3);
    EXPECT_FALSE(l.StartCheating) << "exactly 0.7 apart";
    l.GirlForwardWalking->setPosition({1.5f, 0, 0.69f});
    frames(1);
    EXPECT_TRUE(l.StartCheating);
    l.GirlForwardWalking->setPosition({1.5f, 0, 0.0f});
    frames(3);
    EXPECT_EQ(sounds.size(), 1u) << "one look, one \"Nani\"";
}

TEST_F(Timeline, EverySlapCallThrowsAgain) {
    begin(kWalkLevel);
    LevelScript& l = ls();
    ASSERT_TRUE(frameUntil([&] { return l.ObjectsToRemoveOnSlap[0]->activeSelf(); }, 600));
    l.Slap();
    l.Slap();  // the control has no guard of its own
    ASSERT_TRUE(frameUntil([&] { return l.CheaterGuyRagDoll->activeSelf(); }, 60));
    // Both throws land in the same frame: twice the impulse (0, 300, 300) on a body at rest.
    const float mass = l.CheaterRB->mass;
    EXPECT_NEAR(l.CheaterRB->velocity().z, 2 * 300 / mass, 1e-3f);
    EXPECT_EQ(paramCount("GirlPlayer.Slap"), 2);
}

}  // namespace
}  // namespace sf::enctest
