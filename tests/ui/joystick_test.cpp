// On-screen joystick: direction clamp, handle, release, reset, and what lies on top of it.
#include "platform/joystick.h"

#include "ui_test_util.h"

namespace sf::uitest {
namespace {

// The joystick's own rectangle fills the canvas, but only the background carries an Image, so
// presses beside it can still reach the game.
class JoystickTest : public testing::Test {
protected:
    // A 200 x 200 background at the screen centre (270, 480) on a 540 x 960 canvas at scale 1.
    void SetUp() override {
        canvas = &makeCanvas(w);
        GameObject& js = child(w, *canvas, "Joystick");
        addRect(js, {540, 960}, {}, {0, 0}, {1, 1});
        GameObject& bg = child(w, js, "Background");
        addRect(bg, {200, 200});
        bg.addComponent<Image>();
        GameObject& h = child(w, bg, "Handle");
        handle = &addRect(h, {80, 80});
        stick = &js.addComponent<Joystick>();
        stick->background = bg.getComponent<RectTransform>();
        stick->handle = handle;
        w.frame(kFrame);
    }
    World w;
    GameObject* canvas = nullptr;
    Joystick* stick = nullptr;
    RectTransform* handle = nullptr;
};

TEST_F(JoystickTest, DragGivesClampedDirectionAndTheHandleFollows) {
    w.input().press({270 + 50, 480});
    w.frame(kFrame);
    EXPECT_TRUE(w.input().pointerOverUI());
    // The offset is divided by the background's half size: 50 / 100 gives 0.5.
    expectNear(stick->direction(), {0.5f, 0});
    expectNear(handle->anchoredPosition, {50, 0});
    // Far outside: length 1, direction kept; the handle stops at the rim.
    w.input().move({270 + 300, 480 + 400});
    w.frame(kFrame);
    // The offset (300, 400) has length 500, so it is scaled down to (0.6, 0.8); times the radius
    // of 100, the handle lands at (60, 80).
    expectNear(stick->direction(), {0.6f, 0.8f});
    EXPECT_NEAR(stick->direction().magnitude(), 1, 1e-5f);
    expectNear(handle->anchoredPosition, {60, 80});
    // Handle travel is direction times radius times handleRange, so 0.6 becomes 60 * 0.5 = 30. The
    // next frame applies it without the pointer moving.
    stick->handleRange = 0.5f;
    w.frame(kFrame);
    expectNear(handle->anchoredPosition, {30, 40});
    w.input().release();
    w.frame(kFrame);
    expectNear(stick->direction(), {0, 0});
    expectNear(handle->anchoredPosition, {0, 0});
    EXPECT_FALSE(stick->dragging());
}

TEST_F(JoystickTest, ResetDropsTheDragAndDeadZoneAndOutsidePresses) {
    w.input().press({270, 480 - 80});
    w.frame(kFrame);
    expectNear(stick->direction(), {0, -0.8f});
    // The direction reads zero at once, before another frame runs.
    stick->reset();
    expectNear(stick->direction(), {0, 0});
    w.input().move({270, 480 + 80});
    w.frame(kFrame);  // still held, but the drag was dropped
    expectNear(stick->direction(), {0, 0});
    w.input().release();
    w.frame(kFrame);

    // An offset of 10 / 100 = 0.1 falls inside the dead zone and reads as zero. At 0.3 the value
    // passes through unchanged, not rescaled from the zone's edge.
    stick->deadZone = 0.2f;
    w.input().press({270 + 10, 480});
    w.frame(kFrame);
    expectNear(stick->direction(), {0, 0});
    w.input().move({270 + 30, 480});
    w.frame(kFrame);
    expectNear(stick->direction(), {0.3f, 0});
    w.input().release();
    w.frame(kFrame);

    // A press outside the background does not start a drag, and reaches the game.
    w.input().press({20, 20});
    w.frame(kFrame);
    EXPECT_FALSE(w.input().pointerOverUI());
    w.input().move({270, 480});
    w.frame(kFrame);
    expectNear(stick->direction(), {0, 0});
    w.input().release();
    w.frame(kFrame);
}

TEST_F(JoystickTest, ControlOnTopWinsAndDeactivationResets) {
    GameObject& btn = child(w, *canvas, "Pause");  // later sibling: drawn over the joystick
    // The button covers x 310 to 350 and y 460 to 500, wholly inside the background, so a press at
    // 330 could go to either control.
    addRect(btn, {40, 40}, {60, 0});
    btn.addComponent<Image>();
    btn.addComponent<Button>();
    w.input().press({270 + 60, 480});
    w.frame(kFrame);
    EXPECT_FALSE(stick->dragging());
    w.input().release();
    w.frame(kFrame);

    // x 210 is on the background but clear of the button, so this press does start a drag.
    w.input().press({270 - 60, 480});
    w.frame(kFrame);
    ASSERT_TRUE(stick->dragging());
    // Deactivation has to end the drag itself, with the pointer still down: the checks below run
    // before any further frame.
    stick->gameObject().setActive(false);
    expectNear(stick->direction(), {0, 0});
    EXPECT_FALSE(stick->dragging());
    w.input().release();
    w.frame(kFrame);
}

// With no canvas, the background's transform position serves as its screen centre. The half size
// is 50, so moving 25 to the left gives -0.5. No handle is assigned, so the direction must work
// without one.
TEST(JoystickHeadless, WorksWithoutACanvas) {
    World w;
    GameObject& js = w.createObject("Joystick");
    GameObject& bg = w.createObject("Background", &js.transform());
    bg.addComponent<RectTransform>().sizeDelta = {100, 100};
    bg.transform().setPosition({100, 100, 0});
    auto& stick = js.addComponent<Joystick>();
    stick.background = bg.getComponent<RectTransform>();
    w.input().press({100, 100});
    w.frame(kFrame);
    w.input().move({75, 100});
    w.frame(kFrame);
    expectNear(stick.direction(), {-0.5f, 0});
}

}  // namespace
}  // namespace sf::uitest
