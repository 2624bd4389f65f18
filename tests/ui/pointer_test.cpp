// Pointer routing over the menu fixture: who gets a press, what a click raises, what reaches the game.
#include "platform/joystick.h"
#include "support/test_content.h"
#include "ui_test_util.h"

namespace sf::uitest {
namespace {

// Screen rectangles in content/ui/menu.json at 540 x 960 (scale 1):
//   Play x 170..370 y 240..320, Shop x 170..370 y 440..520, Cover (a later sibling over Shop's right
//   half) x 270..470 y 440..520, Settings x 430..530 y 850..950 under Pause on a canvas with a higher
//   sortingOrder, Broken x 170..370 y 640..720, Trigger x 10..110 y 10..110.
class MenuTest : public testing::Test {
protected:
    void SetUp() override {
        w.log().capture(true);
        w.loadScene("ui/menu.json");
        rec = w.find("Recorder")->getComponent<UiTestRecorder>();
        w.frame(kFrame);
    }
    GameObject& obj(const char* name) {
        for (auto& o : w.objects())
            if (o->name == name) return *o;
        throw std::runtime_error(std::string("no object ") + name);
    }
    std::vector<std::string> take() { return std::exchange(rec->hits, {}); }
    World w{sf::test::testContent()};
    UiTestRecorder* rec = nullptr;
};

TEST_F(MenuTest, TapGoesToTheTopMostControlOrReachesTheGame) {
    struct Case {
        Vec2 at;
        std::vector<std::string> hits;
        bool overUI;
    };
    const Case cases[] = {
        {{270, 280}, {"play", "play again"}, true},  // the label on top has no raycast target
        {{200, 480}, {"shop"}, true},
        {{300, 480}, {"cover"}, true},  // overlap: the later sibling is on top
        {{480, 900}, {"pause"}, true},  // higher sortingOrder wins, though earlier in the file
        {{500, 480}, {}, false},        // the panel's image is no raycast target
        {{20, 600}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tap at " << c.at.x << ", " << c.at.y);
        EXPECT_EQ(tap(w, c.at), c.overUI);
        EXPECT_EQ(take(), c.hits);
    }
    EXPECT_EQ(UISystem::of(w).hitTest({300, 480}), &obj("Cover"));
    EXPECT_EQ(UISystem::of(w).hitTest({500, 480}), nullptr);
}

TEST_F(MenuTest, InactiveAndNonInteractableControls) {
    // A switched-off control is not there: the one below gets the tap.
    obj("Cover").setActive(false);
    tap(w, {300, 480});
    EXPECT_EQ(take(), std::vector<std::string>{"shop"});
    obj("Cover").setActive(true);
    obj("Overlay").setActive(false);
    tap(w, {480, 900});
    EXPECT_EQ(take(), std::vector<std::string>{"settings"});

    // A visible but non-interactable button clicks nothing, and still covers what lies below.
    obj("Cover").getComponent<Button>()->interactable = false;
    EXPECT_TRUE(tap(w, {300, 480}));
    EXPECT_TRUE(take().empty());
    obj("Cover").getComponent<Button>()->click();
    EXPECT_TRUE(take().empty());

    // A disabled Button component neither clicks nor counts as a control; its image still blocks.
    obj("Shop").getComponent<Button>()->setEnabled(false);
    EXPECT_TRUE(tap(w, {200, 480}));
    EXPECT_TRUE(take().empty());
}

TEST_F(MenuTest, ClickNeedsPressAndReleaseOnTheSameButton) {
    // Slide off before letting go: cancelled.
    w.input().press({270, 280});
    w.frame(kFrame);
    w.input().move({270, 400});
    w.frame(kFrame);
    EXPECT_TRUE(w.input().pointerOverUI());  // the held press still belongs to the UI
    w.input().release();
    w.frame(kFrame);
    EXPECT_TRUE(take().empty());

    // Press elsewhere, slide onto the button, release: not a click either.
    w.input().press({20, 280});
    w.frame(kFrame);
    EXPECT_FALSE(w.input().pointerOverUI());
    w.input().move({270, 280});
    w.frame(kFrame);
    EXPECT_FALSE(w.input().pointerOverUI());
    w.input().release();
    w.frame(kFrame);
    EXPECT_TRUE(take().empty());

    // Slide off and back on: a click.
    w.input().press({270, 280});
    w.frame(kFrame);
    w.input().move({270, 400});
    w.frame(kFrame);
    w.input().move({300, 300});
    w.frame(kFrame);
    w.input().release();
    w.frame(kFrame);
    EXPECT_EQ(take(), (std::vector<std::string>{"play", "play again"}));

    // A tap that begins and ends between two frames clicks in that one frame.
    w.input().press({200, 480});
    w.input().release();
    w.frame(kFrame);
    EXPECT_TRUE(w.input().pointerOverUI());
    EXPECT_EQ(take(), std::vector<std::string>{"shop"});
}

TEST_F(MenuTest, PressedTintAndDisabledTintLeaveTheAuthoredColour) {
    auto& btn = *obj("Play").getComponent<Button>();
    Image& img = *obj("Play").getComponent<Image>();
    ASSERT_EQ(btn.targetGraphic.get(), &img);  // defaults to the button's own image
    const Color authored = img.color;
    w.input().press({270, 280});
    w.frame(kFrame);
    EXPECT_TRUE(btn.pressed());
    EXPECT_EQ(img.tint(), btn.pressedColor);
    EXPECT_FLOAT_EQ(img.drawColor().g, authored.g * btn.pressedColor.g);
    w.input().move({20, 20});
    w.frame(kFrame);
    EXPECT_EQ(img.tint(), btn.normalColor);  // off the button: not pressed-looking
    w.input().release();
    w.frame(kFrame);
    btn.interactable = false;
    w.frame(kFrame);
    EXPECT_EQ(img.tint(), btn.disabledColor);
    EXPECT_EQ(img.color, authored);
}

TEST_F(MenuTest, FailingBoundCallCostsOneLineAndTheRestStillRuns) {
    w.destroy(obj("Doomed"));
    w.frame(kFrame);
    w.log().clearLines();
    tap(w, {270, 680});
    EXPECT_EQ(take(), std::vector<std::string>{"after broken"});
    ASSERT_EQ(w.log().lines().size(), 1u);
    const std::string& line = w.log().lines()[0];
    EXPECT_NE(line.find("Canvas/Panel/Broken: Button.onClick: "), std::string::npos) << line;
    EXPECT_NE(line.find("Hit"), std::string::npos) << line;
    // The UI keeps working.
    tap(w, {270, 280});
    EXPECT_EQ(take(), (std::vector<std::string>{"play", "play again"}));
}

TEST_F(MenuTest, EventTriggerGetsDownUpAndClick) {
    w.input().press({50, 50});
    w.frame(kFrame);
    EXPECT_TRUE(w.input().pointerOverUI());
    EXPECT_EQ(take(), std::vector<std::string>{"down"});
    w.input().release();
    w.frame(kFrame);
    EXPECT_EQ(take(), (std::vector<std::string>{"up", "click"}));
    // Released elsewhere: up, no click.
    w.input().press({50, 50});
    w.frame(kFrame);
    w.input().move({300, 20});
    w.input().release();
    w.frame(kFrame);
    EXPECT_EQ(take(), (std::vector<std::string>{"down", "up"}));
}

TEST_F(MenuTest, ShrunkPanelTakesNoTaps) {
    obj("Panel").transform().setLocalScale({0, 0, 1});
    EXPECT_FALSE(tap(w, {270, 280}));
    EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace sf::uitest
