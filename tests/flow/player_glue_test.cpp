// Player controller glue: "Speed" from the joystick, joystick or keyboard movement, held jump, and
// one "jump" per jump across deactivation and re-activation.
#include <gtest/gtest.h>

#include "flow/CharacterKeyboardInput.h"
#include "flow/GameManager.h"
#include "flow/PlayerManager.h"
#include "platform/animation.h"
#include "platform/character.h"
#include "platform/joystick.h"
#include "platform/ui.h"
#include "support/alloc_counter.h"
#include "support/test_content.h"

namespace sf {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class PlayerGlueTest : public ::testing::Test {
protected:
    World w{sf::test::testContent()};
    GameObject* player = nullptr;
    CharacterKeyboardInput* in = nullptr;
    Animator* anim = nullptr;
    CharacterMovement* move = nullptr;
    int jumps = 0;
    Vec2 centre;
    float radius = 0;

    void SetUp() override {
        w.log().capture(true);
        w.loadScene("flow/scene.json");  // the game flow controller comes first
        w.loadScene("behaviours/player.json");
        player = w.find("Player");
        in = player->getComponent<CharacterKeyboardInput>();
        anim = player->getComponent<Animator>();
        move = player->getComponent<CharacterMovement>();
        anim->onParameterCtx = this;
        anim->onParameter = [](void* ctx, const Animator&, std::string_view name, AnimatorParameterType type,
                               float v) {
            if (name == "jump" && type == AnimatorParameterType::Trigger && v == 1)
                ++static_cast<PlayerGlueTest*>(ctx)->jumps;
        };
        GameManager::inst->StartGame();  // the main menu out of the way, as in play
        w.frame(kFrame);
        Vec2 min, size;
        GameManager::inst->UI.Joystick->getComponent<RectTransform>()->screenRect(min, size);
        centre = min + size * 0.5f;
        radius = std::min(size.x, size.y) * 0.5f;
        w.log().clearLines();  // the controller's own start-up trace
    }
    // Drags the joystick to `dir` (in units of its radius), one frame for the press and one for
    // the move. The press lands near the rim: the play menu's controls cover the middle.
    void drag(Vec2 dir) {
        if (!w.input().pointerHeld()) {
            w.input().press(centre + Vec2{-0.7f, -0.7f} * radius);
            w.frame(kFrame);
        }
        w.input().move(centre + dir * radius);
        w.frame(kFrame);
    }
    void letGo() {
        w.input().release();
        w.frame(kFrame);
    }
};

TEST_F(PlayerGlueTest, TakesTheControllersJoystickAndMovementOnCreation) {
    EXPECT_EQ(in->joy.get(), GameManager::inst->UI.Joystick->getComponent<Joystick>());
    EXPECT_EQ(player->getComponent<PlayerManager>()->controller.get(), move);
    EXPECT_TRUE(w.log().lines().empty());
}

TEST_F(PlayerGlueTest, SpeedIsTheJoystickDeflection) {
    struct Case {
        Vec2 dir;
        float speed;
    } cases[] = {{{0, 0}, 0}, {{0.6f, 0.8f}, 1}, {{0.3f, 0}, 0.3f}, {{0, -0.5f}, 0.5f}, {{3, 4}, 1}};
    for (bool usJoystick : {true, false}) {  // read whether or not the joystick moves the character
        in->usJoystick = usJoystick;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "usJoystick " << usJoystick << " dir " << c.dir.x << "," << c.dir.y);
            drag(c.dir);
            EXPECT_NEAR(anim->getFloat("Speed"), c.speed, 1e-3f);
            letGo();
            EXPECT_EQ(anim->getFloat("Speed"), 0);
        }
    }
}

TEST_F(PlayerGlueTest, MovementComesFromTheJoystickOrTheKeyboardAxes) {
    struct Case {
        const char* what;
        bool usJoystick, raw;
        float h, v;  // after two frames with the joystick at (0.6, 0.8) and Right + Down held
    } cases[] = {
        {"joystick", true, true, 0.6f, 0.8f},
        {"raw axes", false, true, 1, -1},
        {"smoothed axes", false, false, 6 * kFrame, -6 * kFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        in->usJoystick = c.usJoystick;
        in->useRawInput = c.raw;
        const Vec3 before = player->transform().position();
        w.input().holdKey(key::Right, true);
        w.input().holdKey(key::Down, true);
        drag({0.6f, 0.8f});
        EXPECT_NEAR(in->GetHorizontalMovementInput(), c.h, 1e-4f);
        EXPECT_NEAR(in->GetVerticalMovementInput(), c.v, 1e-4f);
        EXPECT_NEAR(anim->getFloat("Speed"), 1, 1e-3f);  // the joystick, whatever moves the character
        w.runFrames(10, kFrame);
        const Vec3 step = player->transform().position() - before;
        EXPECT_GT(step.x, 0);
        EXPECT_EQ(step.z > 0, c.usJoystick);  // the joystick pushes forward, the Down key back
        w.input().holdKey(key::Right, false);
        w.input().holdKey(key::Down, false);
        letGo();
        w.runFrames(30, kFrame);  // smoothed axes settle back to 0
    }
}

TEST_F(PlayerGlueTest, JumpKeyIsReadWhileHeldWithEitherInput) {
    struct Case {
        bool usJoystick;
        int32_t key;
    } cases[] = {{true, key::Space}, {false, key::Space}, {true, 'j'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "usJoystick " << c.usJoystick << " key " << c.key);
        in->usJoystick = c.usJoystick;
        in->jumpKey = c.key;
        EXPECT_FALSE(in->IsJumpKeyPressed());
        w.input().holdKey(c.key, true);
        w.runFrames(3, kFrame);
        EXPECT_TRUE(in->IsJumpKeyPressed());
        w.input().holdKey(c.key, false);
        w.frame(kFrame);
        EXPECT_FALSE(in->IsJumpKeyPressed());
    }
}

TEST_F(PlayerGlueTest, EachJumpFiresJumpOnceAcrossReactivation) {
    auto jumpOnce = [&] {
        w.input().holdKey(key::Space, true);
        w.runFrames(3, kFrame);
        w.input().holdKey(key::Space, false);
        w.runFrames(60, kFrame);  // up, down and landed
        ASSERT_TRUE(move->isGrounded());
    };
    jumpOnce();
    EXPECT_EQ(jumps, 1);
    for (int round = 2; round <= 3; ++round) {
        SCOPED_TRACE(round);
        player->setActive(false);
        EXPECT_EQ(move->onJump.size(), 0u);  // a deactivated character hears no events
        EXPECT_EQ(move->onLand.size(), 0u);
        player->setActive(true);
        EXPECT_EQ(move->onJump.size(), 1u);
        jumpOnce();
        EXPECT_EQ(jumps, round);
    }
    EXPECT_TRUE(w.log().lines().empty());
}

TEST_F(PlayerGlueTest, SteadyFramesOfWalkingAllocateNothing) {
    drag({0.6f, 0.8f});
    w.runFrames(30, kFrame);
    const long before = test::allocations();
    for (int f = 0; f < 120; ++f) {
        const float a = static_cast<float>(f) * 0.05f;
        w.input().move(centre + Vec2{std::cos(a), std::sin(a)} * (radius * 0.5f));
        w.frame(kFrame);
    }
    EXPECT_EQ(test::allocations() - before, 0);
    EXPECT_NEAR(anim->getFloat("Speed"), 0.5f, 1e-3f);
}

}  // namespace
}  // namespace sf
