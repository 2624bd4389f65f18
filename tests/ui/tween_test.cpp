// Panel tweens: restart, from-here, backwards with deactivation, unscaled time, alpha.
#include "platform/tween.h"

#include "ui_test_util.h"

namespace sf::uitest {
namespace {

class TweenTest : public testing::Test {
protected:
    void SetUp() override {
        GameObject& canvas = makeCanvas(w);
        panel = &child(w, canvas, "Panel");
        addRect(*panel, {300, 300});
        img = &panel->addComponent<Image>();
        img->color.a = 0.5f;
        GameObject& label = child(w, *panel, "Label");
        addRect(label, {100, 40});
        text = &label.addComponent<Text>();
        tw = &panel->addComponent<Tween>();
        tw->ease = Ease::Linear;
        tw->duration = 0.5f;
        panel->addComponent<UiTestRecorder>();
        auto& call = tw->onFinished.calls.emplace_back();
        call.target.set(panel->getComponent<UiTestRecorder>());
        call.targetType = World::findType("UiTestRecorder");
        call.method = call.targetType->method("Hit");
        call.arg = Arg("finished");
    }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) w.frame(dt);
    }
    float scale() const { return panel->transform().localScale().x; }
    size_t finished() const { return panel->getComponent<UiTestRecorder>()->hits.size(); }
    World w;
    GameObject* panel = nullptr;
    Image* img = nullptr;
    Text* text = nullptr;
    Tween* tw = nullptr;
};

TEST_F(TweenTest, MenusAnimateWhileTheGameIsPaused) {
    w.time().setTimeScale(0);
    tw->restart();
    EXPECT_FLOAT_EQ(scale(), 0);  // the start pose shows at once
    frames(2);
    EXPECT_NEAR(scale(), 0.4f, 1e-5f);
    frames(3);
    EXPECT_FLOAT_EQ(scale(), 1);
    EXPECT_FALSE(tw->isPlaying());
    EXPECT_EQ(finished(), 1u);

    // Scaled time holds still at time scale 0 and runs with it otherwise.
    tw->useUnscaledTime = false;
    tw->restart();
    frames(3);
    EXPECT_FLOAT_EQ(scale(), 0);
    w.time().setTimeScale(0.5f);
    frames(2);
    EXPECT_NEAR(scale(), 0.2f, 1e-5f);
}

TEST_F(TweenTest, BackwardsHidesAtTheStartAndRestartFromHereShowsAgain) {
    tw->restart();
    frames(5);
    ASSERT_FLOAT_EQ(scale(), 1);
    tw->playBackwards();
    frames(2);
    EXPECT_NEAR(scale(), 0.6f, 1e-5f);
    EXPECT_TRUE(panel->activeSelf());
    frames(3);
    EXPECT_FLOAT_EQ(scale(), 0);
    EXPECT_FALSE(panel->activeSelf());  // deactivateAtStart
    EXPECT_EQ(finished(), 2u);

    // Showing a hidden panel brings it back and grows it from where it is.
    tw->restart(true);
    EXPECT_TRUE(panel->activeInHierarchy());
    frames(5);
    EXPECT_FLOAT_EQ(scale(), 1);

    // Shown again while half-way through hiding: from here, not from nothing.
    tw->playBackwards();
    frames(2);
    ASSERT_NEAR(scale(), 0.6f, 1e-5f);
    tw->restart(true);
    frames(1);
    EXPECT_NEAR(scale(), 0.6f + 0.4f * 0.2f, 1e-5f);
    frames(4);
    EXPECT_FLOAT_EQ(scale(), 1);
    // The from-here start is where backwards now returns to.
    tw->playBackwards();
    frames(5);
    EXPECT_NEAR(scale(), 0.6f, 1e-5f);
    EXPECT_FALSE(panel->activeSelf());

    // Without deactivateAtStart the panel stays; backwards from the start lands at once.
    tw->deactivateAtStart = false;
    tw->restart();
    const size_t before = finished();
    tw->playBackwards();
    EXPECT_EQ(finished(), before + 1);
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(TweenTest, DelayPositionAndPlayOnEnable) {
    tw->animateScale = false;
    tw->animatePosition = true;
    tw->fromPosition = {0, -100, 0};
    tw->toPosition = {0, 100, 0};
    tw->delay = 0.2f;
    tw->restart();
    frames(2);
    EXPECT_FLOAT_EQ(panel->transform().localPosition().y, -100);
    frames(1);
    EXPECT_NEAR(panel->transform().localPosition().y, -100 + 200 * 0.2f, 1e-4f);
    // The layout takes the tween's transform writes into the anchored position.
    frames(5);
    expectNear(panel->getComponent<RectTransform>()->anchoredPosition, {0, 100});

    tw->playOnEnable = true;
    panel->setActive(false);
    panel->setActive(true);
    EXPECT_TRUE(tw->isPlaying());
    EXPECT_FLOAT_EQ(panel->transform().localPosition().y, -100);
}

TEST_F(TweenTest, AlphaMultipliesEveryGraphicBelowAndKeepsTheAuthoredAlpha) {
    tw->animateScale = false;
    tw->animateAlpha = true;
    tw->restart();
    w.frame(0.25f);  // half-way: alpha 0.5
    EXPECT_FLOAT_EQ(img->drawColor().a, 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(text->drawColor().a, 0.5f);
    EXPECT_FLOAT_EQ(img->color.a, 0.5f);
    // Code changing the authored alpha mid-fade is respected.
    img->color.a = 0.3f;
    w.frame(0.25f);
    EXPECT_FLOAT_EQ(img->drawColor().a, 0.3f);
    EXPECT_FLOAT_EQ(text->drawColor().a, 1);
}

TEST(TweenEase, EveryEaseStartsAtZeroAndEndsAtOne) {
    for (int e = 0; e <= int(Ease::OutElastic); ++e) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(Tween::evaluate(Ease(e), 0), 0, 1e-6f);
        EXPECT_NEAR(Tween::evaluate(Ease(e), 1), 1, 1e-6f);
    }
    EXPECT_GT(Tween::evaluate(Ease::OutBack, 0.7f), 1);  // overshoots, as a popping panel should
    EXPECT_FLOAT_EQ(Tween::evaluate(Ease::InOutQuad, 0.5f), 0.5f);
}

}  // namespace
}  // namespace sf::uitest
