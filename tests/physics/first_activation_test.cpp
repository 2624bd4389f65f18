// Bodies built switched off with their level (the ragdoll before the throw) have their records
// made then: switching them on mid-level, or on again, takes nothing from the heap.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/physics.h"
#include "support/alloc_counter.h"
#include "support/test_content.h"

namespace sf::test {
namespace {

TEST(PhysicsFirstActivation, InactiveLimbsSwitchedOnMidLevelAllocateNothing) {
    World w{testContent()};
    w.log().capture(true);
    Prefab p = w.loadTemplate("physics/inactive_limbs.json");
    GameObject& warm = w.instantiate(p);
    GameObject& late = w.instantiate(p);
    // Trees never switched on give their room back when they go, mid-level or with the world.
    w.destroy(w.instantiate(p));
    w.instantiate(p);
    warm.setActive(true);
    w.runFrames(5, 0.02f);

    const long before = allocations();
    late.setActive(true);
    w.runFrames(20, 0.02f);
    late.setActive(false);
    w.runFrames(1, 0.02f);
    late.setActive(true);  // the slots again, with their lists' room
    w.runFrames(20, 0.02f);
    EXPECT_EQ(allocations() - before, 0);

    // And they are simulated: the lower limb hangs from the held upper one by its joint.
    const Vec3 upper = late.transform().find("Upper")->position();
    const Vec3 lower = late.transform().find("Upper/Lower")->position();
    EXPECT_NEAR(Vec3::distance(upper, lower), 0.45f, 0.1f);
    EXPECT_LT(lower.y, upper.y);
    EXPECT_TRUE(w.log().lines().empty()) << w.log().lines().front();
}

}  // namespace
}  // namespace sf::test
