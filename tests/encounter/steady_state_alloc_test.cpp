#include "encounter_fixture.h"
#include "support/alloc_counter.h"

namespace sf::enctest {
namespace {

using SteadyState = EncounterTest;

TEST_F(SteadyState, MeterWalkAndSteeredFlightDoNotAllocate) {
    begin(kWalkLevel);
    frames(10);
    // The meter and the walk (before the look trigger starts its routines).
    long before = sf::test::allocations();
    frames(60);
    EXPECT_EQ(sf::test::allocations() - before, 0) << "meter and walk";
    EXPECT_FALSE(ls().StartCheating);

    ASSERT_TRUE(frameUntil([&] { return ls().ObjectsToRemoveOnSlap[0]->activeSelf(); }, 600));
    ls().FrameFlight = true;  // the camera and label framing too
    ls().FlightPullBack = 0.1f;
    ls().FlightPullBackMax = 10;
    ls().Slap();
    ASSERT_TRUE(frameUntil([&] { return ls().CheaterGuyRagDoll->activeSelf(); }, 60));
    frames(30);  // the ragdoll's contacts settle into the engine's arrays
    w->input().press({270, 700});
    frames(1);
    before = sf::test::allocations();
    // The flight at 0.0016 s steps: distance label, steering force, camera follow and framing.
    for (int k = 1; k <= 40; ++k) {
        w->input().move({270.0f + 3.0f * static_cast<float>(k), 700});
        frames(1);
    }
    EXPECT_EQ(sf::test::allocations() - before, 0) << "flight";
    EXPECT_FALSE(ls().CollectButton->activeSelf()) << "still flying";
}

}  // namespace
}  // namespace sf::enctest
