// Timed routines: first step, waits, order of resumption, ownership and stopping.
#include <algorithm>
#include <stdexcept>

#include "support/alloc_counter.h"
#include "test_support.h"

namespace sft {
namespace {

using sf::GameObject;
using sf::Routine;
using sf::RoutineHandle;
namespace wait = sf::wait;
using Events = std::vector<std::string>;

// Logs "tag:0", waits once with `w`, then logs "tag:1".
Routine waitOnce(std::string tag, sf::detail::WaitAwaiter w) {
    // Runs at once, inside startRoutine. The tag and awaiter are taken by value, so they live in
    // the coroutine's own frame after the caller's temporaries are gone.
    events().push_back(tag + ":0");
    co_await w;
    events().push_back(tag + ":1");
}

// Has no end of its own, so it shows whether a routine is still alive. The wait comes before the
// log entry, so starting it logs nothing.
Routine tickEveryFrame(std::string tag) {
    for (;;) {
        co_await wait::nextFrame();
        events().push_back(tag);
    }
}

bool logged(const std::string& e) {
    return std::find(events().begin(), events().end(), e) != events().end();
}

class Routines : public EngineTest {
protected:
    // Makes a new object with its own RoutineHost on each call.
    RoutineHost& host(const char* name = "H") {
        return world().createObject(name).addComponent<RoutineHost>();
    }
};

TEST_F(Routines, FirstStepRunsInsideStartRoutine) {
    auto& h = host();
    h.startRoutine(waitOnce("r", wait::nextFrame()));
    // No frame has run yet, so the entry can only come from startRoutine itself.
    EXPECT_EQ(events(), (Events{"r:0"}));
}

// One way of asking for the shortest wait. `seconds` is ignored when `nextFrame` is set, and
// `name` becomes part of the test's name, so it may hold only letters, digits and underscores.
struct ZeroWait {
    const char* name;
    float seconds;
    bool nextFrame;
};

// Runs the same tests over all three forms: zero and negative seconds have to behave exactly like
// nextFrame.
class ShortWaits : public Routines, public ::testing::WithParamInterface<ZeroWait> {
protected:
    sf::detail::WaitAwaiter awaiter() const {
        return GetParam().nextFrame ? wait::nextFrame() : wait::seconds(GetParam().seconds);
    }
};

TEST_P(ShortWaits, StartedBetweenFramesResumeInTheNextFrame) {
    auto& h = host();
    // Gets the world past its first frame, the case that the next test covers separately.
    world().runFrames(3, 0.02f);
    h.startRoutine(waitOnce("r", awaiter()));
    EXPECT_FALSE(logged("r:1"));
    world().frame(0.02f);
    EXPECT_TRUE(logged("r:1"));
}

TEST_P(ShortWaits, StartedBeforeTheFirstFrameResumeInIt) {
    host().startRoutine(waitOnce("r", awaiter()));
    world().frame(0.02f);
    EXPECT_TRUE(logged("r:1"));
}

TEST_P(ShortWaits, StartedInUpdateResumeInTheNextFrameNotTheSameOne) {
    // Keeps the 0.04 s of this test well short of a physics step, so no step callback can show up
    // in the exact event lists below.
    world().time().setFixedDeltaTime(1.0f);
    auto& go = world().createObject("U");
    auto& r = go.addComponent<LifecycleRecorder>();
    events().clear();
    auto a = awaiter();
    r.hook = [a](LifecycleRecorder& self, const std::string& cb) {
        // The frame count is 0 only during the first frame, so the second Update does not start
        // another routine.
        if (cb == "Update" && self.time().frameCount() == 0) self.startRoutine(waitOnce("r", a));
    };
    world().frame(0.02f);
    // r:0 falls between Update and LateUpdate because the first step runs inside the hook. The
    // wait must not end in the resume phase of this same frame.
    EXPECT_EQ(events(), (Events{"U.Start", "U.Update", "r:0", "U.LateUpdate"}));
    events().clear();
    world().frame(0.02f);
    // Resuming comes after Update and before LateUpdate.
    EXPECT_EQ(events(), (Events{"U.Update", "r:1", "U.LateUpdate"}));
}

INSTANTIATE_TEST_SUITE_P(Table, ShortWaits,
                         ::testing::Values(ZeroWait{"SecondsZero", 0, false},
                                           ZeroWait{"SecondsNegative", -1, false},
                                           ZeroWait{"NextFrame", 0, true}),
                         [](const ::testing::TestParamInfo<ZeroWait>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(Routines, SecondsResumeOnTheFirstFrameWhoseClockReachedTheDueTime) {
    auto& h = host();
    world().frame(0.02f);                                 // t = 0.02
    h.startRoutine(waitOnce("r", wait::seconds(0.05f)));  // due 0.07
    world().runFrames(2, 0.02f);                          // t = 0.06
    EXPECT_FALSE(logged("r:1"));
    world().frame(0.02f);  // t = 0.08
    EXPECT_TRUE(logged("r:1"));
}

TEST_F(Routines, SecondsUnderTimeScaleZeroWaitUntilTheScaleReturns) {
    auto& h = host();
    world().time().setTimeScale(0);
    h.startRoutine(waitOnce("r", wait::seconds(0.1f)));
    // Four seconds of frames go by, but at scale 0 the clock the wait is measured on stands still.
    world().runFrames(200, 0.02f);
    EXPECT_FALSE(logged("r:1"));
    world().time().setTimeScale(1);
    world().runFrames(4, 0.02f);  // t = 0.08
    EXPECT_FALSE(logged("r:1"));
    // The fifth frame lands on the due time of 0.1 itself, where float rounding could go either
    // way, so the check waits for the sixth.
    world().runFrames(2, 0.02f);  // t = 0.12
    EXPECT_TRUE(logged("r:1"));
}

TEST_F(Routines, PhysicsStepWaitsForAStepAndFrameEndForTheEndOfTheFrame) {
    auto& h = host();
    world().time().setFixedDeltaTime(0.02f);
    h.startRoutine(waitOnce("p", wait::physicsStep()));
    h.startRoutine(waitOnce("e", wait::frameEnd()));
    world().frame(0.01f);  // no step in this frame
    EXPECT_FALSE(logged("p:1"));
    EXPECT_TRUE(logged("e:1"));
    // The two frames of 0.01 add up to one step of 0.02, which releases the physics wait.
    world().frame(0.01f);
    EXPECT_TRUE(logged("p:1"));
}

TEST_F(Routines, ResumeInTheOrderTheyStartedWaiting) {
    auto& h = host();
    h.startRoutine(waitOnce("a", wait::seconds(0.03f)));  // due 0.03
    h.startRoutine(tickEveryFrame("tick"));
    world().frame(0.02f);  // t = 0.02: tick resumes and waits again, after a
    h.startRoutine(waitOnce("b", wait::nextFrame()));
    h.startRoutine(waitOnce("c", wait::seconds(0)));
    events().clear();
    world().frame(0.02f);  // t = 0.04: all ready
    // The order is that of starting to wait, whatever the kind of wait. `a` has waited since
    // before the first frame, tick began again during it, and b and c came after.
    EXPECT_EQ(events(), (Events{"a:1", "tick", "b:1", "c:1"}));
}

TEST_F(Routines, DeactivationDropsRoutinesOfTheObjectAndItsChildrenForGood) {
    auto& parent = world().createObject("Parent");
    auto& child = world().createObject("Child", &parent.transform());
    auto& own = parent.addComponent<RoutineHost>();
    auto& below = child.addComponent<RoutineHost>();
    own.startRoutine(tickEveryFrame("own"));
    below.startRoutine(tickEveryFrame("below"));
    world().frame(0.02f);
    EXPECT_EQ(events(), (Events{"own", "below"}));
    // Only the parent is switched off; the child's routine must go as well because its object
    // becomes inactive with it.
    parent.setActive(false);
    world().frame(0.02f);
    parent.setActive(true);
    events().clear();
    world().runFrames(3, 0.02f);
    // Switching the object on again does not bring the dropped routines back.
    EXPECT_TRUE(events().empty());
}

TEST_F(Routines, DisablingTheComponentKeepsItsRoutines) {
    auto& h = host();
    h.startRoutine(tickEveryFrame("t"));
    h.setEnabled(false);
    world().runFrames(2, 0.02f);
    // Only the object's active state ends routines; the component's own enabled flag does not stop
    // them from resuming.
    EXPECT_EQ(events(), (Events{"t", "t"}));
}

TEST_F(Routines, StoppingByHandleAndStoppingAnEndedOneIsHarmless) {
    auto& h = host();
    RoutineHandle ended = h.startRoutine(waitOnce("e", wait::nextFrame()));
    world().frame(0.02f);
    EXPECT_TRUE(logged("e:1"));
    // The slot of the ended routine is free for the next one; the old handle must not reach it.
    RoutineHandle live = h.startRoutine(tickEveryFrame("live"));
    // Stopping twice through the old handle and once through an empty one must all be no-ops, and
    // `live` has to go on ticking.
    h.stopRoutine(ended);
    h.stopRoutine(ended);
    h.stopRoutine(RoutineHandle{});
    events().clear();
    world().frame(0.02f);
    EXPECT_EQ(events(), (Events{"live"}));
    h.stopRoutine(live);
    events().clear();
    world().runFrames(2, 0.02f);
    EXPECT_TRUE(events().empty());
}

Routine throwsAfterAWait() {
    events().push_back("before");
    co_await wait::nextFrame();
    // Thrown on a resume inside the frame, not inside startRoutine, so no caller in the test could
    // catch it.
    throw std::runtime_error("boom");
}

TEST_F(Routines, ARoutineThatThrowsEndsWithOneLogLine) {
    auto& h = host("Thrower");
    h.startRoutine(throwsAfterAWait());
    h.startRoutine(tickEveryFrame("other"));
    world().runFrames(3, 0.02f);
    ASSERT_EQ(world().log().lines().size(), 1u);
    // The line is made of the object's name, the component's type and the exception's text.
    EXPECT_EQ(world().log().lines()[0], "Thrower: RoutineHost.routine: boom");
    // Three entries for three frames: the exception did not cost the other routine a single turn.
    EXPECT_EQ(std::count(events().begin(), events().end(), "other"), 3);
}

// Takes a pointer to the handle because startRoutine returns it only after the first step. The
// wait has to come first, or *self would still be empty when it is read.
Routine stopsItself(RoutineHost* h, RoutineHandle* self) {
    co_await wait::nextFrame();
    h->stopRoutine(*self);
    // Still runs: stopping a routine from within does not cut it off mid-step, it only ends at its
    // next co_await.
    events().push_back("stopped");
    co_await wait::nextFrame();
    events().push_back("never");
}

Routine deactivatesItsObject(RoutineHost* h) {
    co_await wait::nextFrame();
    h->gameObject().setActive(false);
    events().push_back("deactivated");
    co_await wait::nextFrame();
    events().push_back("never");
}

TEST_F(Routines, ARoutineStoppingItselfOrDeactivatingItsObjectEndsAtItsNextWait) {
    auto& a = host("A");
    auto& b = host("B");
    RoutineHandle self;
    // `self` is filled in here, after the routine has reached its first wait, and must outlive the
    // frames below.
    self = a.startRoutine(stopsItself(&a, &self));
    b.startRoutine(deactivatesItsObject(&b));
    world().runFrames(4, 0.02f);
    EXPECT_EQ(events(), (Events{"stopped", "deactivated"}));
    EXPECT_TRUE(world().log().lines().empty());
}

Routine deactivatesAtOnce(RoutineHost* h) {
    h->gameObject().setActive(false);
    co_await wait::nextFrame();
    events().push_back("never");
}

TEST_F(Routines, ARoutineDeactivatingItsObjectInItsFirstStepNeverResumes) {
    auto& h = host();
    h.startRoutine(deactivatesAtOnce(&h));
    // The object is active again before any frame runs, so silence afterwards shows that the
    // routine was dropped and not merely paused.
    h.gameObject().setActive(true);
    world().runFrames(2, 0.02f);
    EXPECT_TRUE(events().empty());
}

}  // namespace
Routine waitsLongOrForFrameEnd(bool frameEnd) {
    if (frameEnd)
        co_await wait::frameEnd();
    else
        co_await wait::seconds(1000);
}

// A routine table grown for many routines has room for all of them to end, or to wait in one
// list, in the same frame: that frame takes nothing from the heap.
TEST_F(Routines, ManyEndingAndWaitingInOneFrameAllocateNothing) {
    // The first 300 routines grow the tables and stay waiting, since 1000 seconds never pass here.
    // The two frames let that growth settle before the count is taken.
    auto& h = host();
    for (int i = 0; i < 300; ++i)
        h.startRoutine(waitsLongOrForFrameEnd(false));  // past what a world starts with
    world().runFrames(2, 0.02f);
    const long before = sf::test::allocations();
    // The count covers the stop, 300 new starts and the frame that ends them all, so every one of
    // these has to reuse memory already held.
    h.stopAllRoutines();
    for (int i = 0; i < 300; ++i) h.startRoutine(waitsLongOrForFrameEnd(true));
    world().frame(0.02f);
    EXPECT_EQ(sf::test::allocations() - before, 0);
}

}  // namespace sft
