// Scripted pointer and key input, as sampled at the frame's input step.
#include "test_support.h"

namespace sft {
namespace {

// Down and up mark the frame of a change, held the state in between. The defaulted comparison lets
// a test check all three at once.
struct Seen {
    bool down, held, up;
    bool operator==(const Seen&) const = default;
};

class InputSampling : public EngineTest {
protected:
    // Runs a frame before reading, so input scripted before the call is what that frame sampled.
    Seen frame() {
        world().frame(0.02f);
        const sf::Input& in = world().input();
        return {in.pointerDown(), in.pointerHeld(), in.pointerUp()};
    }
};

TEST_F(InputSampling, PressHoldRelease) {
    world().input().press({10, 20});
    EXPECT_EQ(frame(), (Seen{true, true, false}));
    EXPECT_EQ(world().input().pointerPosition(), (sf::Vec2{10, 20}));
    world().input().move({30, 40});
    EXPECT_EQ(frame(), (Seen{false, true, false}));
    EXPECT_EQ(world().input().pointerPosition(), (sf::Vec2{30, 40}));
    world().input().release();
    // In an ordinary release held is already false in the frame that reports up.
    EXPECT_EQ(frame(), (Seen{false, false, true}));
    EXPECT_EQ(frame(), (Seen{false, false, false}));
}

TEST_F(InputSampling, ATapBetweenTwoFramesIsOneFrameOfPressHeldAndRelease) {
    world().input().press({5, 5});
    world().input().release();
    // Both changes fall into one sample. Held is true here together with up, so code that only
    // looks at held does not miss the tap.
    EXPECT_EQ(frame(), (Seen{true, true, true}));
    EXPECT_EQ(frame(), (Seen{false, false, false}));
}

TEST_F(InputSampling, KeysTapAndHold) {
    sf::Input& in = world().input();
    in.tapKey(sf::key::Space);
    in.holdKey('d', true);
    world().frame(0.02f);
    EXPECT_TRUE(in.keyDown(sf::key::Space));
    EXPECT_TRUE(in.keyDown('d'));
    EXPECT_TRUE(in.key('d'));
    // The held 'd' key also drives the horizontal axis to its positive end.
    EXPECT_EQ(in.axisRaw("Horizontal"), 1.0f);
    world().frame(0.02f);
    // A tap ends by itself after one frame; a held key loses only its down flag and stays pressed
    // until holdKey is called with false.
    EXPECT_FALSE(in.keyDown(sf::key::Space));
    EXPECT_FALSE(in.key(sf::key::Space));
    EXPECT_FALSE(in.keyDown('d'));
    EXPECT_TRUE(in.key('d'));
    in.holdKey('d', false);
    world().frame(0.02f);
    EXPECT_FALSE(in.key('d'));
}

}  // namespace
}  // namespace sft
