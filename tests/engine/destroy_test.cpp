// Deferred destruction: objects go away at the end of the frame, children and routines with them.
#include <algorithm>

#include "support/alloc_counter.h"
#include "test_support.h"

namespace sft {
namespace {

using sf::GameObject;
using sf::Ref;
using Events = std::vector<std::string>;

// The tests build small object trees, request destruction from outside or from inside a lifecycle
// callback, and run frames to see what is left. Recorders and routines write to one shared event
// list, which tests clear after a warm-up frame so that start-up callbacks don't mix with the
// teardown being checked. This endless routine adds its tag each time it resumes, so a missing tag
// shows that the routine was dropped along with its owner.
sf::Routine tick(std::string tag) {
    for (;;) {
        co_await sf::wait::nextFrame();
        events().push_back(tag);
    }
}

class Destruction : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The longest test here runs five frames of 0.02 s, 0.1 s in total, well short of one 1 s
        // step.
        world().time().setFixedDeltaTime(1.0f);  // keep physics steps out of the recorded order
    }
};

TEST_F(Destruction, ReferencesTestFalseOnlyAfterTheFrameEnds) {
    auto& parent = world().createObject("Parent");
    auto& child = world().createObject("Child", &parent.transform());
    auto& rec = child.addComponent<LifecycleRecorder>();
    Ref<GameObject> p(parent), c(child);
    Ref<LifecycleRecorder> r(rec);
    bool aliveInLate = false;
    // The hook requests destruction in Update and samples the references in LateUpdate of the same
    // frame, which proves that the request alone does not invalidate them. Only the parent is
    // destroyed explicitly; the child and its component must follow.
    rec.hook = [&](LifecycleRecorder&, const std::string& cb) {
        if (cb == "Update") world().destroy(parent);
        if (cb == "LateUpdate") aliveInLate = p && c && r;
    };
    world().frame(0.02f);
    EXPECT_TRUE(aliveInLate);
    EXPECT_FALSE(p);
    EXPECT_FALSE(c);
    EXPECT_FALSE(r);
    EXPECT_EQ(world().objectCount(), 0u);
    EXPECT_THROW((void)r->Peer, sf::MissingReference);
}

TEST_F(Destruction, ADestroyedObjectsRoutinesAreGone) {
    auto& go = world().createObject("G");
    go.addComponent<RoutineHost>().startRoutine(tick("tick"));
    world().frame(0.02f);
    world().destroy(go);
    world().frame(0.02f);  // still ticks in its last frame
    // Dropping the tag from the last frame means that anything found after the next three frames
    // comes from a routine that outlived its object.
    events().clear();
    world().runFrames(3, 0.02f);
    EXPECT_TRUE(events().empty());
}

TEST_F(Destruction, DestroyingPartOfTheSubtreeFromItsOwnCallbacksIsSafe) {
    auto& parent = world().createObject("Parent");
    auto& child = world().createObject("Child", &parent.transform());
    auto& grandchild = world().createObject("Grandchild", &child.transform());
    // Both hooks ask to destroy objects that are already going away with the parent, so these
    // requests must not lead to a second teardown.
    parent.addComponent<LifecycleRecorder>().hook = [&](LifecycleRecorder&, const std::string& cb) {
        if (cb == "OnDisable") world().destroy(grandchild);
        if (cb == "OnDestroy") world().destroy(child);
    };
    child.addComponent<LifecycleRecorder>();
    grandchild.addComponent<LifecycleRecorder>();
    world().frame(0.02f);
    events().clear();
    world().destroy(parent);
    world().frame(0.02f);
    // A further frame gives any request queued during the teardown the chance to run, so a
    // repeated OnDestroy would show up in the counts below.
    world().frame(0.02f);
    EXPECT_EQ(world().objectCount(), 0u);
    EXPECT_EQ(std::count(events().begin(), events().end(), "Child.OnDestroy"), 1);
    EXPECT_EQ(std::count(events().begin(), events().end(), "Grandchild.OnDestroy"), 1);
}

TEST_F(Destruction, AParentAndThenItsChildDestroyedInOneFrameGoOnce) {
    auto& parent = world().createObject("Parent");
    auto& child = world().createObject("Child", &parent.transform());
    child.addComponent<LifecycleRecorder>();
    world().createObject("Other").addComponent<LifecycleRecorder>();
    world().frame(0.02f);
    events().clear();
    world().destroy(parent);
    world().destroy(child);
    world().frame(0.02f);
    // Only Other remains; the child's own request adds nothing to the one that already covers it
    // through its parent.
    EXPECT_EQ(world().objectCount(), 1u);
    EXPECT_EQ(std::count(events().begin(), events().end(), "Child.OnDestroy"), 1);
}

