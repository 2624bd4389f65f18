// How a level of the main scene ends when the player pauses, leaves or closes the game at the wrong
// moment: slow motion survives a pause, a collected payout survives anything, an outcome panel shows
// only over its own level, and one tap builds one level.
#include <memory>

#include "app/run_driver.h"
#include "e2e_fixture.h"
#include "encounter/LevelScript.h"
#include "engine/trace/event_trace.h"
#include "flow/GameManager.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace sfe {
namespace {

using namespace sf;

class LevelEnds : public MainSceneTest {
protected:
    // Bench level 0 from the menu to its payout at rest.
    void playToRest() {
        tap("PlayButton");
        ASSERT_TRUE(waitFor([&] { return visible("SlapButton") && level().Power >= 0.95f; }));
        tap("SlapButton");
        ASSERT_TRUE(waitFor([&] { return visible("CollectTap") != nullptr; }))
            << "the ragdoll never came to rest";
    }
};

// The repro: a walking level paused while the slap is awaited tripped 1.5 s after Resume instead of
// about 8.8 s, because Resume brought full speed back.
TEST_F(LevelEnds, PauseKeepsSlowMotionAndTheThrowsClock) {
    open(1);
    ASSERT_EQ(level().scenario, Scenario::Walking);
    tap("PlayButton");
    ASSERT_TRUE(waitFor([&] { return w->time().timeScale() == 0.2f; })) << "the slap was never awaited";
    tap("PauseButton");
    EXPECT_EQ(w->time().timeScale(), 0);
    w->runFrames(30, 1 / 60.0f);
    tap("ResumeButton");
    EXPECT_EQ(w->time().timeScale(), 0.2f);
    w->runFrames(180, 1 / 60.0f);
    EXPECT_FALSE(gm().isLost) << "the couple tripped at full speed after the pause";

    tap("SlapButton");
    ASSERT_TRUE(waitFor([&] { return w->time().timeScale() == 0.8f; }, 2)) << "no walking throw";
    const float step = w->time().fixedDeltaTime();
    ASSERT_FLOAT_EQ(step, 0.0016f);
    float held = 0;
    togglePause(*w, held);  // Esc
    EXPECT_EQ(w->time().timeScale(), 0);
    EXPECT_TRUE(shown("PauseMenu"));
    w->runFrames(10, 1 / 60.0f);
    togglePause(*w, held);
    EXPECT_EQ(w->time().timeScale(), 0.8f);
    EXPECT_EQ(w->time().fixedDeltaTime(), step);
    EXPECT_FALSE(shown("PauseMenu"));
}

// After COLLECT the payout and the bonus are in the purse and saved, whatever the player does next.
TEST_F(LevelEnds, ACollectedPayoutSurvivesClosingOrLeavingFromTheWinWait) {
    enum class Then { Close, PauseAndMenu, ClosePanelUp };
    for (Then then : {Then::Close, Then::PauseAndMenu, Then::ClosePanelUp}) {
        SCOPED_TRACE(static_cast<int>(then));
        w.reset();
        data = std::make_unique<TempDir>();
        open();
        playToRest();
        const int payout = level().CollectedMoney;
        ASSERT_GT(payout, 0);
        tap("CollectTap");
        const int bonus = gm().LevelMoney;
        ASSERT_GT(bonus, 0);
        EXPECT_EQ(gm().Money, payout + bonus);
        EXPECT_EQ(w->settings().getInt("Money"), payout + bonus);
        EXPECT_EQ(w->settings().getInt("Level"), 1);

        if (then == Then::PauseAndMenu) {
            tap("PauseButton");
            tap("BackButton");
            const LevelScript* next = LevelScript::init.get();
            EXPECT_FALSE(waitFor([&] { return shown("WinMenu"); }, 3)) << "the old win panel came back";
            EXPECT_EQ(LevelScript::init.get(), next);
            EXPECT_EQ(level().scenario, Scenario::Walking) << "the counter's next level";
            EXPECT_EQ(gm().Money, payout + bonus);
            continue;
        }
        if (then == Then::ClosePanelUp) {
            ASSERT_TRUE(waitFor([&] { return visible("ClaimButton") != nullptr; }));
        }
        open();  // the window closed; the game starts again on the same store
        EXPECT_EQ(gm().Money, payout + bonus);
        EXPECT_EQ(gm().UI.Money->text(), std::to_string(payout + bonus));
        EXPECT_EQ(level().scenario, Scenario::Walking);
    }
}

// A bench level left by the menu during its charge zoom: the next level's camera must not stay in
// at the zoom point (the charge that would zoom out again went with the old level).
TEST_F(LevelEnds, MenuDuringTheBenchChargeLeavesTheNextLevelUnzoomed) {
    open();
    ASSERT_EQ(level().scenario, Scenario::bensh);
    tap("PlayButton");
    ASSERT_TRUE(waitFor([&] { return visible("SlapButton") != nullptr; }));
    tap("SlapButton");
    ASSERT_TRUE(waitFor([&] { return gm().camControl.TargetZoom; }, 10)) << "the charge never zoomed in";
    const LevelScript* left = LevelScript::init.get();
    tap("PauseButton");
    tap("BackButton");
    ASSERT_NE(LevelScript::init.get(), left) << "the menu built no new level";
    EXPECT_FALSE(gm().camControl.TargetZoom);
    w->runFrames(180, 1 / 60.0f);
    const CamControl& c = gm().camControl;
    EXPECT_FALSE(c.TargetZoom);
    EXPECT_LT(Vec3::distance(c.MainCam->transform().localPosition(), c.CamInitPosition), 0.05f)
        << "the camera stayed at the zoom point";
}

// A loss left by the menu before its panel: the panel never shows over the next level.
TEST_F(LevelEnds, MenuDuringTheLossWaitDropsTheLossPanel) {
    open(1);
    tap("PlayButton");
    ASSERT_TRUE(waitFor([&] { return gm().isLost; }, 30)) << "no trip without a slap";
    tap("PauseButton");
    tap("BackButton");
    EXPECT_FALSE(waitFor([&] { return shown("LoseMenu"); }, 3));
    EXPECT_FALSE(gm().isLost);
}

// CLAIM used to build the next level twice (once through the encounter's Collect, once through Back),
// the discarded copy running its first frame.
TEST_F(LevelEnds, ClaimBuildsOneLevelAndPaysNothingMore) {
    open();
    playToRest();
    tap("CollectTap");
    const int purse = gm().Money;
    ASSERT_TRUE(waitFor([&] { return visible("ClaimButton") != nullptr; }));
    const std::string file = (data->path / "claim.jsonl").string();
    {
        EventTrace trace(file);
        trace.attach(*w);
        tap("ClaimButton");
        w->runFrames(5, 1 / 60.0f);
        trace.detach();
    }
    int levels = 0;
    const std::string t = slurp(file);
    for (size_t at = t.find("\"e\":\"instantiate\""); at != std::string::npos;
         at = t.find("\"e\":\"instantiate\"", at + 1))
        levels += t.compare(t.find("\"template\":\"", at) + 12, 16, "templates/levels") == 0;
    EXPECT_EQ(levels, 1) << t.substr(0, 2000);
    EXPECT_EQ(gm().Money, purse);
    EXPECT_FALSE(shown("WinMenu"));
    EXPECT_EQ(level().scenario, Scenario::Walking);
}

}  // namespace
}  // namespace sfe
