// Auto-deactivation: countdown and rest-watch timelines, re-activation, pauses and the final action.
#include "behaviours/Unactive.h"

#include "behaviours_fixture.h"

namespace sf::bhv {
namespace {

// Quarter-second frames keep every clock and countdown exact in binary floating point.
constexpr float kQuarter = 0.25f;

struct Timeline {
    int ending = 0;  // frame in which IsActive turned false (the end routine started)
    int off = 0;     // frame after which the object was off
};

class UnactiveTest : public BehaviourTest {
protected:
    Unactive& make(UnactiveOn on, Unactive_Destroy action, float timer, float startDelay, float endDelay,
                   GameObject** out = nullptr) {
        GameObject& g = dormant("Effect");
        auto& u = g.addComponent<Unactive>();
        u.unactiveOn = on;
        u.FinalAction = action;
        u.Timer = timer;
        u.StartDelay = startDelay;
        u.EndDelay = endDelay;
        if (out) *out = &g;
        return u;
    }

    // Runs frames until the object is off (deactivated or destroyed), counting from 1.
    Timeline run(GameObject& g, Unactive& u, float dt, int limit = 200) {
        Ref<GameObject> ref(g);
        Timeline t;
        for (int f = 1; f <= limit; ++f) {
            w.frame(dt);
            if (!ref || ref->destroyed()) {
                if (!t.ending) t.ending = -1;
                t.off = f;
                return t;
            }
            if (!t.ending && !u.IsActive) t.ending = f;
            if (!ref->activeSelf()) {
                t.off = f;
                return t;
            }
        }
        return t;
    }
};

TEST_F(UnactiveTest, TimerTimelines) {
    struct Case {
        const char* what;
        float startDelay, timer, endDelay;
        int ending, off;
    } cases[] = {
        // Start delay out at frame 4 (1 s); 8 frames of countdown; the end routine starts one frame
        // after it reached zero (frame 13, 3.25 s) and the object goes off 0.5 s later.
        {"start 1, timer 2, end 0.5", 1, 2, 0.5f, 13, 15},
        {"timer 0 ends on the first frame after the start delay", 1, 0, 0, 5, 6},
        {"negative timer behaves as 0", 1, -3, 0, 5, 6},
        {"no start delay", 0, 0.5f, 0, 4, 5},
        {"countdown not a whole number of frames", 0, 0.3f, 0.25f, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* g = nullptr;
        Unactive& u =
            make(UnactiveOn::Timer, Unactive_Destroy::Unactive, c.timer, c.startDelay, c.endDelay, &g);
        g->setActive(true);
        EXPECT_TRUE(u.IsActive);
        Timeline t = run(*g, u, kQuarter);
        EXPECT_EQ(t.ending, c.ending);
        EXPECT_EQ(t.off, c.off);
        EXPECT_FALSE(g->destroyed());
        w.destroy(*g);
        w.frame(0);
    }
    EXPECT_TRUE(w.log().lines().empty());
}

TEST_F(UnactiveTest, ReactivationCountsFromTheActivationWithoutTheStartDelay) {
    GameObject* g = nullptr;
    Unactive& u = make(UnactiveOn::Timer, Unactive_Destroy::Unactive, 2, 1, 0.5f, &g);
    g->setActive(true);
    ASSERT_EQ(run(*g, u, kQuarter).off, 15);
    // Second life: 8 frames of countdown at once, end routine on the 9th, off two frames later.
    g->setActive(true);
    EXPECT_TRUE(u.IsActive);
    Timeline second = run(*g, u, kQuarter);
    EXPECT_EQ(second.ending, 9);
    EXPECT_EQ(second.off, 11);
}

TEST_F(UnactiveTest, SwitchedOffByOtherCodeWhileEndingDropsTheFinalAction) {
    GameObject* g = nullptr;
    Unactive& u = make(UnactiveOn::Timer, Unactive_Destroy::Destroy, 0.5f, 0, 1, &g);
    Ref<GameObject> ref(*g);
    g->setActive(true);
    frames(4, kQuarter);  // end routine started in frame 4, due in frame 8
    ASSERT_FALSE(u.IsActive);
    g->setActive(false);  // a pool takes it back meanwhile
    frames(10, kQuarter);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->destroyed());
    // Activated again: the watch starts over and the object is destroyed after a full timeline.
    g->setActive(true);
    EXPECT_TRUE(u.IsActive);
    frames(6, kQuarter);  // countdown 2 frames, end routine in frame 3, destruction due in frame 7
    EXPECT_TRUE(ref);
    w.frame(kQuarter);
    EXPECT_FALSE(ref);
}

TEST_F(UnactiveTest, TimeScaleZeroHoldsEveryPhase) {
    GameObject* g = nullptr;
    Unactive& u = make(UnactiveOn::Timer, Unactive_Destroy::Unactive, 2, 1, 0.5f, &g);
    g->setActive(true);
    int frame = 0;
    auto pauseAt = [&](int at) {
        for (; frame < at; ++frame) w.frame(kQuarter);
        const bool ending = !u.IsActive;
        w.time().setTimeScale(0);
        frames(20, kQuarter);
        EXPECT_EQ(!u.IsActive, ending);
        EXPECT_TRUE(g->activeSelf());
        w.time().setTimeScale(1);
    };
    pauseAt(2);   // in the start delay
    pauseAt(8);   // in the countdown
    pauseAt(14);  // in the end delay
    EXPECT_FALSE(u.IsActive);
    w.frame(kQuarter);  // frame 15 of the unpaused timeline
    EXPECT_FALSE(g->activeSelf());
}

TEST_F(UnactiveTest, PooledTemplateSwitchesItselfOffAndStartsOverWhenHandedOutAgain) {
    GameObject& purse = w.createObject("Purse");
    purse.tag = "Purse";
    purse.transform().setPosition({0, 4, 0});
    GameObject& pop = w.instantiate(w.loadTemplate("behaviours/effect.json"));
    auto& u = *pop.getComponent<Unactive>();
    // Start delay 2 frames, countdown 4, end routine on the next, off one frame later.
    Timeline first = run(pop, u, kQuarter);
    EXPECT_EQ(first.ending, 7);
    EXPECT_EQ(first.off, 8);
    EXPECT_GT(pop.transform().position().y, 3);  // it flew toward the purse meanwhile
    // The pool hands it out again somewhere else: no start delay this time.
    pop.transform().setPosition({0, -4, 0});
    pop.setActive(true);
    Timeline second = run(pop, u, kQuarter);
    EXPECT_EQ(second.ending, 5);
    EXPECT_EQ(second.off, 6);
    EXPECT_TRUE(w.log().lines().empty());
}

// A ball resting on a plane; 1/64 s frames and steps keep the timeline exact.
class UnactiveRestTest : public UnactiveTest {
protected:
    static constexpr float kStep = 1.0f / 64.0f;
    void SetUp() override {
        w.time().setFixedDeltaTime(kStep);
        Physics::setSleepTime(w, 0.25f);
        w.createObject("Ground").addComponent<PlaneCollider>();
    }
    GameObject& ball(bool body) {
        GameObject& g = dormant("Ball", {0, 0.5f, 0});
        g.addComponent<SphereCollider>().radius = 0.5f;
        if (body) g.addComponent<Rigidbody>();
        return g;
    }
};

TEST_F(UnactiveRestTest, SleepingBodyIsDestroyedAfterTheStartDelayAndTheEndDelay) {
    GameObject& g = ball(true);
    auto& u = g.addComponent<Unactive>();
    u.unactiveOn = UnactiveOn::Sleep_RB;
    u.FinalAction = Unactive_Destroy::Destroy;
    u.StartDelay = 1;
    u.EndDelay = 0.25f;
    auto* rb = g.getComponent<Rigidbody>();
    g.setActive(true);
    Ref<GameObject> ref(g);
    // The body falls asleep well before the start delay runs out (frame 64); nothing happens yet.
    int asleep = 0;
    for (int f = 1; f <= 64; ++f) {
        w.frame(kStep);
        if (!asleep && rb->isSleeping()) asleep = f;
    }
    ASSERT_GT(asleep, 0);
    EXPECT_LT(asleep, 64);
    EXPECT_TRUE(u.IsActive);
    // The first physics step after the start delay starts the end routine; 16 frames later it is gone.
    w.frame(kStep);
    EXPECT_FALSE(u.IsActive);
    frames(15, kStep);
    ASSERT_TRUE(ref);
    EXPECT_FALSE(ref->destroyed());
    w.frame(kStep);
    EXPECT_FALSE(ref);
}

TEST_F(UnactiveRestTest, RestWatchWaitsForSleepAndNeedsABody) {
    struct Case {
        const char* what;
        bool body;
        UnactiveOn on;
        bool off;
    } cases[] = {
        {"body at rest", true, UnactiveOn::Sleep_RB, true},
        {"no rigid body: stays on", false, UnactiveOn::Sleep_RB, false},
        {"timer mode ignores the sleeping body", true, UnactiveOn::Timer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& g = ball(c.body);
        auto& u = g.addComponent<Unactive>();
        u.unactiveOn = c.on;
        u.Timer = 100;
        g.setActive(true);
        frames(120, kStep);
        EXPECT_EQ(!g.activeSelf(), c.off);
        w.destroy(g);
        w.frame(kStep);
    }
}

TEST_F(UnactiveRestTest, AwakeBodyKeepsTheObjectOn) {
    GameObject& g = ball(true);
    auto& u = g.addComponent<Unactive>();
    u.unactiveOn = UnactiveOn::Sleep_RB;
    g.setActive(true);
    auto* rb = g.getComponent<Rigidbody>();
    for (int f = 0; f < 120; ++f) {
        rb->wakeUp();
        rb->setVelocity({1, 0, 0});
        w.frame(kStep);
    }
    EXPECT_TRUE(g.activeSelf());
    EXPECT_TRUE(u.IsActive);
}

}  // namespace
}  // namespace sf::bhv
