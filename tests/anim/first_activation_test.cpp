// Objects that start a level switched off (a rig and its effects waiting for the slap) are made
// ready when the level is built: switching one on mid-level takes nothing from the heap.
#include <gtest/gtest.h>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/ik.h"
#include "platform/render.h"
#include "support/alloc_counter.h"
#include "support/test_content.h"

namespace sf::test {
namespace {

TEST(FirstActivation, AnInactiveRigWithEffectsSwitchedOnMidLevelAllocatesNothing) {
    World w{testContent()};
    w.log().capture(true);
    Prefab p = w.loadTemplate("anim/effect_rig.json");
    GameObject& warm = w.instantiate(p);
    GameObject& late = w.instantiate(p);
    // Another one already running, so the services it needs exist, as in a level.
    warm.setActive(true);
    w.runFrames(5, 0.02f);

    const long before = allocations();
    late.setActive(true);
    w.runFrames(40, 0.02f);  // past the second burst
    EXPECT_EQ(allocations() - before, 0);

    // And it runs as the other one does: posed alike, its effect playing.
    auto* ps = late.getComponent<ParticleSystem>();
    EXPECT_GE(ps->particleCount(), 30);
    Transform* hand = late.transform().find("Arm/Hand");
    EXPECT_EQ(hand->localPosition(), warm.transform().find("Arm/Hand")->localPosition());
    EXPECT_TRUE(w.log().lines().empty()) << w.log().lines().front();
}

}  // namespace
}  // namespace sf::test
