// Canvas scaling, anchors and the two-way anchored position / transform sync.
#include <cmath>

#include "support/test_content.h"
#include "ui_test_util.h"

namespace sf::uitest {
namespace {

TEST(CanvasScaler, FactorAndCanvasSizeForScreens) {
    using Mode = CanvasScaler::ScaleMode;
    using Match = CanvasScaler::ScreenMatchMode;
    struct Case {
        int w, h;
        Mode mode;
        Match match;
        float weight, want;
    };
    const Case cases[] = {
        {540, 960, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.5f, 1.0f},
        {1080, 1920, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.5f, 2.0f},
        // A tall phone: the log-space blend lies between the width and height ratios.
        {1170, 2532, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.5f,
         std::sqrt(1170.f / 540 * 2532.f / 960)},
        {1170, 2532, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.0f, 1170.f / 540},
        {1170, 2532, Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 1.0f, 2532.f / 960},
        {1536, 2048, Mode::ScaleWithScreenSize, Match::Expand, 0.5f, 2048.f / 960},
        {1536, 2048, Mode::ScaleWithScreenSize, Match::Shrink, 0.5f, 1536.f / 540},
        {1080, 1920, Mode::ConstantPixelSize, Match::MatchWidthOrHeight, 0.5f, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " mode " << int(c.mode) << " match "
                                        << int(c.match) << " weight " << c.weight);
        World w{sf::test::testContent()};
        w.setScreenSize(c.w, c.h);
        GameObject& canvas = makeCanvas(w, {540, 960}, c.weight);
        auto& sc = *canvas.getComponent<CanvasScaler>();
        sc.uiScaleMode = c.mode;
        sc.screenMatchMode = c.match;
        sc.constantScaleFactor = 1.5f;
        EXPECT_NEAR(sc.scaleFactor(), c.want, 1e-4f);
        w.frame(kFrame);
        // The root canvas covers the screen: its size in UI units times the scale is the screen.
        auto& rt = *canvas.getComponent<RectTransform>();
        expectNear(rt.size() * c.want, {float(c.w), float(c.h)}, 0.05f);
        Vec2 min, size;
        rt.screenRect(min, size);
        expectNear(min, {0, 0}, 0.05f);
        expectNear(size, {float(c.w), float(c.h)}, 0.05f);
    }
}

TEST(CanvasScaler, NonPositiveReferenceLogsAndFallsBackToScaleOne) {
    World w{sf::test::testContent()};
    w.log().capture(true);
    GameObject& go = w.createObject("Canvas");
    go.addComponent<RectTransform>();
    go.addComponent<Canvas>();
    auto& sc = go.addComponent<CanvasScaler>();  // Awake runs inside addComponent, with the defaults
    EXPECT_TRUE(w.log().lines().empty());
    sc.referenceResolution = {540, 0};
    EXPECT_EQ(sc.scaleFactor(), 1.0f);
    World w2{sf::test::testContent()};
    w2.log().capture(true);
    w2.loadScene("ui/bad_scaler.json");
    ASSERT_EQ(w2.log().lines().size(), 1u);
    EXPECT_NE(
        w2.log().lines()[0].find("Canvas: CanvasScaler.referenceResolution: must be positive, got (0, 960)"),
        std::string::npos)
        << w2.log().lines()[0];
}

TEST(RectTransform, StretchAnchorsFollowTheParent) {
    World w{sf::test::testContent()};
    w.setScreenSize(1080, 1920);  // scale 2: the canvas is 540 x 960 UI units
    GameObject& canvas = makeCanvas(w);
    GameObject& panel = child(w, canvas, "Panel");
    auto& pr = addRect(panel, {-40, -100}, {0, 10}, {0, 0}, {1, 1});  // inset 20 each side, 50 top and bottom
    GameObject& bar = child(w, panel, "Bar");
    // Stretched horizontally along the panel's bottom, 60 tall, 5 above the bottom edge.
    auto& br = addRect(bar, {0, 60}, {0, 5}, {0, 0}, {1, 0}, {0.5f, 0});
    GameObject& icon = child(w, bar, "Icon");
    auto& ir = addRect(icon, {30, 30}, {-10, 0}, {1, 0.5f}, {1, 0.5f}, {1, 0.5f});
    w.frame(kFrame);

    expectNear(pr.size(), {500, 860});
    expectNear(br.size(), {500, 60});
    Vec2 min, size;
    pr.screenRect(min, size);
    expectNear(min, {40, 120});  // (20, 50 + 10) UI units from the corner, in pixels
    expectNear(size, {1000, 1720});
    br.screenRect(min, size);
    expectNear(min, {40, 130});
    expectNear(size, {1000, 120});
    ir.screenRect(min, size);
    expectNear(min, {1040 - 20 - 60, 130 + 60 - 30});
    expectNear(size, {60, 60});
    EXPECT_TRUE(ir.containsScreenPoint({1000, 190}));
    EXPECT_FALSE(ir.containsScreenPoint({1030, 190}));

    // A new screen size re-flows stretched rectangles and keeps anchored offsets.
    w.setScreenSize(540, 960);
    w.frame(kFrame);
    expectNear(pr.size(), {500, 860});  // same UI units at scale 1
    pr.screenRect(min, size);
    expectNear(min, {20, 60});

    // setSize gives the asked size whatever the anchors.
    br.setSize({200, 40});
    expectNear(br.size(), {200, 40});
    expectNear(br.sizeDelta, {-300, 40});
    pr.setSize({300, 300});
    expectNear(pr.size(), {300, 300});
    expectNear(br.size(), {0, 40});  // the bar stretches with its parent: 300 - 300
}

TEST(RectTransform, AnchoredPositionAndTransformStayConsistentBothWays) {
    World w{sf::test::testContent()};
    GameObject& canvas = makeCanvas(w);  // 540 x 960, scale 1, centre (270, 480)
    canvas.getComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    GameObject& go = child(w, canvas, "Label");
    auto& r = addRect(go, {100, 50}, {0, 0}, {1, 0}, {1, 0}, {1, 0});  // lower right corner
    Transform& t = go.transform();
    w.frame(kFrame);
    EXPECT_EQ(t.position(), (Vec3{540, 0, 0}));

    // Code moves the transform in pixels (the touch cursor, the pooler's screen points).
    t.setPosition({300, 400, 0});
    w.frame(kFrame);
    expectNear(r.anchoredPosition, {-240, 400});
    EXPECT_EQ(t.position(), (Vec3{300, 400, 0}));

    // Code moves the anchored position; the transform follows at the next layout.
    r.anchoredPosition = {-40, 20};
    w.frame(kFrame);
    EXPECT_EQ(t.position(), (Vec3{500, 20, 0}));

    // Neither moved: a new screen keeps the anchored offset from the corner.
    w.setScreenSize(600, 960);
    w.frame(kFrame);
    expectNear(r.anchoredPosition, {-40, 20});
    EXPECT_EQ(t.position(), (Vec3{600 - 40, 20, 0}));

    // An object activated, then placed by code before any layout keeps the placement (pooled hand-out).
    GameObject& holder = child(w, canvas, "Holder");
    holder.setActive(false);
    GameObject& pooled = child(w, holder, "Pooled");
    pooled.addComponent<RectTransform>().anchoredPosition = {5, 5};
    w.frame(kFrame);
    holder.setActive(true);
    pooled.transform().setPosition({123, 456, 0});
    w.frame(kFrame);
    EXPECT_EQ(pooled.transform().position(), (Vec3{123, 456, 0}));
}

TEST(RectTransform, DataAnchoredPositionWinsAtCreation) {
    World w{sf::test::testContent()};
    w.loadScene("ui/menu.json");
    GameObject* play = w.find("Play");
    ASSERT_TRUE(play);
    // Placed before the first frame already, from the anchored position in data.
    EXPECT_EQ(play->transform().position(), (Vec3{270, 280, 0}));
    w.frame(kFrame);
    EXPECT_EQ(play->transform().position(), (Vec3{270, 280, 0}));
    Vec2 min, size;
    w.find("Pause")->getComponent<RectTransform>()->screenRect(min, size);
    expectNear(min, {430, 850});
    expectNear(size, {100, 100});
}

}  // namespace
}  // namespace sf::uitest
