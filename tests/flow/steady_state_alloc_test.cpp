/*
 * Counts heap allocations over a stretch of frames for each camera follow type, with the target
 * and the held pointer both moving and a win under way. Eleven frames run before the count starts,
 * so first-use allocations stay out of it.
 */
#include <cstdlib>
#include <new>

#include "flow/flow_fixture.h"
#include "support/alloc_counter.h"

namespace sf::flowtest {
namespace {

using SteadyState = FlowTest;

TEST_F(SteadyState, FramesOfPlayFollowAndCountUpDoNotAllocate) {
    for (const int32_t type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        open();
        frames(2);
        Transform& target = w->createObject("Target").transform();
        gm().StartGame();
        gm().SetCamera(&target, &target, 4);
        gm().SetCameraFollowType(static_cast<FollowType>(type));
        gm().FollowingTarget = true;
        gm().AddLevelMoney(40);
        w->input().press({100, 100});
        frames(10);
        gm().Win();
        frames(1);

        const long before = sf::test::allocations();
        // The win wait, the panel and the count-up to "40"; the routine's end (a one-off) is left out.
        for (int k = 0; k < 116; ++k) {
            target.setPosition({float(k) * 0.1f, 1, float(k)});
            w->input().move({100.0f + float(k), 100});
            frames(1);
        }
        EXPECT_EQ(sf::test::allocations() - before, 0);
        // Shows that the count-up reached its final value inside the measured frames, so the zero
        // above covers the label's changes too.
        EXPECT_EQ(text("WinMoneyLabel"), "40");
    }
}

}  // namespace
}  // namespace sf::flowtest
