#include "flow/flow_fixture.h"

namespace sf::flowtest {
namespace {

using UiFitting = FlowTest;

TEST_F(UiFitting, HolderTakesTheCanvasHeightOverTheReferenceRatio) {
    for (const int32_t mode : {0, 5, 1}) {  // Adjust, a number outside the table (fits too), none
        SCOPED_TRACE(mode);
        open();
        w->setScreenSize(450, 600);
        auto* scaler = obj("Canvas").getComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
        scaler->referenceResolution = {3, 4};
        gm().UI.adjustUI = static_cast<UiAdjustment>(mode);
        frames(1);
        const Vec2 size = gm().UI.UiHolder->size();
        if (mode == 1) {
            EXPECT_EQ(size, (Vec2{540, 960}));
            EXPECT_EQ(logCount("New  Rect "), 0);
        } else {
            EXPECT_EQ(size, (Vec2{800, 600}));
            EXPECT_EQ(w->log().count("(540.00, 960.00)"), 1u);
            EXPECT_EQ(w->log().count("0.75"), 1u);
            EXPECT_EQ(w->log().count("New  Rect (800.00, 600.00)"), 1u);
        }
    }
}

using TouchCursor = FlowTest;

TEST_F(TouchCursor, ModesShowMoveAndPulseTheImage) {
    struct Step {
        bool press, release;
        Vec2 at;
        bool shown;
        Vec3 scale;
    };
    struct Case {
        int32_t mode;
        bool startShown;
        std::vector<Step> steps;
    };
    const Vec3 one{1, 1, 1}, squash{1.2f, 0.8f, 1.2f};
    const Case cases[] = {
        // OnHold: shown on press, follows while held, hidden on release, left alone without a touch.
        {1,
         false,
         {{false, false, {0, 0}, false, one},
          {true, false, {10, 20}, true, one},
          {false, false, {30, 40}, true, one},
          {false, true, {30, 40}, false, one}}},
        // Continue: always shown, squashed on press, restored on release.
        {2,
         false,
         {{false, false, {5, 5}, true, one},
          {true, false, {10, 20}, true, squash},
          {false, false, {30, 40}, true, squash},
          {false, true, {30, 40}, true, one}}},
        // none: hidden.
        {0, true, {{true, false, {10, 20}, false, one}}},
        // Outside the table: untouched either way.
        {3, true, {{false, true, {10, 20}, true, one}}},
        {3, false, {{true, false, {10, 20}, false, one}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        open();
        gm().UI.Corsur = static_cast<UiCorsur>(c.mode);
        Transform& img = *gm().UI.CorsurImage;
        img.gameObject().setActive(c.startShown);
        for (const auto& s : c.steps) {
            w->input().move(s.at);
            if (s.press) w->input().press(s.at);
            if (s.release) w->input().release();
            frames(1);
            EXPECT_EQ(img.gameObject().activeSelf(), s.shown);
            EXPECT_EQ(img.localScale(), s.scale);
            if (s.shown && c.mode != 3) {
                EXPECT_EQ(img.position().x, s.at.x);
                EXPECT_EQ(img.position().y, s.at.y);
            }
        }
    }
}

// An unset cursor image with the cursor off costs one line naming the field, not a line every frame.
TEST_F(TouchCursor, AnUnsetImageIsNamedOnce) {
    gm().UI.Corsur = UiCorsur::none;
    gm().UI.CorsurImage = nullptr;
    frames(30);
    EXPECT_EQ(logCount("GameManager.UI.CorsurImage is not set"), 1);
    EXPECT_EQ(logCount("GameManager.Update: "), 1);
    EXPECT_EQ(logCount("missing reference"), 0);
}

}  // namespace
}  // namespace sf::flowtest
