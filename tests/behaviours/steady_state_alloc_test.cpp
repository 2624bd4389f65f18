// Steady frames and physics steps of the scene behaviours allocate nothing.
#include "behaviours/CollisionDetect.h"
#include "behaviours/MoveTo.h"
#include "behaviours/Unactive.h"
#include "behaviours/lookAtCamera.h"
#include "behaviours/raycastDetect.h"
#include "behaviours_fixture.h"
#include "support/alloc_counter.h"

namespace sf::bhv {
namespace {

// Builds one world with the behaviours at work, lets it settle for 60 frames, then compares the
// allocation counter before and after 120 more. The closing checks show that the behaviours were
// really running, since idle ones would allocate nothing either.
TEST_F(BehaviourTest, SteadyFramesOfEveryBehaviourAllocateNothing) {
    w.time().setFixedDeltaTime(0.02f);
    w.loadScene("behaviours/contacts.json");  // a resting ball: stay notifications every step
    w.loadScene("behaviours/ray.json");
    auto* ray = obj("Caster").getComponent<raycastDetect>();
    // Casters in every phase, with debug lines.
    for (CastType type : {CastType::PhysicsStep, CastType::LateFrame}) {
        GameObject& g = w.createObject("Caster2");
        g.addComponent<RelayProbe>();
        auto& r = g.addComponent<raycastDetect>();
        r.casttype = type;
        // All bits set, so every layer is hit.
        r.LayerMask = -1;
        r.Distance = 10;
        r.DebugRay = Debuging::GreenLine;
        r.Targets = ray->Targets;
    }
    GameObject& cam = w.createObject("Main Camera");
    cam.tag = "MainCamera";
    cam.addComponent<Camera>();
    cam.transform().setPosition({0, 3, -10});
    GameObject& label = w.createObject("Label");
    label.addComponent<lookAtCamera>();
    GameObject& goal = w.createObject("Goal");
    goal.tag = "Goal";
    GameObject& coin = w.createObject("Coin");
    auto& m = coin.addComponent<MoveTo>();
    m.Tag = "Goal";
    GameObject& seeker = w.createObject("Seeker");
    // Keeps the failing lookup inside the measured frames, next to the coin, whose lookup
    // succeeds.
    seeker.addComponent<MoveTo>().Tag = "Nobody";  // searched for every frame
    for (UnactiveOn on : {UnactiveOn::Timer, UnactiveOn::Sleep_RB}) {
        GameObject& g = dormant("Effect", {5, 3, 0});
        g.addComponent<SphereCollider>();
        g.addComponent<Rigidbody>().useGravity = false;
        auto& u = g.addComponent<Unactive>();
        u.unactiveOn = on;
        // Far longer than the three seconds this test runs, so the countdown is still going at the
        // end.
        u.Timer = 1000;
        g.setActive(true);
        g.getComponent<Rigidbody>()->setVelocity({0, 0, 1});  // kept awake: the rest watch runs every step
    }

    w.runFrames(60, 1.0f / 60.0f);  // warm-up: contacts begun, lists and probes grown
    for (auto* p : {obj("Ball").getComponent<RelayProbe>(), obj("Caster").getComponent<RelayProbe>()}) {
        // The probes add notes during the measured frames, and the reserve keeps the growth of
        // their vectors out of the count.
        p->notes.reserve(4096);
        p->inStep.reserve(4096);
    }
    // obj() returns only the first match and two objects share this name, hence the loop.
    for (auto& o : w.objects())
        if (o->name == "Caster2") {
            o->getComponent<RelayProbe>()->notes.reserve(4096);
            o->getComponent<RelayProbe>()->inStep.reserve(4096);
        }
    const long before = test::allocations();
    for (int f = 0; f < 120; ++f) {
        // Goal and camera move each frame, so the follower and the billboard have new work to do.
        goal.transform().setPosition({float(f) * 0.1f, 0, 0});
        cam.transform().setPosition({float(f) * 0.05f, 3, -10});
        w.frame(1.0f / 60.0f);
    }
    // Checked before the lookups below, whose string arguments and messages may allocate
    // themselves.
    EXPECT_EQ(test::allocations() - before, 0);
    // The count includes the warm-up: 180 frames of 1/60 s are 3 s, or about 150 steps of 0.02 s.
    EXPECT_GT(obj("Ball").getComponent<RelayProbe>()->count("C.Stay"), 100);
    EXPECT_GT(obj("Caster").getComponent<RelayProbe>()->count("On"), 100);
    for (auto& o : w.objects()) {
        if (o->name == "Effect") {
            // Still on, so neither the countdown nor the rest watch ended early.
            EXPECT_TRUE(o->activeSelf());
        }
    }
}

}  // namespace
}  // namespace sf::bhv
