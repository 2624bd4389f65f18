/*
 * Checks what a GameManager's settings records hold at three points: on a component just added to
 * an empty world, after a scene that stores enumeration numbers without names, and after the
 * fixture's full scene. Each test builds its own World and steps no frame itself, so the values
 * come from construction and loading rather than from play.
 */
#include "flow/flow_fixture.h"
#include "support/test_content.h"

namespace sf::flowtest {
namespace {

TEST(SettingsRecords, DefaultsBeforeTheSceneSetsAnything) {
    World w{sf::test::testContent()};
    GameManager& g = w.createObject("Bare").addComponent<GameManager>();
    // Adding the component is enough to set `inst`; the scene tests below depend on that to reach
    // the manager their scene creates.
    EXPECT_EQ(GameManager::inst.get(), &g);

    EXPECT_EQ(g.UI.uiInteractivity, UiInteractivity::Developing);
    EXPECT_EQ(g.UI.ControlType, JoystickUse::UseJoystick);
    EXPECT_EQ(g.UI.adjustUI, UiAdjustment::Adjust);
    EXPECT_EQ(g.UI.Corsur, UiCorsur::none);
    // References start out null; joined with ||, a single set one fails the line.
    EXPECT_FALSE(g.UI.MainMenu || g.UI.Money || g.UI.Joystick || g.UI.CorsurImage || g.UI.canvas);
    EXPECT_EQ(g.Colors.Selected, Color::clear());

    const CamControl& c = g.camControl;
    EXPECT_EQ(c.CameraFollowType, FollowType::Transfrom);
    EXPECT_EQ(c.AxesFolloweSpeed, Vec3::one());
    EXPECT_EQ(c.CameraOffset, Vec3{});
    EXPECT_EQ(c.CameraSmooth, 0.0f);
    EXPECT_EQ(c.CameraDistance, 0.0f);
    EXPECT_FALSE(c.TargetZoom || c.isOrtographic);
    EXPECT_FALSE(c.MainCameraHolder || c.MainCam || c.CameraTarget || c.LookAtTarget);

    const road& r = g.Road;
    EXPECT_EQ(r.SpowenReadZ, -4.0f);
    EXPECT_EQ(r.STARTING_ROAD, 10);
    EXPECT_EQ(r.STARTING_COUNT, 0);
    EXPECT_EQ(r.MaxRoadOnScreen, 0);
    EXPECT_TRUE(r.ActiveRoads.empty());
    EXPECT_FALSE(r.Target || r.RemoveRoad || r.RoadStarted);

    EXPECT_FALSE(g.levelsSystem.ActiveLevels || g.levelsSystem.DoPlayThisLevel);
    EXPECT_TRUE(g.levelsSystem.Levels.empty());
    EXPECT_EQ(g.levelsSystem.PlayThisLevel, 0);
    EXPECT_TRUE(g.Com_Emo.GoodComments.empty() && g.Com_Emo.BadEmojy.empty());
    EXPECT_FALSE(g.prizeSystem.UseGift || g.prizeSystem.GiftTemplate);

    EXPECT_EQ(g.Score + g.BestScore + g.Money + g.LevelMoney, 0);
    EXPECT_FALSE(g.isPlaying || g.isLost || g.isWin || g.FollowingTarget);
    EXPECT_EQ(g.initialRotation, Vec3{});
    EXPECT_TRUE(g.Go.empty());
}

TEST(SettingsRecords, EnumerationNumbersOutsideTheTablesLoadAsWritten) {
    World w{sf::test::testContent()};
    w.loadScene("flow/enums.json");
    const GameManager& g = *GameManager::inst;
    // Compared as integers because these values match no enumerator: a 7 must stay 7, neither
    // clamped nor reset to the default, and the -1 below shows that the sign survives too.
    EXPECT_EQ(static_cast<int32_t>(g.UI.uiInteractivity), 7);
    EXPECT_EQ(static_cast<int32_t>(g.UI.ControlType), 9);
    EXPECT_EQ(static_cast<int32_t>(g.UI.adjustUI), 5);
    EXPECT_EQ(static_cast<int32_t>(g.UI.Corsur), -1);
    EXPECT_EQ(static_cast<int32_t>(g.camControl.CameraFollowType), 3);
}

TEST(SettingsRecords, SceneValuesReachTheRecords) {
    World w{sf::test::testContent()};
    w.loadScene(kScene);
    const GameManager& g = *GameManager::inst;
    EXPECT_EQ(g.UI.uiInteractivity, UiInteractivity::MainMenu_Show);
    EXPECT_EQ(g.UI.Corsur, UiCorsur::OnHold);
    EXPECT_EQ(g.UI.Joystick->name, "Joystick");
    EXPECT_EQ(g.UI.LevelMoneyText->gameObject().name, "WinMoneyLabel");
    // 0.8 has no exact binary form, so this allows a few units of rounding; 1 and 4 are exact and
    // use plain equality.
    EXPECT_FLOAT_EQ(g.Colors.Selected.g, 0.8f);
    EXPECT_EQ(g.Colors.Selected.a, 1.0f);
    EXPECT_EQ(g.camControl.MainCam->gameObject().name, "Main Camera");
    EXPECT_EQ(g.camControl.CameraSmooth, 4.0f);
    // Must stop the test on failure, since the next line indexes element 2.
    ASSERT_EQ(g.levelsSystem.Levels.size(), 3u);
    EXPECT_EQ(g.levelsSystem.Levels[2].path, "flow/level2.json");
    EXPECT_EQ(g.Com_Emo.GoodComments, std::vector<std::string>{"Nice!"});
    // The outer parentheses stop the macro from splitting the braced value at its commas.
    EXPECT_EQ(g.FollowRotation, (Vec3{25, 0, 0}));
    EXPECT_EQ(g.Road.SpowenReadZ, -4.0f);  // left at its default by the scene
}

}  // namespace
}  // namespace sf::flowtest