TEST_F(Destruction, AFailedLoadDuringUpdateLeavesTheFramesWalkIntact) {
    // Victim is destroyed in Update and a load fails right after; every other component still runs once.
    auto& victim = world().createObject("Victim");
    victim.addComponent<LifecycleRecorder>();
    auto& trigger = world().createObject("Trigger");
    trigger.addComponent<LifecycleRecorder>().hook = [&](LifecycleRecorder&, const std::string& cb) {
        // The frame count is 1 during the second frame, the one being recorded. The check on the
        // callback name keeps the load out of Trigger's other callbacks.
        if (cb != "Update" || world().time().frameCount() != 1) return;
        world().destroy(victim);
        EXPECT_THROW(world().loadScene("scenes/broken_late.json"), sf::LoadError);
    };
    world().createObject("X").addComponent<LifecycleRecorder>();
    world().createObject("Y").addComponent<LifecycleRecorder>();
    world().frame(0.02f);
    events().clear();
    world().frame(0.02f);
    // Victim still gets its LateUpdate in the frame that destroys it, and its teardown callbacks
    // come after everyone's LateUpdate. The failed load adds no events of its own.
    EXPECT_EQ(events(), (Events{"Victim.Update", "Trigger.Update", "X.Update", "Y.Update",
                                "Victim.LateUpdate", "Trigger.LateUpdate", "X.LateUpdate", "Y.LateUpdate",
                                "Victim.OnDisable", "Victim.OnDestroy"}));
    EXPECT_EQ(world().objectCount(), 3u);
}

// A load failing inside OnDestroy discards what it built while the outer teardown is under way; each
// teardown frees its own objects and no other.
TEST_F(Destruction, AFailedLoadInsideOnDestroyFreesOnlyWhatItBuilt) {
    constexpr int kDepth = 6;
    std::vector<GameObject*> roots;
    for (int i = 0; i < kDepth; ++i) {
        auto& r = world().createObject("R" + std::to_string(i));
        world().createObject("C" + std::to_string(i), &r.transform()).addComponent<LifecycleRecorder>();
        roots.push_back(&r);
    }
    auto& kept = world().createObject("Kept");
    kept.addComponent<LifecycleRecorder>();
    // With kDepth at 6, roots R0 to R4 each start a failing load from OnDestroy, while R5 is torn
    // down without one.
    for (int i = 0; i + 1 < kDepth; ++i) {
        roots[i]->addComponent<LifecycleRecorder>().hook = [this](LifecycleRecorder&, const std::string& cb) {
            if (cb == "OnDestroy") {
                EXPECT_THROW(world().loadScene("scenes/broken_late.json"), sf::LoadError);
            }
        };
    }
    world().frame(0.02f);
    events().clear();
    for (GameObject* r : roots) world().destroy(*r);
    world().frame(0.02f);
    // Six roots and six children are gone, and so is whatever the failed loads built, leaving just
    // Kept.
    EXPECT_EQ(world().objectCount(), 1u);
    for (int i = 0; i < kDepth; ++i)
        EXPECT_EQ(std::count(events().begin(), events().end(), "C" + std::to_string(i) + ".OnDestroy"), 1)
            << i;
    events().clear();
    world().frame(0.02f);
    EXPECT_EQ(events(), (Events{"Kept.Update", "Kept.LateUpdate"}));
}

// The lists the end of the frame frees through exist from the start: the first objects destroyed in a
// level (a subtree and a lone object in one frame) cost no allocation.
TEST_F(Destruction, TheFirstDestroysOfAWorldAllocateNothing) {
    auto& parent = world().createObject("Parent");
    for (int i = 0; i < 3; ++i) world().createObject("Child", &parent.transform());
    auto& lone = world().createObject("Lone");
    world().runFrames(3, 0.02f);
    // The count starts before the destroy calls, so it covers queuing the requests as well as
    // freeing the objects at the end of the frame.
    const long before = sf::test::allocations();
    world().destroy(parent);
    world().destroy(lone);
    world().frame(0.02f);
    EXPECT_EQ(sf::test::allocations() - before, 0);
    EXPECT_EQ(world().find("Parent"), nullptr);
    EXPECT_EQ(world().find("Lone"), nullptr);
}

TEST_F(Destruction, DestroyingAComponentLeavesItsObject) {
    auto& go = world().createObject("G");
    auto& rec = go.addComponent<LifecycleRecorder>();
    go.addComponent<RoutineHost>().startRoutine(tick("kept"));
    // The two routines run on the same object but belong to different components, so destroying
    // the recorder must end this one and leave the other running.
    rec.startRoutine(tick("dropped"));
    world().frame(0.02f);
    events().clear();
    world().destroy(rec);
    world().frame(0.02f);
    // Routines resume between Update and LateUpdate, and the one being dropped still gets its turn
    // in this last frame. OnDisable and OnDestroy come from the recorder alone, as the object
    // itself stays.
    EXPECT_EQ(events(),
              (Events{"G.Update", "kept", "dropped", "G.LateUpdate", "G.OnDisable", "G.OnDestroy"}));
    events().clear();
    world().frame(0.02f);
    EXPECT_EQ(events(), (Events{"kept"}));
    EXPECT_EQ(go.getComponent<LifecycleRecorder>(), nullptr);
}

}  // namespace
}  // namespace sft
