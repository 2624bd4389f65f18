// The main scene's flow as a player meets it: the menu every level starts from, and the slap that a
// tap anywhere on the screen gives.
#include <memory>

#include "e2e_fixture.h"
#include "encounter/LevelScript.h"
#include "flow/GameManager.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace sfe {
namespace {

using namespace sf;

class PlayFlow : public MainSceneTest {
protected:
    // A tap in the middle of the screen, well away from SLAP! and the HUD.
    void tapMiddle() {
        const Vec2 p{w->screenWidth() * 0.5f, w->screenHeight() * 0.5f};
        if (GameObject* slap = visible("SlapButton")) {
            Vec2 lo, size;
            RectTransform::of(*slap)->screenRect(lo, size);
            ASSERT_FALSE(p.x >= lo.x && p.x <= lo.x + size.x && p.y >= lo.y && p.y <= lo.y + size.y);
        }
        w->input().press(p);
        w->input().release();
        w->frame(1 / 60.0f);
    }
};

// Counters 0..4 are the five templates: two bench levels, three walking ones.
TEST_F(PlayFlow, AReturningPlayerStartsEveryLevelKindFromTheMainMenu) {
    const struct {
        int counter;
        Scenario scenario;
    } cases[] = {{0, Scenario::bensh},
                 {1, Scenario::Walking},
                 {2, Scenario::Walking},
                 {3, Scenario::bensh},
                 {4, Scenario::Walking}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        open(c.counter);
        ASSERT_EQ(level().scenario, c.scenario);
        w->runFrames(120, 1 / 60.0f);
        EXPECT_TRUE(visible("PlayButton")) << "no main menu";
        EXPECT_FALSE(gm().isPlaying);
        EXPECT_FALSE(shown("GamePlayMenu"));
        EXPECT_FALSE(level().StartCheating) << "the couple walked on under the menu";
        EXPECT_FALSE(shown("SlapPrompt") && visible("SlapButton"));

        tapIn(*w, "PlayButton");
        EXPECT_TRUE(gm().isPlaying);
        EXPECT_FALSE(shown("MainMenu"));
        EXPECT_TRUE(waitFor([&] { return visible("SlapButton") != nullptr; }, 10)) << "no slap offered";
        EXPECT_FALSE(gm().isLost);
    }
}

// A walking level reached from a won bench level's CLAIM waits at the menu too.
TEST_F(PlayFlow, ClaimOnABenchLevelLeadsToTheMenuOverTheWalkingLevel) {
    open(0);
    tapIn(*w, "PlayButton");
    ASSERT_TRUE(waitFor([&] { return visible("SlapButton") && level().Power >= 0.95f; }));
    tapIn(*w, "SlapButton");
    ASSERT_TRUE(waitFor([&] { return visible("CollectTap") != nullptr; }));
    tapIn(*w, "CollectTap");
    tapIn(*w, "ClaimButton");
    w->runFrames(240, 1 / 60.0f);
    ASSERT_EQ(level().scenario, Scenario::Walking);
    EXPECT_TRUE(visible("PlayButton"));
    EXPECT_FALSE(level().StartCheating);
    EXPECT_FALSE(gm().isLost);
}

// Away from SLAP! a tap slaps exactly while the slap is offered; the HUD's controls keep their taps.
TEST_F(PlayFlow, ATapAnywhereSlapsOnlyWhileTheSlapIsOffered) {
    // Walking: nothing while they walk, the slap once time has slowed for it.
    open(1);
    tapMiddle();
    EXPECT_TRUE(gm().isPlaying == false && visible("PlayButton")) << "a tap on the menu started play";
    tapIn(*w, "PlayButton");
    w->runFrames(20, 1 / 60.0f);
    tapMiddle();
    EXPECT_FALSE(level().Slapped);
    EXPECT_FALSE(level().RedEye->activeSelf());
    ASSERT_TRUE(waitFor([&] { return visible("SlapButton") != nullptr; }, 10));
    tapIn(*w, "PauseButton");
    EXPECT_TRUE(shown("PauseMenu")) << "the tap catcher took the pause button's tap";
    EXPECT_FALSE(level().Slapped);
    tapIn(*w, "ResumeButton");
    tapMiddle();
    EXPECT_TRUE(level().Slapped);
    EXPECT_TRUE(level().RedEye->activeSelf());
    EXPECT_EQ(w->time().timeScale(), 1.0f);
    EXPECT_FALSE(shown("SlapPrompt"));

    // Bench: the first tap after PLAY starts her approach, as SLAP! does; the menu's backdrop keeps
    // it from starting under the menu.
    open(0);
    tapMiddle();
    EXPECT_TRUE(shown("SlapPrompt"));
    EXPECT_FALSE(level().GirlPlayerAnim->getBool("Stand"));
    tapIn(*w, "PlayButton");
    tapMiddle();
    EXPECT_FALSE(shown("SlapPrompt"));
    EXPECT_TRUE(level().GirlPlayerAnim->getBool("Stand"));
    ASSERT_TRUE(waitFor([&] { return level().Slapped; }, 15)) << "the approach never threw";
    tapMiddle();  // now a drag to steer, never a second slap
    EXPECT_TRUE(waitFor([&] { return visible("CollectTap") != nullptr; }));
}

// Every third win (counters 3, 6, 9, ...) a gift opens over the level at rest before the win panel;
// COLLECT pays 75 coins times the gift's number, NO THANKS nothing; the desktop key's gift never pays.
TEST_F(PlayFlow, EveryThirdWinOffersAGiftBeforeTheWinPanel) {
    const struct {
        int counter;         // before the win
        const char* answer;  // nullptr: no gift is offered
        int pays;
    } cases[] = {{0, nullptr, 0}, {2, "GiftCollect", 75}, {5, "GiftCollect", 150}, {8, "GiftSkip", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        open(c.counter);
        tapIn(*w, "PlayButton");
        ASSERT_TRUE(waitFor([&] { return visible("SlapButton") && level().Power >= 0.95f; }));
        tapIn(*w, "SlapButton");
        ASSERT_TRUE(waitFor([&] { return visible("CollectTap") != nullptr; }));
        tapIn(*w, "CollectTap");
        const int purse = gm().Money;
        bool offered = false;
        ASSERT_TRUE(waitFor(
            [&] {
                offered = offered || shown("GiftCollect");
                return visible("ClaimButton") || visible("ContinueButton") || visible("GiftCollect");
            },
            10));
        if (!c.answer) {
            EXPECT_FALSE(offered);
            EXPECT_EQ(gm().Money, purse);
            continue;
        }
        ASSERT_TRUE(visible("GiftCollect")) << "the win panel came before the gift";
        EXPECT_FALSE(shown("WinMenu"));
        EXPECT_FALSE(shown("GamePlayMenu"));
        w->runFrames(60, 1 / 60.0f);
        EXPECT_FALSE(shown("WinMenu")) << "the panel did not wait for the answer";
        tapIn(*w, c.answer);
        EXPECT_EQ(gm().Money, purse + c.pays);
        EXPECT_EQ(w->settings().getInt("Money"), purse + c.pays);
        ASSERT_TRUE(waitFor([&] { return visible("ClaimButton") || visible("ContinueButton"); }, 5));
        EXPECT_FALSE(shown("GiftCollect"));
    }

    // The desktop key shows the same gift; collecting it is only a show.
    w->runFrames(60, 1 / 60.0f);  // the last gift has closed
    const int purse = gm().Money;
    w->input().tapKey('p');
    tapIn(*w, "GiftCollect");
    EXPECT_EQ(gm().Money, purse);
}

}  // namespace
}  // namespace sfe
