// The clock: scaled frame time, the fixed step and the long-frame clamp.
#include "test_support.h"

namespace sft {
namespace {

// The loop has no exit, so the routine runs for as long as its host does. It holds raw pointers,
// and both the vector and the clock must stay valid while frames run.
sf::Routine readsDeltaInSteps(std::vector<float>* out, sf::Time* t) {
    for (;;) {
        co_await sf::wait::physicsStep();
        out->push_back(t->deltaTime());
    }
}

class Clock : public EngineTest {};

// Frames of 0.001 and 0.05 seconds add up to 0.051. The first is too short for a 0.02 step, and
// the second brings two steps and leaves 0.011 over. Update and LateUpdate each read once per
// frame, which gives four frame readings. The routine is checked beside the callback because it
// resumes in the same phase and must see the same delta.
TEST_F(Clock, DeltaTimeReadsTheFixedStepInsideThePhysicsPhase) {
    auto& go = world().createObject("P");
    auto& r = go.addComponent<LifecycleRecorder>();
    std::vector<float> fixedSeen, frameSeen, stepRoutineSeen;
    sf::Time& t = world().time();
    r.hook = [&](LifecycleRecorder&, const std::string& cb) {
        if (cb == "FixedUpdate") fixedSeen.push_back(t.deltaTime());
        if (cb == "Update" || cb == "LateUpdate") frameSeen.push_back(t.deltaTime());
    };
    go.addComponent<RoutineHost>().startRoutine(readsDeltaInSteps(&stepRoutineSeen, &t));
    t.setFixedDeltaTime(0.02f);
    world().frame(0.001f);
    world().frame(0.05f);
    EXPECT_EQ(fixedSeen, (std::vector<float>{0.02f, 0.02f}));
    EXPECT_EQ(stepRoutineSeen, (std::vector<float>{0.02f, 0.02f}));
    EXPECT_EQ(frameSeen, (std::vector<float>{0.001f, 0.001f, 0.05f, 0.05f}));
    EXPECT_FALSE(t.inFixedStep());
}

TEST_F(Clock, FixedStepChangeTakesEffectFromTheNextStep) {
    auto& go = world().createObject("P");
    auto& r = go.addComponent<LifecycleRecorder>();
    sf::Time& t = world().time();
    std::vector<float> seen;
    r.hook = [&](LifecycleRecorder&, const std::string& cb) {
        if (cb != "FixedUpdate") return;
        // Changing the step before reading the delta proves that the step in progress is
        // unaffected. The later 0.04 readings prove that the change was kept.
        if (seen.empty()) t.setFixedDeltaTime(0.04f);
        seen.push_back(t.deltaTime());  // this step keeps its own length
    };
    t.setFixedDeltaTime(0.02f);
    world().frame(0.001f);
    world().frame(0.099f);  // 0.1 in all: one step of 0.02, then two of 0.04
    EXPECT_EQ(seen, (std::vector<float>{0.02f, 0.04f, 0.04f}));
    EXPECT_FLOAT_EQ(t.fixedDeltaTime(), 0.04f);
}

TEST_F(Clock, ALongFrameCountsAsTheMaximumDeltaTime) {
    sf::Time& t = world().time();
    t.setFixedDeltaTime(0.02f);
    // Five seconds count as a third of a second, for unscaled time too. 0.3333 / 0.02 is 16.67, so
    // 16 whole steps run.
    world().frame(5.0f);
    EXPECT_EQ(t.deltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(t.unscaledDeltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(t.time(), 1.0f / 3.0f);
    EXPECT_EQ(t.physicsStepsThisFrame(), 16);
    EXPECT_EQ(t.frameCount(), 1);
}

TEST_F(Clock, TimeScaleScalesFrameTimeButNotUnscaledTime) {
    sf::Time& t = world().time();
    t.setTimeScale(0.5f);
    world().frame(0.1f);
    EXPECT_FLOAT_EQ(t.deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(t.time(), 0.05f);
    EXPECT_FLOAT_EQ(t.unscaledTime(), 0.1f);
    // At scale zero a frame still runs, but its delta is 0 and the total stays at the 0.05 reached
    // before.
    t.setTimeScale(0);
    world().frame(0.1f);
    EXPECT_EQ(t.deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(t.time(), 0.05f);
}

TEST_F(Clock, ChangesAreReportedToTheListener) {
    sf::Time& t = world().time();
    std::vector<std::pair<std::string, float>> seen;
    t.onChangeCtx = &seen;
    // The lambda captures nothing and reaches the vector through the context pointer, so the cast
    // must name exactly the type stored in onChangeCtx.
    t.onChange = [](void* ctx, const char* what, float v) {
        static_cast<std::vector<std::pair<std::string, float>>*>(ctx)->push_back({what, v});
    };
    t.setTimeScale(0.25f);
    t.setFixedDeltaTime(0.01f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "timeScale");
    EXPECT_EQ(seen[0].second, 0.25f);
    EXPECT_EQ(seen[1].first, "fixedDeltaTime");
    EXPECT_EQ(seen[1].second, 0.01f);
}

}  // namespace
}  // namespace sft
