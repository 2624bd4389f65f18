/*
 * Runs the game's flow from menu to level to outcome, and keeps the score, purse and camera that
 * go with it. Start loads the saved progress and can open the menu, which builds the current
 * level; StartGame then only switches panels and starts the timer. Win and Lose set the outcome
 * flags at once and leave the panels to delayed routines, which have to be stopped before another
 * level or the menu takes over. CurrentLevel ties the parts together: Win advances and stores it,
 * SetLevel turns it into a template, and the gift rule counts by it.
 */
#include "flow/GameManager.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/haptics.h"
#include "platform/publisher_sdk.h"
#include "platform/settings.h"
#include "rewards/GiftScript.h"
#include "toolkit/HCG.h"

namespace sf {

namespace {

// Made at start-up: a gift offered mid-game passes its callback's name without building it.
const std::string kGiftCallback = "ShowedPrizeOpened";

// Labels are rewritten often; a stack buffer keeps the update free of allocations.
void ShowNumber(const Ref<Text>& label, int32_t value) {
    // The longest value, -2147483648, takes 11 characters, so the conversion always fits. No
    // terminator is written; the view carries the length.
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    label->setText(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

// Counters and the purse stop at the ends of their range: a wrap would turn a rich player's purse
// negative and a saved level counter into a negative template index.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    // Added in 64 bits, where two 32-bit values cannot overflow: 2147483647 + 1 becomes 2147483648
    // and is then cut back to 2147483647.
    const int64_t sum = int64_t{a} + int64_t{b};
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// Turns a holder without the component into an error that names the object, so a scene set up
// wrongly can be traced.
Joystick& JoystickOn(const Ref<GameObject>& holder) {
    Joystick* j = holder->getComponent<Joystick>();
    if (!j) throw MissingReference("UI.Joystick \"" + holder->name + "\" carries no Joystick");
    return *j;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registration

void GameUI::describe(Fields<GameUI>& f) {
    f.field("uiInteractivity", &GameUI::uiInteractivity)
        .field("ControlType", &GameUI::ControlType)
        .field("adjustUI", &GameUI::adjustUI)
        .field("Corsur", &GameUI::Corsur)
        .field("MainMenu", &GameUI::MainMenu)
        .field("GamePlayMenu", &GameUI::GamePlayMenu)
        .field("PauseMenu", &GameUI::PauseMenu)
        .field("LoseMenu", &GameUI::LoseMenu)
        .field("WinMenu", &GameUI::WinMenu)
        .field("Money", &GameUI::Money)
        .field("LevelMoney", &GameUI::LevelMoney)
        .field("Score", &GameUI::Score)
        .field("BestScore", &GameUI::BestScore)
        .field("Comment", &GameUI::Comment)
        .field("Comment1", &GameUI::Comment1)
        .field("Comment2", &GameUI::Comment2)
        .field("Comment3", &GameUI::Comment3)
        .field("CurrentLevel", &GameUI::CurrentLevel)
        .field("NextLevel", &GameUI::NextLevel)
        .field("Player_LevelSlide", &GameUI::Player_LevelSlide)
        .field("Joystick", &GameUI::Joystick)
        .field("canvas", &GameUI::canvas)
        .field("UiHolder", &GameUI::UiHolder)
        .field("JoystickTutorial", &GameUI::JoystickTutorial)
        .field("TextTutorial", &GameUI::TextTutorial)
        .field("SwipeTutorial", &GameUI::SwipeTutorial)
        .field("CorsurImage", &GameUI::CorsurImage)
        .field("LevelMoneyText", &GameUI::LevelMoneyText)
        .field("collectHolder", &GameUI::collectHolder)
        .field("ContinueHolder", &GameUI::ContinueHolder)
        .field("SlowMotion", &GameUI::SlowMotion)
        .field("NewBest", &GameUI::NewBest)
        .field("CoinFlight", &GameUI::CoinFlight)
        .field("PurseCoins", &GameUI::PurseCoins)
        .field("PurseIcon", &GameUI::PurseIcon);
}

void GameColors::describe(Fields<GameColors>& f) {
    f.field("Transparent", &GameColors::Transparent)
        .field("NotSelected", &GameColors::NotSelected)
        .field("Selected", &GameColors::Selected)
        .field("Color1", &GameColors::Color1)
        .field("Color2", &GameColors::Color2)
        .field("Color3", &GameColors::Color3);
}

void CamControl::describe(Fields<CamControl>& f) {
    f.field("CameraFollowType", &CamControl::CameraFollowType)
        .field("CameraDistance", &CamControl::CameraDistance)
        .field("CameraSmooth", &CamControl::CameraSmooth)
        .field("isOrtographic", &CamControl::isOrtographic)
        .field("AxesFolloweSpeed", &CamControl::AxesFolloweSpeed)
        .field("CameraOffset", &CamControl::CameraOffset)
        .field("MainCameraHolder", &CamControl::MainCameraHolder)
        .field("CameraDistanceHolder", &CamControl::CameraDistanceHolder)
        .field("InitPosHolder", &CamControl::InitPosHolder)
        .field("MainCam", &CamControl::MainCam)
        .field("CameraTarget", &CamControl::CameraTarget)
        .field("LookAtTarget", &CamControl::LookAtTarget)
        .field("ZoomInCamera", &CamControl::ZoomInCamera)
        .field("CamShake", &CamControl::CamShake)
        .field("TargetZoom", &CamControl::TargetZoom)
        .field("CamInitPosition", &CamControl::CamInitPosition);
}

void road::describe(Fields<road>& f) {
    f.field("Target", &road::Target)
        .field("Goal", &road::Goal)
        .field("LevelDistance", &road::LevelDistance)
        .field("RoadIndexInPooler", &road::RoadIndexInPooler)
        .field("SpowenReadZ", &road::SpowenReadZ)
        .field("RoadLength", &road::RoadLength)
        .field("MaxRoadOnScreen", &road::MaxRoadOnScreen)
        .field("RoadOffset", &road::RoadOffset)
        .field("ActiveRoads", &road::ActiveRoads)
        .field("lastRoadIndex", &road::lastRoadIndex)
        .field("STARTING_ROAD", &road::STARTING_ROAD)
        .field("STARTING_COUNT", &road::STARTING_COUNT)
        .field("LevelHolder", &road::LevelHolder)
        .field("SideMax", &road::SideMax)
        .field("MinRoadIndex", &road::MinRoadIndex)
        .field("MaxRoadIndex", &road::MaxRoadIndex)
        .field("PastRoadIndex", &road::PastRoadIndex)
        .field("CurrentRoadIndex", &road::CurrentRoadIndex)
        .field("RoadStarted", &road::RoadStarted)
        .field("RoadFinished", &road::RoadFinished)
        .field("RoadMinCount", &road::RoadMinCount)
        .field("RoadMaxCount", &road::RoadMaxCount)
        .field("RoadPCount", &road::RoadPCount)
        .field("RemoveRoad", &road::RemoveRoad);
}

void LevelsSystem::describe(Fields<LevelsSystem>& f) {
    f.field("ActiveLevels", &LevelsSystem::ActiveLevels)
        .field("Levels", &LevelsSystem::Levels)
        .field("CurrentLevelGo", &LevelsSystem::CurrentLevelGo)
        .field("DoPlayThisLevel", &LevelsSystem::DoPlayThisLevel)
        .field("PlayThisLevel", &LevelsSystem::PlayThisLevel);
}

void Comments_Emojies::describe(Fields<Comments_Emojies>& f) {
    f.field("GoodComments", &Comments_Emojies::GoodComments)
        .field("BadComments", &Comments_Emojies::BadComments)
        .field("GoodEmojy", &Comments_Emojies::GoodEmojy)
        .field("BadEmojy", &Comments_Emojies::BadEmojy);
}

void PrizeSystem::describe(Fields<PrizeSystem>& f) {
    f.field("UseGift", &PrizeSystem::UseGift)
        .field("GiftTemplate", &PrizeSystem::GiftTemplate)
        .field("PrizeGo", &PrizeSystem::PrizeGo)
        .field("GiftEvery", &PrizeSystem::GiftEvery)
        .field("GiftMoney", &PrizeSystem::GiftMoney);
}

void GameManager::describe(TypeInfo<GameManager>& t) {
    // CurrentLevel and hcg are runtime state (the store and the toolkit), not scene data.
    t.field("Score", &GameManager::Score)
        .field("BestScore", &GameManager::BestScore)
        .field("Money", &GameManager::Money)
        .field("LevelMoney", &GameManager::LevelMoney)
        .field("isPlaying", &GameManager::isPlaying)
        .field("isLost", &GameManager::isLost)
        .field("isWin", &GameManager::isWin)
        .field("GameTimer", &GameManager::GameTimer)
        .field("UI", &GameManager::UI)
        .field("Colors", &GameManager::Colors)
        .field("camControl", &GameManager::camControl)
        .field("Road", &GameManager::Road)
        .field("levelsSystem", &GameManager::levelsSystem)
        .field("Com_Emo", &GameManager::Com_Emo)
        .field("prizeSystem", &GameManager::prizeSystem)
        .field("Go", &GameManager::Go)
        .field("FollowingTarget", &GameManager::FollowingTarget)
        .field("initialRotation", &GameManager::initialRotation)
        .field("FollowRotation", &GameManager::FollowRotation);
    // Methods that can be reached by name. "ShowedPrizeOpened" has to stay the same text as
    // kGiftCallback, which OfferGift passes on as the gift's answer.
    t.method("MainMenu", &GameManager::MainMenu)
        .method("StartGame", &GameManager::StartGame)
        .method("BeginPlaying", &GameManager::BeginPlaying)
        .method("Lose", &GameManager::Lose)
        .method("Win", &GameManager::Win)
        .method("Pause", &GameManager::Pause)
        .method("Resume", &GameManager::Resume)
        .method("NextLevel", &GameManager::NextLevel)
        .method("Back", &GameManager::Back)
        .method("AddScore", &GameManager::AddScore)
        .method("AddMoney", &GameManager::AddMoney)
        .method("AddLevelMoney", &GameManager::AddLevelMoney)
        .method("Collect", &GameManager::Collect)
        .method("SetCameraDistance", &GameManager::SetCameraDistance)
        .method("SetCameraFollowType", &GameManager::SetCameraFollowType)
        .method("Vibrate", &GameManager::Vibrate)
        .method("PlaySound", static_cast<void (GameManager::*)(const std::string&)>(&GameManager::PlaySound))
        .method("ShowedPrizeOpened", &GameManager::ShowedPrizeOpened)
        .method("SlowMotion", &GameManager::SlowMotion)
        .method("RebuildLevel", &GameManager::RebuildLevel);
    t.published(inst);
}
SF_COMPONENT(GameManager);

// ---------------------------------------------------------------------------------------------
// Engine callbacks

void GameManager::Awake() {
    // Set before anything else here, because other components reach the manager through it, some
    // from their own Awake.
    inst = this;
    PublisherSdk::of(world()).init();
    Haptics::of(world());  // made now, not at the first buzz in the middle of a level
}

void GameManager::Start() {
    // Kept as the resting orientation that CameraControl turns back to when FollowingTarget is
    // off, so it is read before any follow step has turned the holder.
    initialRotation = camControl.MainCameraHolder->rotation().eulerAngles();
    AdjustUI();
    // Has to come before MainMenu, which builds the level that CurrentLevel names.
    Load();
    if (UI.uiInteractivity == UiInteractivity::MainMenu_Show) MainMenu();
    // Comes after MainMenu, and sets the joystick's visibility from the control type even when no
    // menu was opened.
    UI.Joystick->setActive(UI.ControlType == JoystickUse::UseJoystick);
    hcg = HCG::hCG;
    // The gift is created under the camera before GiftScript::init is tested, so that an instance
    // made here can be the one that prepares the prize.
    if (prizeSystem.UseGift) world().instantiate(prizeSystem.GiftTemplate, &camControl.MainCam->transform());
    if (prizeSystem.UseGift && prizeSystem.PrizeGo && GiftScript::init)
        GiftScript::init->PreparePrize(prizeSystem.PrizeGo);
    // The camera's local rest pose, which CameraControl returns to when the zoom ends. It replaces
    // whatever the scene held in this field.
    camControl.CamInitPosition = camControl.MainCam->transform().localPosition();
    baseFov_ = camControl.MainCam->fieldOfView;
    UI.JoystickTutorial->setActive(UI.ControlType == JoystickUse::UseJoystick);
    UI.TextTutorial->setActive(UI.ControlType == JoystickUse::Text);
    UI.SwipeTutorial->setActive(UI.ControlType == JoystickUse::Swipe);
}

void GameManager::Update() {
    CorsurUpdate();
    // Scaled time, so the timer stands still during a pause and runs slowly when the clock does.
    if (isPlaying) GameTimer += time().deltaTime();
    // The follow type picks one of Update, FixedUpdate and LateUpdate to move the camera. The
    // three tests must stay exclusive, or the smoothing would be applied more than once a frame.
    if (camControl.CameraFollowType == FollowType::Transfrom) CameraControl();
    RoadUpdate();
    HCG_Tests();
}

void GameManager::FixedUpdate() {
    // For targets moved by physics: the camera then steps at the same rate as they do.
    if (camControl.CameraFollowType == FollowType::RigidBody) CameraControl();
}

void GameManager::LateUpdate() {
    if (camControl.CameraFollowType == FollowType::LateFrame) CameraControl();
}

// ---------------------------------------------------------------------------------------------
// Flow

void GameManager::Load() {
    CurrentLevel = settings().getInt("Level");
    // A damaged store must not leave the player without a level.
    if (CurrentLevel < 0) {
        alertLog("GameManager: saved \"Level\" is " + std::to_string(CurrentLevel) +
                 ", below 0; starting from the first level");
        CurrentLevel = 0;
    }
    // AddScore writes under this same spelling. The two have to match, or the record would not be
    // found again.
    BestScore = settings().getInt("BesctScore");
    Money = settings().getInt("Money");
    ShowNumber(UI.Money, Money);
}

void GameManager::MainMenu() {
    time().setTimeScale(1);
    paused_ = false;
    UI.MainMenu->setActive(true);
    UI.GamePlayMenu->setActive(false);
    UI.PauseMenu->setActive(false);
    UI.WinMenu->setActive(false);
    UI.LoseMenu->setActive(false);
    isLost = false;
    isWin = false;
    // Coins earned in the level count only once Collect has paid them in; going to the menu drops
    // the rest.
    LevelMoney = 0;
    // Must happen before the new level is built: a win or lose routine still waiting would
    // otherwise open its panel over the menu.
    StopPresentations();
    SlowMotion(false);  // a level left while the slap was awaited keeps no tint or zoom
    SetLevel(CurrentLevel);
    // Ends a drag that was still held when the level was left.
    JoystickOn(UI.Joystick).reset();
}

// Replaces the current level with the one for LevelIndex. When levels are switched off or the list
// is empty it does nothing at all, so the labels and the joystick keep their state too.
void GameManager::SetLevel(int32_t LevelIndex) {
    if (!levelsSystem.ActiveLevels || levelsSystem.Levels.empty()) return;
    if (levelsSystem.CurrentLevelGo) {
        world().destroy(*levelsSystem.CurrentLevelGo);
        // A bench level left during its charge (menu, pause) would leave the next one zoomed in.
        camControl.TargetZoom = false;
    }
    const int32_t count = static_cast<int32_t>(levelsSystem.Levels.size());
    // Wraps the endless level counter onto the templates: with 5 templates, level 12 plays
    // template 2. Adding count before the second remainder keeps a negative number in range, so -1
    // gives 4.
    int32_t index = (LevelIndex % count + count) % count;
    // The override changes only which template is built. It is checked against the list first,
    // because the index is used below without a further test.
    if (levelsSystem.DoPlayThisLevel) {
        if (levelsSystem.PlayThisLevel >= 0 && levelsSystem.PlayThisLevel < count) {
            index = levelsSystem.PlayThisLevel;
        } else {
            // A bad override falls back to the normal order rather than losing the level.
            alertLog("GameManager: PlayThisLevel " + std::to_string(levelsSystem.PlayThisLevel) +
                     " is outside Levels (" + std::to_string(count) + " templates); playing template " +
                     std::to_string(index));
        }
    }
    try {
        levelsSystem.CurrentLevelGo = &world().instantiate(levelsSystem.Levels[static_cast<size_t>(index)],
                                                           Vec3{0, 0, 0}, Quat::identity());
    } catch (const LoadError& e) {
        // A level file that does not load costs that level, not the menu around it.
        alertLog(e.what());
    }
    // The labels show the player's own level number, not the template: level 12 reads 12 even when
    // template 2 is playing.
    ShowNumber(UI.CurrentLevel, LevelIndex);
    ShowNumber(UI.NextLevel, SaturatingAdd(LevelIndex, 1));
    // Win and Lose hide the joystick, so each new level brings it back.
    if (UI.ControlType == JoystickUse::UseJoystick) UI.Joystick->setActive(true);
}

void GameManager::RebuildLevel() {
    // Does nothing before a first level exists. Score, timer and panels are left alone; only the
    // level object is made anew.
    if (levelsSystem.CurrentLevelGo) SetLevel(CurrentLevel);
}

// Builds no level: MainMenu or NextLevel has already done so through SetLevel. It also clears a
// pause, so play never starts on a stopped clock.
void GameManager::StartGame() {
    time().setTimeScale(1);
    paused_ = false;
    UI.MainMenu->setActive(false);
    UI.GamePlayMenu->setActive(true);
    UI.PauseMenu->setActive(false);
    GameTimer = 0;
    isPlaying = true;
}

void GameManager::BeginPlaying() {}

void GameManager::Lose() {
    // The first outcome stands. A win and a loss in the same moment cannot start both routines,
    // nor can a repeated Win advance the level twice.
    if (isLost || isWin) return;
    if (UI.ControlType == JoystickUse::UseJoystick) UI.Joystick->setActive(false);
    time().setTimeScale(1);
    paused_ = false;
    // The handle is kept so StopPresentations can cancel the panel if the player leaves during the
    // delay.
    showLose_ = startRoutine(ShowLose());
    isPlaying = false;
    isLost = true;
    isWin = false;
}

void GameManager::Win() {
    if (isLost || isWin) return;
    if (UI.ControlType == JoystickUse::UseJoystick) UI.Joystick->setActive(false);
    time().setTimeScale(1);
    paused_ = false;
    showWin_ = startRoutine(ShowWin());
    isPlaying = false;
    isLost = false;
    isWin = true;
    // Advanced and stored at once, not when the panel opens, so leaving during the presentation
    // keeps the progress. GiftDue runs after ShowWin's wait and so sees the new number: winning
    // level 4 makes it 5, and a gift every 5 levels is due.
    CurrentLevel = SaturatingAdd(CurrentLevel, 1);
    settings().setInt("Level", CurrentLevel);
}

Routine GameManager::ShowLose() {
    // Leaves the lost level in view for a moment before the panel covers it.
    co_await wait::seconds(1.5f);
    UI.GamePlayMenu->setActive(false);
    UI.LoseMenu->setActive(true);
    UI.WinMenu->setActive(false);
}

bool GameManager::GiftDue() const {
    const PrizeSystem& p = prizeSystem;
    // The order matters: GiftEvery is tested before it divides. Level 0 is ruled out by itself
    // because 0 % n is 0, which would count as due. With GiftEvery at 3, gifts come at 3, 6, 9 and
    // so on.
    return p.UseGift && p.GiftEvery > 0 && CurrentLevel > 0 && CurrentLevel % p.GiftEvery == 0 && p.PrizeGo &&
           GiftScript::init;
}

// Call only when GiftDue holds: it divides by GiftEvery and uses GiftScript::init without testing
// either.
void GameManager::OfferGift() {
    // Raised before the gift is shown, since ShowWin waits only while it is set.
    giftOffered_ = true;
    // Grows with each gift: 50 coins every 3 levels pays 150 at level 9. The product is formed in
    // 64 bits and then cut to the purse's range, and a negative GiftMoney pays nothing.
    const int64_t reward = int64_t{prizeSystem.GiftMoney} * (CurrentLevel / prizeSystem.GiftEvery);
    giftReward_ = static_cast<int32_t>(std::clamp<int64_t>(reward, 0, std::numeric_limits<int32_t>::max()));
    GiftScript::init->ShowGift(prizeSystem.PrizeGo, kGiftCallback,
                               "+" + std::to_string(giftReward_) + " coins", 1.0f);
}

Routine GameManager::ShowWin() {
    co_await wait::seconds(0.8f);
    if (GiftDue()) {
        // Over the level at rest, before the panel: the panel waits for the answer (or for the gift to
        // close without one, so a template that never answers cannot hold the win).
        UI.GamePlayMenu->setActive(false);
        OfferGift();
        // Everything is tested again each frame, because the gift may be hidden or destroyed while
        // this routine sleeps. Any one of these ends the wait.
        while (giftOffered_ && GiftScript::init && GiftScript::init->MainPrizeHolder &&
               GiftScript::init->MainPrizeHolder->activeInHierarchy())
            co_await wait::nextFrame();
        // The gift may have closed without an answer, so the flag is lowered here as well.
        giftOffered_ = false;
    }
    UI.GamePlayMenu->setActive(false);
    UI.LoseMenu->setActive(false);
    UI.WinMenu->setActive(true);
    debugLog("Here");
    UI.LevelMoneyText->gameObject().setActive(LevelMoney > 0);
    UI.LevelMoneyText->setText("0");
    // For whole numbers, "> 0" and "< 1" are exact opposites, so either the collect or the
    // continue controls are shown, never both or neither.
    UI.collectHolder->setActive(LevelMoney > 0);
    UI.ContinueHolder->setActive(LevelMoney < 1);
    co_await wait::seconds(0.5f);
    int32_t counter = 0;
    // LevelMoney is read afresh on each pass. Inside the loop it is at least 1, so the division
    // below cannot be by zero.
    while (counter < LevelMoney) {
        counter += 1;
        ShowNumber(UI.LevelMoneyText, counter);
        // Whole-number division: 5 s for a single coin, one frame per coin otherwise.
        co_await wait::seconds(static_cast<float>((1 / LevelMoney) * 5));
    }
    // Settles the label on the real total, also when there were no coins and the loop never ran.
    ShowNumber(UI.LevelMoneyText, LevelMoney);
}

// Also called when neither routine was started, as on the first menu. Clearing the handles keeps a
// later call from naming a routine that is already gone.
void GameManager::StopPresentations() {
    stopRoutine(showWin_);
    stopRoutine(showLose_);
    showWin_ = showLose_ = {};
}

void GameManager::Pause() {
    UI.PauseMenu->setActive(true);
    // A second Pause keeps the clock the first one stopped.
    if (!paused_) scaleAtPause_ = time().timeScale() > 0 ? time().timeScale() : 1.0f;
    paused_ = true;
    time().setTimeScale(0);
}

void GameManager::Resume() {
    // Without a pause before it, this simply sets normal speed. The flag is read here, so it can
    // be cleared only afterwards.
    time().setTimeScale(paused_ ? scaleAtPause_ : 1.0f);
    paused_ = false;
    UI.PauseMenu->setActive(false);
}

void GameManager::NextLevel() {
    // The outcome flags stay until the menu; the panels belong to the level being left.
    StopPresentations();
    UI.WinMenu->setActive(false);
    UI.LoseMenu->setActive(false);
    // Win has already advanced CurrentLevel, so this is the next level after a win and the same
    // one again after a loss.
    SetLevel(CurrentLevel);
    StartGame();
}

void GameManager::Back() {
    MainMenu();
}

// ---------------------------------------------------------------------------------------------
// Score and money

void GameManager::AddScore(int32_t Value) {
    Score = SaturatingAdd(Score, Value);
    ShowNumber(UI.Score, Score);
    // Only a score strictly above the record is stored. A negative Value can lower Score, but
    // never BestScore.
    if (Score > BestScore) {
        BestScore = Score;
        settings().setInt("BesctScore", BestScore);
    }
}

void GameManager::AddMoney(int32_t Value) {
    Money = SaturatingAdd(Money, Value);
    // The full amount is stored straight away, so the saved purse is right even while the label is
    // still counting up to it.
    settings().setInt("Money", Money);
    // While the payout's coins fly the label counts on its own and ends on the purse.
    if (!countingPurse_) ShowNumber(UI.Money, Money);
}

void GameManager::AddLevelMoney(int32_t Value) {
    LevelMoney = SaturatingAdd(LevelMoney, Value);
    // This label is optional. The level's coins are not stored, only kept in memory until they are
    // collected or dropped.
    if (UI.LevelMoney) ShowNumber(UI.LevelMoney, LevelMoney);
}

void GameManager::Collect() {
    // LevelMoney itself is left unchanged; MainMenu is what sets it back to zero.
    AddMoney(LevelMoney);
}

// ---------------------------------------------------------------------------------------------
// Camera follow

void GameManager::SetCamera(Ref<Transform> target, Ref<Transform> LookatTarget) {
    camControl.CameraTarget = target;
    camControl.LookAtTarget = LookatTarget;
}

// The smoothing stays in force for later targets too, until it is set again.
void GameManager::SetCamera(Ref<Transform> target, Ref<Transform> LookatTarget, float Smooth) {
    SetCamera(target, LookatTarget);
    camControl.CameraSmooth = Smooth;
}

void GameManager::SetCameraDistance(float Distance) {
    camControl.CameraDistance = Distance;
}

void GameManager::SetCameraFollowType(FollowType Type) {
    camControl.CameraFollowType = Type;
}

// Moves each part of the rig a share of its remaining way: the holder follows and turns, the
// camera inside it zooms, and the distance holder slides along its own axis.
void GameManager::CameraControl() {
    CamControl& c = camControl;
    // Reads the physics step inside the physics phase, the scaled frame time otherwise.
    const float s = c.CameraSmooth * time().deltaTime();
    if (c.CameraTarget && c.MainCameraHolder) {
        const Vec3 t = c.CameraTarget->position();
        const Vec3 a = c.AxesFolloweSpeed;
        // The axis factors scale the target's world position, so 0 pins an axis to the offset.
        // With factors (0, 0, 1), a target at (3, 1, 40) and an offset of (0, 5, -8), the goal is
        // (0, 5, 32).
        const Vec3 goal = Vec3{t.x * a.x, t.y * a.y, t.z * a.z} + c.CameraOffset;
        c.MainCameraHolder->setPosition(Vec3::lerp(c.MainCameraHolder->position(), goal, s));
    }
    const Quat goalRotation = Quat::euler(FollowingTarget ? FollowRotation : initialRotation);
    c.MainCameraHolder->setRotation(Quat::lerp(c.MainCameraHolder->rotation(), goalRotation, s));
    if (c.MainCameraHolder) {
        // Both poses are local to the camera's parent, so zooming does not disturb the follow
        // movement. Clearing TargetZoom glides the camera back in the same way.
        const Vec3 pose = c.TargetZoom ? c.ZoomInCamera->localPosition() : c.CamInitPosition;
        Transform& cam = c.MainCam->transform();
        cam.setLocalPosition(Vec3::lerp(cam.localPosition(), pose, s));
    }
    if (c.CameraDistanceHolder) {
        Transform& holder = *c.CameraDistanceHolder;
        // Only z carries the distance; x and y are drawn back to 0.
        holder.setLocalPosition(Vec3::lerp(holder.localPosition(), Vec3{0, 0, c.CameraDistance}, s));
    }
    // Comes last because it replaces the rotation blended above and needs the holder's new
    // position. Within one unit of the target the direction would swing wildly, so the blended
    // rotation is kept there.
    if (c.LookAtTarget) {
        const Vec3 target = c.LookAtTarget->position();
        if (Vec3::distance(c.MainCameraHolder->position(), target) > 1.0f)
            c.MainCameraHolder->lookAt(target, Vec3::up());
    }
}

}  // namespace sf
