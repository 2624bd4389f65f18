/*
 * Plays the game flow from start-up through menu, level, win or loss and on to the next level, and
 * checks panels, labels, saved values and log lines. Most tests run on a headless world at 60
 * frames per second, so a delay is checked by counting frames: the win panel comes 48 frames after
 * a win and the loss panel 90 after a loss. Settings that start-up reads must be changed between
 * opening the world and its first frame. Table tests open a new world for each case so that
 * nothing carries over. The last test starts the real program and reads its exit status and
 * output.
 */
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/flow_fixture.h"
#include "platform/publisher_sdk.h"
#include "support/test_content.h"

namespace sf::flowtest {
namespace {

using GameFlow = FlowTest;

// No frame has run at the first checks, so the published instance and the SDK start both come from
// creation. The later frames must not start the SDK a second time.
TEST_F(GameFlow, CreationPublishesAndStartsTheSdkOnce) {
    ASSERT_TRUE(GameManager::inst);
    EXPECT_EQ(GameManager::inst.get(), obj("GameManager").getComponent<GameManager>());
    EXPECT_EQ(PublisherSdk::of(*w).initCalls(), 1);
    frames(3);
    EXPECT_EQ(PublisherSdk::of(*w).initCalls(), 1);
}

TEST_F(GameFlow, FirstRunShowsTheMenuWithTheFirstLevel) {
    frames(1);
    EXPECT_EQ(levelName(), "Level0");
    EXPECT_EQ(gm().levelsSystem.CurrentLevelGo->transform().position(), Vec3{});
    EXPECT_EQ(text("CurrentLevelLabel"), "0");
    // The next-level label is the counter plus one, not the name of a level.
    EXPECT_EQ(text("NextLevelLabel"), "1");
    EXPECT_EQ(text("MoneyLabel"), "0");
    EXPECT_TRUE(active("MainMenu"));
    for (auto* m : {"GamePlayMenu", "PauseMenu", "WinMenu", "LoseMenu"}) EXPECT_FALSE(active(m)) << m;
    EXPECT_EQ(gm().camControl.CamInitPosition, (Vec3{0, 0.5f, -1}));
    // The rotation is kept in degrees about each axis, and x is the rig's downward tilt.
    EXPECT_NEAR(gm().initialRotation.x, 15, 1e-3);
    EXPECT_FALSE(gm().isPlaying || gm().isWin || gm().isLost);
    EXPECT_EQ(liveCount("Gift"), 0);
    // The text after the assertion is evaluated only when it fails, so reading the first fault is
    // valid although the list is empty on success.
    EXPECT_TRUE(faults().empty()) << faults()[0];

    // 120 frames on, still one level and no faults.
    frames(119);
    EXPECT_EQ(liveCount("Level0"), 1);
    EXPECT_TRUE(faults().empty()) << faults()[0];
}

TEST_F(GameFlow, GiftGoesUnderTheCamera) {
    // Start-up decides about the gift, so the switch has to be set before the first frame.
    gm().prizeSystem.UseGift = true;
    frames(1);
    ASSERT_EQ(liveCount("Gift"), 1);
    EXPECT_EQ(obj("Gift").transform().parent(), &obj("Main Camera").transform());
}

struct ControlCase {
    int32_t type;
    bool joystick, joyTut, textTut, swipeTut;
};

TEST_F(GameFlow, ControlTypeChoosesJoystickAndHint) {
    const ControlCase cases[] = {
        {0, true, true, false, false},   {1, false, false, true, false},  {2, false, false, false, true},
        {3, false, false, false, false}, {9, false, false, false, false},  // outside the table: as none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The control type is applied during start-up, so each case needs a world that has not run
        // a frame.
        open();
        gm().UI.ControlType = static_cast<JoystickUse>(c.type);
        frames(1);
        EXPECT_EQ(active("Joystick"), c.joystick);
        EXPECT_EQ(active("JoystickTutorial"), c.joyTut);
        EXPECT_EQ(active("TextTutorial"), c.textTut);
        EXPECT_EQ(active("SwipeTutorial"), c.swipeTut);
    }
}

// One starting state, the level and labels it must lead to, and the level that follows a win.
struct SelectionCase {
    const char* what;
    int32_t stored;  // "Level" in the store before the first frame
    bool doPlay;
    int32_t playThis;
    const char *level, *current, *next;
    const char* afterWin;  // level picked by NextLevel after one win
    const char* logPart;   // a log line the case must write, or null
};

TEST_F(GameFlow, LevelSelection) {
    // The level is the counter modulo the three templates, while the labels show the counter
    // itself. A counter of 4 gives Level1 with labels 4 and 5, and a win makes it 5, which gives
    // Level2. A valid override is used again after the win. An override outside the list is logged
    // and the counter decides, and a negative counter is logged and taken as 0.
    const SelectionCase cases[] = {
        {"first run", 0, false, 0, "Level0", "0", "1", "Level1", nullptr},
        {"counter wraps, labels keep rising", 4, false, 0, "Level1", "4", "5", "Level2", nullptr},
        {"override", 1, true, 2, "Level2", "1", "2", "Level2", nullptr},
        {"override past the list falls back to the counter", 4, true, 3, "Level1", "4", "5", "Level2",
         "PlayThisLevel 3 is outside Levels (3 templates)"},
        {"negative override", 0, true, -1, "Level0", "0", "1", "Level1",
         "PlayThisLevel -1 is outside Levels"},
        {"negative counter from a damaged store", -3, false, 0, "Level0", "0", "1", "Level1",
         "saved \"Level\" is -3, below 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // The first frame reads the counter and both override fields, so they are set before it.
        store().setInt("Level", c.stored);
        gm().levelsSystem.DoPlayThisLevel = c.doPlay;
        gm().levelsSystem.PlayThisLevel = c.playThis;
        frames(1);
        EXPECT_EQ(levelName(), c.level);
        EXPECT_EQ(text("CurrentLevelLabel"), c.current);
        EXPECT_EQ(text("NextLevelLabel"), c.next);
        if (c.logPart) {
            EXPECT_GE(logCount(c.logPart), 1);
        }
        EXPECT_TRUE(faults().empty()) << faults()[0];

        GameObject* first = gm().levelsSystem.CurrentLevelGo.get();
        gm().Win();
        gm().NextLevel();
        // The old level is only marked as destroyed at this point, and the pointer can still be
        // read because no frame has run since. It must not be used after the next frame.
        EXPECT_TRUE(first->destroyed());
        EXPECT_EQ(levelName(), c.afterWin);
        frames(1);
        EXPECT_EQ(liveCount(c.afterWin), 1);
        // An override loads the same level again, and then the old and new objects share a name,
        // so a count of zero holds only when the name changes.
        if (std::string(c.level) != c.afterWin) {
            EXPECT_EQ(liveCount(c.level), 0);
        }
    }
}

// A level file that does not load costs that level: the menu around it is still set up, one line says
// why, and the other levels play.
TEST_F(GameFlow, ABrokenLevelLeavesTheMenuAndTheOtherLevels) {
    // The test damages a private copy of the content, so the shared folder stays intact for the
    // other tests.
    TempDir dir;
    std::filesystem::copy(sf::test::testContentDir(), dir / "content",
                          std::filesystem::copy_options::recursive);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the world below reads it.
    std::ofstream(dir / "content/flow/level1.json")
        << R"({"name": "Level1", "components": [{"type": "Nope"}]})";
    // These steps repeat what open does, with the content folder pointed at the copy. The old
    // world goes first, as it does there.
    w.reset();
    WorldOptions o = sf::test::testContent();
    o.contentDir = dir / "content";
    w = std::make_unique<World>(o);
    w->log().capture(true);
    w->loadScene(kScene);  // the level list is checked later, so the scene loads
    store().setInt("Level", 1);
    frames(1);
    EXPECT_EQ(levelName(), "");
    EXPECT_TRUE(active("MainMenu"));
    EXPECT_EQ(text("CurrentLevelLabel"), "1");
    // The line names the file and the place inside it, and it appears once although start-up went
    // on past the failure.
    EXPECT_EQ(logCount("content/flow/level1.json: /components/0/type"), 1);
    EXPECT_TRUE(faults().empty()) << faults()[0];
    // The game checks the other levels between frames; the broken one is not reported again.
    while (w->checkNextTemplate()) {
    }
    // Still one line after each remaining template has been checked, so the failed load is
    // remembered and not tried again.
    EXPECT_EQ(logCount("content/flow/level1.json"), 1);
    gm().Win();
    // The win moves the counter from 1 to 2, so the broken level is left behind and Level2 loads
    // normally.
    gm().NextLevel();
    frames(1);
    EXPECT_EQ(levelName(), "Level2");
    EXPECT_TRUE(faults().empty()) << faults()[0];
}

TEST_F(GameFlow, LevelsOffOrDevelopingInstantiateNothing) {
    gm().levelsSystem.ActiveLevels = false;
    frames(1);
    EXPECT_EQ(levelName(), "");
    // With levels off the level labels are not written at all, so they keep the scene's empty
    // text.
    EXPECT_EQ(text("CurrentLevelLabel"), "");
    EXPECT_TRUE(active("MainMenu"));  // the menu still runs

    for (int32_t mode : {0, 7}) {  // Developing, and a number outside the table
        open();
        gm().UI.uiInteractivity = static_cast<UiInteractivity>(mode);
        frames(1);
        EXPECT_EQ(levelName(), "") << mode;
        // The money label shows that saved values are loaded even in a mode that creates no level.
        EXPECT_EQ(text("MoneyLabel"), "0") << mode;  // Load still ran
    }
}

TEST_F(GameFlow, StartGameShowsPlayAndRunsTheTimer) {
    frames(1);
    gm().StartGame();
    EXPECT_FALSE(active("MainMenu"));
    EXPECT_TRUE(active("GamePlayMenu"));
    EXPECT_TRUE(gm().isPlaying);
    frames(60);
    // Sixty frames of 1/60 second make one second. The 30 frames during the pause add nothing,
    // because the timer follows scaled time.
    EXPECT_NEAR(gm().GameTimer, 1.0f, 1e-4);
    gm().Pause();
    frames(30);
    EXPECT_NEAR(gm().GameTimer, 1.0f, 1e-4);
    gm().Resume();
    // Starting again resets the timer to zero at once, without waiting for a frame.
    gm().StartGame();
    EXPECT_EQ(gm().GameTimer, 0.0f);
}

// Frames after Win until the win panel shows, and the money label after each frame from then on.
struct CountUpCase {
    int32_t money;
    std::vector<std::pair<int, std::string>> labelAt;  // frame after Win -> label text
    bool labelShown, collectShown, continueShown;
};

TEST_F(GameFlow, WinPresentationAndCountUpAt60Fps) {
    std::vector<std::pair<int, std::string>> forty = {{77, "0"}};
    // The count begins 30 frames after the panel, at frame 78, and adds one coin per frame: frame
    // 78 shows 1 and frame 117 shows 40. The two entries after the loop check that it stops there.
    for (int i = 1; i <= 40; ++i) forty.push_back({77 + i, std::to_string(i)});
    forty.push_back({118, "40"});
    forty.push_back({200, "40"});
    // With no money the label and the collect button stay hidden and the continue button is
    // offered instead. With money it is the other way round.
    const CountUpCase cases[] = {
        {0, {{48, "0"}, {78, "0"}, {400, "0"}}, false, false, true},
        {1, {{48, "0"}, {77, "0"}, {78, "1"}, {400, "1"}}, true, true, false},
        {40, forty, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.money);
        open();
        frames(1);
        gm().StartGame();
        gm().AddLevelMoney(c.money);
        gm().Win();
        // The panel is due in frame 48, so this stops one frame short of it.
        frames(47);
        EXPECT_FALSE(active("WinMenu"));
        EXPECT_EQ(logCount("Here"), 0);
        int at = 47;
        for (const auto& [frame, label] : c.labelAt) {
            // Entries hold absolute frame numbers and only the difference is run, so each list
            // must be in rising order and start no earlier than 47. The last entry must lie beyond
            // frame 48, because the panels are checked after the loop.
            frames(frame - at);
            at = frame;
            EXPECT_EQ(text("WinMoneyLabel"), label) << "frame " << frame;
        }
        EXPECT_TRUE(active("WinMenu"));
        EXPECT_FALSE(active("GamePlayMenu"));
        EXPECT_FALSE(active("LoseMenu"));
        EXPECT_EQ(w->log().count("Here"), 1u);
        EXPECT_EQ(active("WinMoneyLabel"), c.labelShown);
        EXPECT_EQ(active("CollectHolder"), c.collectShown);
        EXPECT_EQ(active("ContinueHolder"), c.continueShown);
    }
}

TEST_F(GameFlow, SingleCoinWaitsFiveSecondsThenRereadsTheAmount) {
    frames(1);
    gm().AddLevelMoney(1);
    gm().Win();
    // Frame 78 is the first frame of the count, and a single coin is complete there.
    frames(78);
    EXPECT_EQ(text("WinMoneyLabel"), "1");
    gm().AddLevelMoney(1);  // the loop re-reads LevelMoney after its 5 s wait
    // Five seconds are 300 frames. After 299 the label still shows the old amount, and the next
    // frame picks up the added coin.
    frames(299);
    EXPECT_EQ(text("WinMoneyLabel"), "1");
    frames(1);
    EXPECT_EQ(text("WinMoneyLabel"), "2");
}

// Two outcomes in a row, with the flags, the saved level and the panel that must result from the
// first one alone.
struct GuardCase {
    const char* what;
    bool winFirst, winSecond;  // Win (true) or Lose (false)
    bool isWin, isLost;
    int32_t savedLevel;
    const char *panelShown, *panelHidden;
};

TEST_F(GameFlow, SecondOutcomeIsIgnored) {
    const GuardCase cases[] = {
        {"win then lose", true, false, true, false, 1, "WinMenu", "LoseMenu"},
        {"lose then win", false, true, false, true, 0, "LoseMenu", "WinMenu"},
        {"win twice", true, true, true, false, 1, "WinMenu", "LoseMenu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        frames(1);
        gm().StartGame();
        c.winFirst ? gm().Win() : gm().Lose();
        EXPECT_EQ(store().getInt("Level"), c.winFirst ? 1 : 0);  // written at once
        c.winSecond ? gm().Win() : gm().Lose();
        EXPECT_EQ(gm().isWin, c.isWin);
        EXPECT_EQ(gm().isLost, c.isLost);
        EXPECT_FALSE(gm().isPlaying);
        // A win raises the saved level by one and a loss leaves it. Winning twice still gives 1,
        // so the second call did not count again.
        EXPECT_EQ(store().getInt("Level"), c.savedLevel);
        EXPECT_EQ(currentLevel(), c.savedLevel);
        EXPECT_FALSE(active("Joystick"));
        // Both delays, 48 and 90 frames, are long over, so a panel wrongly started by the second
        // call would be visible.
        frames(200);
        EXPECT_TRUE(active(c.panelShown));
        EXPECT_FALSE(active(c.panelHidden));
    }
}

TEST_F(GameFlow, LossPanelAfterOneAndAHalfSeconds) {
    frames(1);
    gm().StartGame();
    gm().Lose();
    // 1.5 seconds are 90 frames. Checking after 89 and again after 90 fixes the exact frame, and
    // the play panel stays up until then.
    frames(89);
    EXPECT_FALSE(active("LoseMenu"));
    EXPECT_TRUE(active("GamePlayMenu"));
    frames(1);
    EXPECT_TRUE(active("LoseMenu"));
    EXPECT_FALSE(active("GamePlayMenu"));
    EXPECT_FALSE(active("WinMenu"));
}

TEST_F(GameFlow, NextLevelKeepsTheOutcomeFlagsUntilTheMenu) {
    frames(1);
    gm().StartGame();
    gm().Win();
    // The win panel appeared at frame 48, so NextLevel has a visible panel to hide.
    frames(60);
    gm().NextLevel();
    EXPECT_EQ(levelName(), "Level1");
    EXPECT_TRUE(gm().isPlaying);
    EXPECT_TRUE(gm().isWin);
    EXPECT_FALSE(active("WinMenu"));  // the panel belonged to the level left
    EXPECT_TRUE(active("GamePlayMenu"));
    gm().Lose();  // ignored while the win flag stays set
    EXPECT_FALSE(gm().isLost);
    // Only the menu clears the outcome flags and the level money. After that a new outcome is
    // accepted again, as the Lose below shows.
    gm().MainMenu();
    EXPECT_FALSE(gm().isWin);
    EXPECT_EQ(gm().LevelMoney, 0);
    gm().Lose();
    EXPECT_TRUE(gm().isLost);
}

struct PauseCase {
    const char* what;
    bool win;
    int framesToPanel;
    const char* panel;
};

// The presentation waits in scaled time, so a pause must freeze it however long it lasts and must
// not restart the wait.
TEST_F(GameFlow, PauseHoldsThePresentation) {
    const PauseCase cases[] = {{"win", true, 48, "WinMenu"}, {"lose", false, 90, "LoseMenu"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        frames(1);
        gm().StartGame();
        c.win ? gm().Win() : gm().Lose();
        frames(20);
        gm().Pause();
        EXPECT_TRUE(active("PauseMenu"));
        EXPECT_EQ(w->time().timeScale(), 0.0f);
        // Ten seconds of real frames are far more than either delay, yet none of them may count
        // while the time scale is 0.
        frames(600);
        EXPECT_FALSE(active(c.panel));
        gm().Resume();
        EXPECT_FALSE(active("PauseMenu"));
        EXPECT_EQ(w->time().timeScale(), 1.0f);
        // Twenty frames had passed before the pause, so this brings the total to one less than the
        // delay. For a win that is 20 + 27 = 47, and the next frame shows the panel.
        frames(c.framesToPanel - 21);
        EXPECT_FALSE(active(c.panel));
        frames(1);
        EXPECT_TRUE(active(c.panel));
    }
}

// Resume puts back the clock that Pause stopped (slow motion included); the fixed step is not touched.
// A flow step that sets the clock itself while paused wins over the remembered one.
TEST_F(GameFlow, ResumeRestoresTheClockPauseStopped) {
    // The time scale before the pause, an optional call made during it, and the scale expected
    // after Resume.
    struct Case {
        const char* what;
        float before;
        void (GameManager::*between)();  // run while paused, or null
        float afterResume;
    };
    // A clock that was already stopped comes back at full speed, since returning to 0 would leave
    // the game frozen. A second Pause must not replace the remembered 0.2 with the 0 it finds.
    // Back and Win set the clock to 1 themselves, and Resume must not bring back the slower speed.
    const Case cases[] = {
        {"slap wait", 0.2f, nullptr, 0.2f},
        {"walking throw", 0.8f, nullptr, 0.8f},
        {"full speed", 1.0f, nullptr, 1.0f},
        {"stopped clock", 0.0f, nullptr, 1.0f},
        {"paused twice", 0.2f, &GameManager::Pause, 0.2f},
        {"back to the menu", 0.2f, &GameManager::Back, 1.0f},
        {"won while paused", 0.2f, &GameManager::Win, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        frames(1);
        gm().StartGame();
        w->time().setTimeScale(c.before);
        // An uncommon step length, so any code that resets it to a usual value is noticed.
        w->time().setFixedDeltaTime(0.0016f);
        gm().Pause();
        EXPECT_EQ(w->time().timeScale(), 0.0f);
        if (c.between) (gm().*c.between)();
        frames(30);
        gm().Resume();
        EXPECT_EQ(w->time().timeScale(), c.afterResume);
        EXPECT_EQ(w->time().fixedDeltaTime(), 0.0016f);
        EXPECT_FALSE(active("PauseMenu"));
    }
}

// Leaving a level drops its pending outcome panel, whichever way it is left.
TEST_F(GameFlow, LeavingTheLevelDropsItsPendingPanel) {
    // The outcome, the call that leaves the level, and a label for the trace.
    struct Case {
        bool win;
        void (GameManager::*leave)();
        const char* what;
    };
    const Case cases[] = {
        {true, &GameManager::Back, "win, back"},       {true, &GameManager::MainMenu, "win, menu"},
        {true, &GameManager::NextLevel, "win, next"},  {false, &GameManager::Back, "loss, back"},
        {false, &GameManager::MainMenu, "loss, menu"}, {false, &GameManager::NextLevel, "loss, next"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        frames(1);
        gm().StartGame();
        gm().AddLevelMoney(3);
        c.win ? gm().Win() : gm().Lose();
        // Twenty frames are well short of both delays, so the panel is still pending when the
        // level is left. The 400 frames afterwards exceed both.
        frames(20);
        (gm().*c.leave)();
        frames(400);
        EXPECT_FALSE(active("WinMenu"));
        EXPECT_FALSE(active("LoseMenu"));
        // This line is logged when the win panel appears, so a count of zero shows that the
        // waiting routine was stopped and not merely its panel hidden.
        EXPECT_EQ(logCount("Here"), 0);
    }
    // A panel already up is hidden with the level it belonged to, its count-up stopped.
    open();
    frames(1);
    gm().AddLevelMoney(40);
    gm().Win();
    // Frame 80 is early in the count, with the label at 3 of 40.
    frames(80);
    ASSERT_TRUE(active("WinMenu"));
    gm().NextLevel();
    const std::string label = text("WinMoneyLabel");
    // Sixty frames would have been enough to finish the count, so an unchanged label means that it
    // stopped.
    frames(60);
    EXPECT_FALSE(active("WinMenu"));
    EXPECT_EQ(text("WinMoneyLabel"), label);
}

TEST_F(GameFlow, BackWhilePausedShowsTheMenuWithAFreshLevel) {
    frames(1);
    gm().StartGame();
    gm().Pause();
    // Kept to tell the new level from the old one, since both are named Level0. The old object is
    // still there until the next frame, so the two addresses cannot coincide.
    GameObject* before = gm().levelsSystem.CurrentLevelGo.get();
    gm().Back();
    EXPECT_EQ(w->time().timeScale(), 1.0f);
    EXPECT_TRUE(active("MainMenu"));
    for (auto* m : {"GamePlayMenu", "PauseMenu", "WinMenu", "LoseMenu"}) EXPECT_FALSE(active(m)) << m;
    // Back shows the menu but leaves the playing flag as it was.
    EXPECT_TRUE(gm().isPlaying);
    EXPECT_TRUE(before->destroyed());
    EXPECT_NE(gm().levelsSystem.CurrentLevelGo.get(), before);
    frames(1);
    // After a frame the old level is gone and exactly one remains.
    EXPECT_EQ(liveCount("Level0"), 1);
    EXPECT_TRUE(faults().empty()) << faults()[0];
}

TEST_F(GameFlow, ScoreSavesOnlyANewBest) {
    store().setInt("BesctScore", 10);
    frames(1);
    EXPECT_EQ(gm().BestScore, 10);
    store().setInt("BesctScore", 99);  // shows whether the next call writes
    // The score reaches 10, which equals the best and does not beat it. Nothing is written, so the
    // planted 99 stays in the store.
    gm().AddScore(10);
    EXPECT_EQ(gm().Score, 10);
    EXPECT_EQ(text("ScoreLabel"), "10");
    EXPECT_EQ(store().getInt("BesctScore"), 99);
    // 11 beats the best of 10 held in memory. It replaces the 99, so the comparison does not read
    // the store again.
    gm().AddScore(1);
    EXPECT_EQ(gm().BestScore, 11);
    EXPECT_EQ(store().getInt("BesctScore"), 11);
    EXPECT_EQ(text("BestScoreLabel"), "");
}

TEST_F(GameFlow, MoneyHasNoFloorAndCollectDoesNotClear) {
    store().setInt("Money", 20);
    frames(1);
    EXPECT_EQ(text("MoneyLabel"), "20");
    // The balance may go below zero: 20 - 30 is stored and shown as -10.
    gm().AddMoney(-30);
    EXPECT_EQ(gm().Money, -10);
    EXPECT_EQ(store().getInt("Money"), -10);
    EXPECT_EQ(text("MoneyLabel"), "-10");

    gm().AddLevelMoney(15);
    EXPECT_EQ(text("LevelMoneyLabel"), "15");
    gm().Collect();
    // Each call adds the level money again: -10 + 15 + 15 = 20. LevelMoney stays at 15, so callers
    // must collect once if they want a single payout.
    gm().Collect();
    EXPECT_EQ(gm().Money, 20);
    EXPECT_EQ(gm().LevelMoney, 15);
    EXPECT_EQ(store().getInt("Money"), 20);

    // A missing label is skipped, and the amount is still counted.
    gm().UI.LevelMoney = nullptr;  // optional label
    gm().AddLevelMoney(1);
    EXPECT_EQ(gm().LevelMoney, 16);
    EXPECT_TRUE(faults().empty()) << faults()[0];
}

TEST_F(GameFlow, ProgressSurvivesAReopenedWorld) {
    TempDir dir;
    // Both worlds use this folder in turn, and open destroys the first world before it creates the
    // second.
    open(dir.path());
    frames(1);
    gm().StartGame();
    gm().AddScore(7);
    gm().AddMoney(25);
    gm().Win();  // the world goes away before the win panel shows

    open(dir.path());
    frames(1);
    // The counter was saved by Win itself, so it survives although no frame ran afterwards.
    EXPECT_EQ(currentLevel(), 1);
    EXPECT_EQ(levelName(), "Level1");
    EXPECT_EQ(text("CurrentLevelLabel"), "1");
    EXPECT_EQ(gm().BestScore, 7);
    // The best score and the money are saved, while the running score starts again at zero.
    EXPECT_EQ(gm().Score, 0);
    EXPECT_EQ(gm().Money, 25);
    EXPECT_EQ(text("MoneyLabel"), "25");
}

TEST_F(GameFlow, ButtonsReachThePublishedController) {
    frames(1);
    // The click goes through the call stored in the scene, which shows that content can reach the
    // controller created at start-up.
    obj("Play").getComponent<Button>()->click();
    EXPECT_TRUE(gm().isPlaying);
    // Scene files call these methods by name. Renaming or unregistering one still compiles but
    // breaks the content that uses it, and this list catches that.
    const TypeDesc* t = World::findType("GameManager");
    ASSERT_NE(t, nullptr);
    for (auto* m :
         {"StartGame", "Pause", "Resume", "NextLevel", "Back", "Win", "Collect", "MainMenu", "BeginPlaying",
          "AddMoney", "AddScore", "AddLevelMoney", "SetCameraDistance", "ShowedPrizeOpened"})
        EXPECT_NE(t->method(m), nullptr) << m;
    // A call by name passes its argument in a wrapper, here an int32_t, and must have the same
    // effect as a direct call.
    invokeMethod(*t->method("AddMoney"), &gm(), Arg(int32_t{5}));
    EXPECT_EQ(gm().Money, 5);
}

TEST(GameFlowRun, HeadlessStartUpRuns120Frames) {
    TempDir dir;
    // The real program runs with a data folder of its own, so earlier saves cannot influence it.
    // Error output is merged into standard output so that one pipe carries both.
    std::string cmd = std::string(SLAPFLY_BINARY) + " --headless --content-dir " +
                      sf::test::testContentDir() + " --scene " + kScene +
                      " --frames 120 --verbose --data-dir " + dir.path() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose returns a wait status and not the exit code itself. The check first asks whether the
    // program ended by itself, and only then is the code meaningful.
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    // The fitting log lines show the start-up ran; nothing else may be logged.
    EXPECT_NE(out.find("New  Rect "), std::string::npos) << out;
    // Lines about faults in the controller's callbacks contain this text, so finding none means
    // that its callbacks ran through.
    EXPECT_EQ(out.find(": GameManager."), std::string::npos) << out;
}

}  // namespace
}  // namespace sf::flowtest
