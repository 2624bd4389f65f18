// Haptics and the publisher SDK stand-ins.
#include "platform/haptics.h"
#include "platform/publisher_sdk.h"
#include "ui_test_util.h"

namespace sf::uitest {
namespace {

// Every pattern is recorded and passed to the callback in call order, known or not. HeavyImpact
// shows up as 6.
TEST(Haptics, RecordsLogsAndNotifiesEveryPlay) {
    World w;
    w.log().capture(true);
    Haptics& h = Haptics::of(w);
    EXPECT_EQ(&h, &w.service<Haptics>());
    std::vector<int32_t> seen;
    // The callback captures nothing and reaches the vector through this pointer, so the vector
    // must outlive the plays.
    h.onPlayCtx = &seen;
    h.onPlay = [](void* ctx, int32_t p) { static_cast<std::vector<int32_t>*>(ctx)->push_back(p); };
    h.play(2, false);
    h.play(Haptics::HeavyImpact);
    h.play(42, false);
    h.play(-1, true);
    EXPECT_EQ(h.played(), (std::vector<int32_t>{2, 6, 42, -1}));
    EXPECT_EQ(seen, h.played());
    // The unknown 42 has its fallback off and adds no vibration; -1 has it on and adds the one.
    EXPECT_EQ(h.vibrations(), 1);  // only the unknown pattern with the fallback on
    ASSERT_EQ(w.log().lines().size(), 4u);
    EXPECT_EQ(w.log().lines()[0], "haptic 2");
    EXPECT_EQ(w.log().lines()[1], "haptic 6");
    EXPECT_NE(w.log().lines()[2].find("haptic 42"), std::string::npos);
    // A fresh world starts with nothing recorded.
    World w2;
    EXPECT_TRUE(Haptics::of(w2).played().empty());
}

// Reading the count does not raise it, init writes no log line, and a second world starts again
// from 0.
TEST(PublisherSdk, InitIsCountedPerWorld) {
    World w;
    w.log().capture(true);
    EXPECT_EQ(PublisherSdk::of(w).initCalls(), 0);
    PublisherSdk::of(w).init();
    EXPECT_EQ(PublisherSdk::of(w).initCalls(), 1);
    EXPECT_TRUE(w.log().lines().empty());
    World w2;
    EXPECT_EQ(PublisherSdk::of(w2).initCalls(), 0);
}

}  // namespace
}  // namespace sf::uitest
