// Time hiccups: 5-second stalls land in every phase of real levels (walk, the slow-motion wait,
// the flight, the payout). Each stalled frame counts as exactly the 1/3 s clamp, the physics does
// not explode, the levels still finish with flights at rest, and routines of every kind keep
// their order through the stall.
#include <gtest/gtest.h>

#include <vector>

#include "reliability/played_world.h"

namespace rel {
namespace {

// Routines of every kind of wait; each resume is logged with the order in which its wait began.
class WaitRecorder final : public sf::Component {
public:
    struct Resume {
        int64_t frame;
        int list;  // 0: frame and seconds waits, 1: end of frame, 2: physics step
        int id;
        int64_t waitSeq;
    };
    std::vector<Resume> log;
    int64_t seq = 0;

    void startAll() {
        const float periods[] = {0.05f, 0.1f, 0.2f, 0.3f, 0.6f};
        for (int i = 0; i < 5; ++i) startRoutine(seconds(i, periods[i]));
        startRoutine(nextFrame(10));
        startRoutine(frameEnd(20));
        startRoutine(physicsStep(30));
    }

private:
    void note(int list, int id, int64_t s) { log.push_back({time().frameCount(), list, id, s}); }
    sf::Routine seconds(int id, float p) {
        for (;;) {
            const int64_t s = ++seq;
            co_await sf::wait::seconds(p);
            note(0, id, s);
        }
    }
    sf::Routine nextFrame(int id) {
        for (;;) {
            const int64_t s = ++seq;
            co_await sf::wait::nextFrame();
            note(0, id, s);
        }
    }
    sf::Routine frameEnd(int id) {
        for (;;) {
            const int64_t s = ++seq;
            co_await sf::wait::frameEnd();
            note(1, id, s);
        }
    }
    sf::Routine physicsStep(int id) {
        for (;;) {
            const int64_t s = ++seq;
            co_await sf::wait::physicsStep();
            note(2, id, s);
        }
    }
};

constexpr float kStall = 5.0f, kClamp = 1.0f / 3.0f;

TEST(TimeHiccups, StallsInEveryPhaseOfRealLevelsKeepTheClampThePhysicsAndTheRoutineOrder) {
    PlayedWorld p(3);
    sf::World& w = p.world();
    auto& rec = w.createObject("Recorder").addComponent<WaitRecorder>();
    rec.startAll();
    FlightWatch flights;
    int stalls = 0;
    std::vector<int> stalledPhases(4, 0);  // walking or sitting, awaiting the slap, flying, at rest
    for (int64_t f = 1; !p.player().finished(); ++f) {
        ASSERT_LT(f, 3 * 60 * 60) << "the levels did not finish";
        const bool stall = f % 37 == 0;
        const float scale = w.time().timeScale();
        const double before = w.time().timeExact();
        const size_t logged = rec.log.size();
        const int64_t frame = w.time().frameCount();
        if (stall) {
            sf::LevelScript* l = sf::LevelScript::init.get();
            const bool slapped = l && l->Slapped;
            ++stalledPhases[!l        ? 0
                            : slapped ? (l->CollectButton->activeSelf() ? 3 : 2)
                                      : (scale < 1 ? 1 : 0)];
            ++stalls;
        }
        if (!p.frame(stall ? kStall : 1 / 60.0f)) break;
        const sf::Time& t = w.time();
        if (stall) {
            EXPECT_EQ(t.unscaledDeltaTime(), kClamp);
            EXPECT_EQ(float(t.timeExact() - before), kClamp * scale);
        }
        ASSERT_EQ(nonFiniteTransform(w), "") << "frame " << f;
        // The game's own flights reach ~210 m/s off the trampolines; an explosion goes far past that.
        for (auto& o : w.objects()) {
            if (auto* b = o->getComponent<sf::Rigidbody>(); b && o->activeInHierarchy()) {
                ASSERT_LT(b->velocity().magnitude(), 500.0f) << o->path() << " at frame " << f;
            }
        }
        ASSERT_TRUE(flights.update(w, 30)) << "a flight did not come to rest";

        // This frame's resumes: per-frame waits in the order they began, each routine at most once;
        // the end-of-frame one once; the physics-step one once per step.
        int64_t lastSeq = 0;
        int perFrame[40] = {}, stepResumes = 0;
        for (size_t i = logged; i < rec.log.size(); ++i) {
            const auto& r = rec.log[i];
            ASSERT_EQ(r.frame, frame);
            if (r.list == 2) {
                ++stepResumes;
                continue;
            }
            if (r.list == 0) {
                EXPECT_GT(r.waitSeq, lastSeq) << "per-frame waits resumed out of order in frame " << f;
                lastSeq = r.waitSeq;
            }
            EXPECT_EQ(++perFrame[r.id], 1) << "routine " << r.id << " resumed twice in frame " << f;
        }
        EXPECT_EQ(perFrame[10], 1);
        EXPECT_EQ(perFrame[20], 1);
        EXPECT_EQ(stepResumes, t.physicsStepsThisFrame());
        // A stall is longer than every period: each seconds routine comes due and resumes, once.
        if (stall && scale * kClamp >= 0.6f) {
            for (int id = 0; id < 5; ++id)
                EXPECT_EQ(perFrame[id], 1) << "routine " << id << " in stalled frame " << f;
        }
        if (HasFailure()) return;
    }
    for (const auto& l : p.player().levels()) {
        EXPECT_LT(l.distance, 1000) << l.level;
    }
    EXPECT_EQ(flights.flights(), 3);
    for (int phase = 0; phase < 4; ++phase)
        EXPECT_GT(stalledPhases[phase], 0) << "no stall in phase " << phase;
    std::printf("%d stalls: %d walking or sitting, %d awaiting the slap, %d in flight, %d at rest\n", stalls,
                stalledPhases[0], stalledPhases[1], stalledPhases[2], stalledPhases[3]);
}

}  // namespace
}  // namespace rel
