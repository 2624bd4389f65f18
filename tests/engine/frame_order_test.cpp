// The order of one frame and of creation, activation and destruction callbacks.
#include <algorithm>

#include "test_support.h"

namespace sft {
namespace {

using sf::GameObject;
using sf::Routine;
namespace wait = sf::wait;

// Never finishes: it records the tag once for each time the frame loop resumes it. The tag is
// taken by value because the coroutine keeps its parameters across suspensions, where a reference
// to the caller's temporary would dangle.
Routine everyNextFrame(std::string tag) {
    for (;;) {
        co_await wait::nextFrame();
        events().push_back(tag);
    }
}
// Same loop, resumed at the end of a frame. Started in Start, it already records in that same
// frame.
Routine everyFrameEnd(std::string tag) {
    for (;;) {
        co_await wait::frameEnd();
        events().push_back(tag);
    }
}
// Same loop, resumed once per physics step, so a frame without a step leaves it waiting.
Routine everyPhysicsStep(std::string tag) {
    for (;;) {
        co_await wait::physicsStep();
        events().push_back(tag);
    }
}

using Events = std::vector<std::string>;

class FrameOrder : public EngineTest {
protected:
    // Goes straight through both lookups, so the scene must hold an object of that name with a
    // recorder on it.
    LifecycleRecorder& rec(const char* name) {
        return *world().find(name)->getComponent<LifecycleRecorder>();
    }
};

// Each object gets Awake and then OnEnable before the next object gets its Awake; the callbacks
// are not grouped into one pass of each kind.
TEST_F(FrameOrder, LoadedTreeIsCreatedThenActivatedBeforeAnythingElse) {
    world().loadScene("scenes/order.json");
    EXPECT_EQ(events(), (Events{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "C.Awake", "C.OnEnable"}));
    // References are resolved before the first creation callback, even to objects built later.
    EXPECT_TRUE(rec("A").peerSeenInAwake);
    EXPECT_TRUE(rec("C").peerSeenInAwake);
}

TEST_F(FrameOrder, PhasesOfAFrameRunInOrder) {
    world().time().setFixedDeltaTime(0.02f);
    world().loadScene("scenes/order.json");
    // The routines are started from Start, inside the first frame, so the first wait of each shows
    // where its resume point lies relative to the other phases.
    rec("A").hook = [](LifecycleRecorder& r, const std::string& cb) {
        if (cb == "Start") r.startRoutine(everyNextFrame("A.nextFrame"));
    };
    // The frame counter reads 1 during the second frame. B asks for C's destruction in the middle
    // of Update, yet C.Update and C.LateUpdate are still expected: destruction waits for the end
    // of the frame.
    rec("B").hook = [this](LifecycleRecorder& r, const std::string& cb) {
        if (cb == "Start") r.startRoutine(everyFrameEnd("B.frameEnd"));
        if (cb == "Update" && world().time().frameCount() == 1) world().destroy(*world().find("C"));
    };
    rec("C").hook = [](LifecycleRecorder& r, const std::string& cb) {
        if (cb == "Start") r.startRoutine(everyPhysicsStep("C.physicsStep"));
    };
    events().clear();

    world().frame(0.01f);  // less than one fixed step: no physics step
    // A.nextFrame is missing because its wait began in this very frame, while B.frameEnd comes at
    // once.
    EXPECT_EQ(events(), (Events{"A.Start", "B.Start", "C.Start", "A.Update", "B.Update", "C.Update",
                                "A.LateUpdate", "B.LateUpdate", "C.LateUpdate", "B.frameEnd"}));
    events().clear();

    world().frame(0.05f);  // 0.06 accumulated: three steps
    // Each step runs as a whole, all FixedUpdate calls and then the waiting routine, before the
    // next step begins.
    Events step{"A.FixedUpdate", "B.FixedUpdate", "C.FixedUpdate", "C.physicsStep"};
    Events want;
    for (int i = 0; i < 3; ++i) want.insert(want.end(), step.begin(), step.end());
    // The next-frame routine resumes between Update and LateUpdate, and C's removal comes after
    // the frame-end routines.
    Events rest{"A.Update",     "B.Update",     "C.Update",   "A.nextFrame", "A.LateUpdate",
                "B.LateUpdate", "C.LateUpdate", "B.frameEnd", "C.OnDisable", "C.OnDestroy"};
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(events(), want);
    EXPECT_EQ(world().time().physicsStepsThisFrame(), 3);
    EXPECT_EQ(world().time().frameCount(), 2);
}

TEST_F(FrameOrder, DestructionRunsDeactivationCallbacksFirstParentsBeforeChildren) {
    world().loadScene("scenes/order.json");
    world().frame(0.01f);
    events().clear();
    world().destroy(*world().find("A"));
    world().frame(0.01f);
    // Destruction comes last in the frame, so the final four events are enough and the Update
    // callbacks before them can be ignored. Both objects are deactivated before either gets
    // OnDestroy.
    Events tail(events().end() - 4, events().end());
    EXPECT_EQ(tail, (Events{"A.OnDisable", "B.OnDisable", "A.OnDestroy", "B.OnDestroy"}));
}

// One row runs a list of frames and checks the number of physics steps in the last of them.
struct StepCase {
    const char* name;
    float fixed, scale;
    std::vector<float> frames;
    int stepsInLast;
};

class PhysicsSteps : public EngineTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PhysicsSteps, CountPerFrameFollowsTheAccumulator) {
    const StepCase& c = GetParam();
    world().time().setFixedDeltaTime(c.fixed);
    world().time().setTimeScale(c.scale);
    auto& go = world().createObject("P");
    go.addComponent<LifecycleRecorder>();
    // This frame's time, multiplied by the scale, also enters the accumulator. With a 0.02 step
    // and frames of 0.01 and 0.01 the sum is 0.021, so rounding cannot lose the step.
    world().frame(0.001f);  // first frame: Start
    world().time().setTimeScale(c.scale);
    for (float dt : c.frames) {
        // Clearing before each frame leaves the events of the last one for the counts below.
        events().clear();
        world().frame(dt);
    }
    int fixedCalls = static_cast<int>(std::count(events().begin(), events().end(), "P.FixedUpdate"));
    EXPECT_EQ(fixedCalls, c.stepsInLast);
    EXPECT_EQ(world().time().physicsStepsThisFrame(), c.stepsInLast);
    // Update runs once however many steps the frame takes, even with none.
    EXPECT_EQ(std::count(events().begin(), events().end(), "P.Update"), 1);
}

// RemainderCarriesOver: 0.001 + 0.05 gives two steps and leaves 0.011; adding 0.03 makes 0.041,
// two more. LongFrameIsClamped: five seconds would be 250 steps of 0.02, but 16 are allowed.
INSTANTIATE_TEST_SUITE_P(Table, PhysicsSteps,
                         ::testing::Values(StepCase{"ShortFrame", 0.02f, 1, {0.01f}, 0},
                                           StepCase{"ShortFramesAddUp", 0.02f, 1, {0.01f, 0.01f}, 1},
                                           StepCase{"OneStep", 0.02f, 1, {0.02f}, 1},
                                           StepCase{"TwoStepsAndARemainder", 0.02f, 1, {0.05f}, 2},
                                           StepCase{"RemainderCarriesOver", 0.02f, 1, {0.05f, 0.03f}, 2},
                                           StepCase{"LongFrameIsClamped", 0.02f, 1, {5.0f}, 16},
                                           StepCase{"TimeScaleTwo", 0.02f, 2, {0.02f}, 2},
                                           StepCase{"TimeScaleZero", 0.02f, 0, {0.1f, 0.1f}, 0},
                                           StepCase{"SmallFixedStep", 0.002f, 1, {1.0f / 60}, 8}),
                         [](const ::testing::TestParamInfo<StepCase>& i) {
                             // The test framework needs unique names made of letters and digits,
                             // so the row names must keep to that.
                             return std::string(i.param.name);
                         });

TEST_F(FrameOrder, FirstFrameCallbackWaitsUntilActiveAndEnabledAndRunsOnce) {
    world().time().setFixedDeltaTime(1.0f);
    auto& go = world().createObject("D");
    auto& r = go.addComponent<LifecycleRecorder>();
    r.setEnabled(false);
    // Two separate obstacles: the component is disabled and its object inactive. Start has to wait
    // until both are gone.
    go.setActive(false);
    world().runFrames(2, 0.01f);
    go.setActive(true);
    world().runFrames(2, 0.01f);  // still disabled
    EXPECT_EQ(std::count(events().begin(), events().end(), "D.Start"), 0);
    events().clear();
    r.setEnabled(true);
    world().frame(0.01f);
    // Switching off and on between frames gives OnDisable and OnEnable again, but no second Start.
    r.setEnabled(false);
    r.setEnabled(true);
    world().frame(0.01f);
    EXPECT_EQ(events(), (Events{"D.OnEnable", "D.Start", "D.Update", "D.LateUpdate", "D.OnDisable",
                                "D.OnEnable", "D.Update", "D.LateUpdate"}));
}

TEST_F(FrameOrder, ObjectsCreatedDuringUpdateStartNextFrame) {
    world().time().setFixedDeltaTime(1.0f);
    auto& go = world().createObject("Spawner");
    auto& r = go.addComponent<LifecycleRecorder>();
    // The counter is 1 in the second frame only, so a single object is created, in the middle of
    // an Update pass.
    r.hook = [this](LifecycleRecorder&, const std::string& cb) {
        if (cb == "Update" && world().time().frameCount() == 1)
            world().createObject("Late").addComponent<LifecycleRecorder>();
    };
    world().runFrames(2, 0.01f);
    events().clear();
    world().frame(0.01f);
    // The new object's Start comes before all Update calls of this frame, even that of the older
    // Spawner.
    EXPECT_EQ(events(), (Events{"Late.Start", "Spawner.Update", "Late.Update", "Spawner.LateUpdate",
                                "Late.LateUpdate"}));
}

}  // namespace
}  // namespace sft
