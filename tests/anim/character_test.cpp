/*
 * Drives a character with scripted input in 0.01 s steps and checks its motion, its ground contact
 * and its jump and land events. The fixture puts the movement and input components on one object,
 * subscribes a listener and runs one frame, so each test starts after the first-frame callbacks.
 * Expected positions come from the mover's own speed and gravity fields, not from copied numbers.
 */
#include "platform/character.h"

#include <gtest/gtest.h>

namespace sf::test {
namespace {

// Scripted input living on the character, as the game's input glue does.
struct ScriptedInput final : Component, ICharacterInput {
    float h = 0, v = 0;
    bool jumpHeld = false;
    float horizontal() override { return h; }
    float vertical() override { return v; }
    bool jump() override { return jumpHeld; }
};

// Counts events the way the game's glue subscribes to them.
struct Listener {
    int jumps = 0, lands = 0;
    Vec3 jumpVelocity, landVelocity;
    void OnJump(Vec3 v) {
        ++jumps;
        jumpVelocity = v;
    }
    void OnLand(Vec3 v) {
        ++lands;
        landVelocity = v;
    }
};

struct CharacterTest : ::testing::Test {
    // Declaration order matters: go is created in w, and mover and input are added to go, so each
    // must follow what it uses.
    World w;
    GameObject& go = w.createObject("Player");
    CharacterMovement& mover = go.addComponent<CharacterMovement>();
    ScriptedInput& input = go.addComponent<ScriptedInput>();
    Listener listener;
    CharacterTest() {
        // Matches the frame length used below, so a frame amounts to one physics step.
        w.time().setFixedDeltaTime(0.01f);
        mover.onJump.add<&Listener::OnJump>(&listener);
        mover.onLand.add<&Listener::OnLand>(&listener);
        w.frame(0.01f);  // first-frame callbacks; physics steps run from the next frame on
    }
    // Adding 0.5 rounds to the nearest count; a quotient just under 100 would otherwise be cut to
    // 99 frames.
    void seconds(float s) { w.runFrames(static_cast<int>(s / 0.01f + 0.5f), 0.01f); }
};

TEST_F(CharacterTest, WalksAtItsSpeedAndTurnsTowardTheMotion) {
    input.h = 1;
    seconds(1);
    EXPECT_NEAR(go.transform().position().x, mover.movementSpeed, 0.1f);
    EXPECT_EQ(go.transform().position().y, 0.0f);
    EXPECT_LT(Vec3::angle(go.transform().forward(), Vec3::right()), 0.5f);
    EXPECT_TRUE(mover.isGrounded());

    input.h = 0;
    input.v = -3;  // deflection past 1 is capped
    const Vec3 at = go.transform().position();
    seconds(1);
    EXPECT_NEAR(Vec3::distance(go.transform().position(), at), mover.movementSpeed, 0.1f);
}

TEST_F(CharacterTest, JumpRisesUnderGravityAndRaisesJumpThenLandOnce) {
    mover.jumpDuration = 0;  // gravity from the first step: a closed-form arc
    input.jumpHeld = true;
    w.frame(0.01f);
    EXPECT_EQ(listener.jumps, 1);
    EXPECT_EQ(listener.jumpVelocity.y, mover.jumpSpeed);
    EXPECT_FALSE(mover.isGrounded());

    float apex = 0;
    int steps = 0;
    // The limit of 500 steps, 5 s, makes a character that never lands fail the checks below
    // instead of hanging the run.
    while (!mover.isGrounded() && steps < 500) {
        w.frame(0.01f);
        apex = std::max(apex, go.transform().position().y);
        ++steps;
    }
    const float v = mover.jumpSpeed, g = mover.gravity;
    // Height v²/2g and flight time 2v/g of a throw from level ground. The tolerances allow for
    // motion in discrete steps.
    EXPECT_NEAR(apex, v * v / (2 * g), 0.1f);
    EXPECT_NEAR(steps * 0.01f, 2 * v / g, 0.03f);
    EXPECT_EQ(listener.lands, 1);
    // On level ground the landing speed equals the take-off speed, pointing down.
    EXPECT_NEAR(listener.landVelocity.y, -v, 0.4f);
    EXPECT_EQ(go.transform().position().y, 0.0f);

    seconds(1);  // still held: no second jump until the key is let go
    EXPECT_EQ(listener.jumps, 1);
    input.jumpHeld = false;
    w.frame(0.01f);
    input.jumpHeld = true;
    w.frame(0.01f);
    EXPECT_EQ(listener.jumps, 2);
}

TEST_F(CharacterTest, HoldingJumpLongerJumpsHigher) {
    // Each call has its own World, so both jumps start from the same state and differ only in how
    // long the key is held.
    auto apexFor = [](float hold) {
        World w;
        w.time().setFixedDeltaTime(0.01f);
        GameObject& go = w.createObject("P");
        go.addComponent<CharacterMovement>();
        auto& in = go.addComponent<ScriptedInput>();
        in.jumpHeld = true;
        float apex = 0;
        for (int i = 0; i < 200; ++i) {
            if (i * 0.01f >= hold) in.jumpHeld = false;
            w.frame(0.01f);
            apex = std::max(apex, go.transform().position().y);
        }
        return apex;
    };
    EXPECT_GT(apexFor(0.2f), apexFor(0.02f) + 0.5f);
}

TEST_F(CharacterTest, SubscribersAreKeptOnceAndCanLeaveDuringARaise) {
    mover.onJump.add<&Listener::OnJump>(&listener);  // a second subscription is the same one
    EXPECT_EQ(mover.onJump.size(), 1u);
    struct Leaver {
        CharacterMovement* m;
        int calls = 0;
        void OnJump(Vec3) {
            ++calls;
            // Removes itself while raise is still going through the subscribers, which must not
            // make it skip or repeat another.
            m->onJump.remove<&Leaver::OnJump>(this);
        }
    } leaver{&mover};
    mover.onJump.add<&Leaver::OnJump>(&leaver);
    mover.onJump.raise({0, 1, 0});
    mover.onJump.raise({0, 1, 0});
    EXPECT_EQ(leaver.calls, 1);
    // Two raises, two calls: the double subscription added nothing, and the leaver's departure
    // cost the listener no call.
    EXPECT_EQ(listener.jumps, 2);
    mover.onJump.remove<&Listener::OnJump>(&listener);
    EXPECT_EQ(mover.onJump.size(), 0u);
}

TEST_F(CharacterTest, GroundHeightAndCameraRelativeInput) {
    mover.groundHeight = 1.5f;
    GameObject& cam = w.createObject("Camera");
    cam.transform().setRotation(Quat::euler(30, 90, 0));  // looking down toward +x
    mover.cameraTransform = &cam.transform();
    input.v = 1;
    seconds(0.5f);
    EXPECT_NEAR(go.transform().position().y, 1.5f, 1e-4f);  // stands on the raised ground
    EXPECT_GT(go.transform().position().x, 1.0f);
    // The camera's 90 degree turn makes "forward" +x, so nothing goes to z. Its 30 degree tilt
    // must not push the character into the ground, which the height check covers.
    EXPECT_NEAR(go.transform().position().z, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace sf::test
