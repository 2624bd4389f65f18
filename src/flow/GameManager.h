#pragma once
// The game flow controller: menus, level selection, score and purse, win and loss presentations,
// and the camera rig, road, cursor and feedback hooks it drives from its own frame callbacks.
#include <cstdint>
#include <string>
#include <vector>

#include "camera/CameraShake.h"
#include "platform/engine.h"
#include "platform/joystick.h"
#include "platform/ui.h"

namespace sf {

class HCG;        // toolkit/HCG.h
class AudioClip;  // platform/audio.h

// Scene data keeps these by number; numbers outside the tables are kept as they are.
enum class UiInteractivity : int32_t { Developing = 0, MainMenu_Show = 1 };
SF_ENUM_NAMES(UiInteractivity, Developing, MainMenu_Show)
enum class JoystickUse : int32_t { UseJoystick = 0, Text = 1, Swipe = 2, none = 3 };
SF_ENUM_NAMES(JoystickUse, UseJoystick, Text, Swipe, none)
enum class UiAdjustment : int32_t { Adjust = 0, none = 1 };
SF_ENUM_NAMES(UiAdjustment, Adjust, none)
enum class UiCorsur : int32_t { none = 0, OnHold = 1, Continue = 2 };
SF_ENUM_NAMES(UiCorsur, none, OnHold, Continue)
enum class FollowType : int32_t { Transfrom = 0, RigidBody = 1, LateFrame = 2 };
SF_ENUM_NAMES(FollowType, Transfrom, RigidBody, LateFrame)

// Menus, labels and hints; the scene owns every object referred to here.
struct GameUI {
    UiInteractivity uiInteractivity = UiInteractivity::Developing;
    JoystickUse ControlType = JoystickUse::UseJoystick;
    UiAdjustment adjustUI = UiAdjustment::Adjust;
    UiCorsur Corsur = UiCorsur::none;
    Ref<GameObject> MainMenu, GamePlayMenu, PauseMenu, LoseMenu, WinMenu;
    Ref<Text> Money;
    Ref<Text> LevelMoney;  // optional
    Ref<Text> Score;
    Ref<Text> BestScore;  // the scene's label; never written here
    Ref<Text> Comment, Comment1, Comment2, Comment3;
    Ref<Text> CurrentLevel, NextLevel;
    Ref<Slider> Player_LevelSlide;
    Ref<GameObject> Joystick;  // must carry a Joystick component
    Ref<Canvas> canvas;
    Ref<RectTransform> UiHolder;
    Ref<GameObject> JoystickTutorial, TextTutorial, SwipeTutorial;
    Ref<Transform> CorsurImage;
    Ref<Text> LevelMoneyText;
    Ref<GameObject> collectHolder, ContinueHolder;
    // Optional answers to the encounter's beats; a scene without them only loses the show.
    Ref<GameObject> SlowMotion;                  // full-screen tint while the slap is awaited
    Ref<GameObject> NewBest;                     // banner shown when the best distance is passed
    Ref<RectTransform> CoinFlight;               // full-screen layer the payout's coins fly across
    std::vector<Ref<RectTransform>> PurseCoins;  // the coins, pre-made and hidden, children of CoinFlight
    Ref<RectTransform> PurseIcon;                // where they land
    static void describe(Fields<GameUI>& f);
};

// Named colours for the scene's use.
struct GameColors {
    Color Transparent, NotSelected, Selected, Color1, Color2, Color3;
    static void describe(Fields<GameColors>& f);
};

// Camera-follow settings and the state the encounter steers it with.
struct CamControl {
    FollowType CameraFollowType = FollowType::Transfrom;
    float CameraDistance = 0;  // goal for the distance holder's local z
    float CameraSmooth = 0;    // interpolation rate per second
    bool isOrtographic = false;
    Vec3 AxesFolloweSpeed{1, 1, 1};
    Vec3 CameraOffset;
    Ref<Transform> MainCameraHolder, CameraDistanceHolder, InitPosHolder;
    Ref<Camera> MainCam;
    Ref<Transform> CameraTarget, LookAtTarget, ZoomInCamera;
    Ref<CameraShake> CamShake;  // for the scene's use; never read here
    bool TargetZoom = false;
    Vec3 CamInitPosition;  // the camera's local position on the first frame
    static void describe(Fields<CamControl>& f);
};

// Road-streaming settings and state; positions are along world z.
struct road {
    Ref<Transform> Target, Goal;
    float LevelDistance = 0;
    std::string RoadIndexInPooler;
    float SpowenReadZ = -4;
    float RoadLength = 0;
    int32_t MaxRoadOnScreen = 0;
    float RoadOffset = 0;
    std::vector<Ref<GameObject>> ActiveRoads;  // oldest first
    int32_t lastRoadIndex = 0;
    int32_t STARTING_ROAD = 10;
    int32_t STARTING_COUNT = 0;
    Ref<Transform> LevelHolder;
    float SideMax = 0;
    int32_t MinRoadIndex = 0, MaxRoadIndex = 0;
    int32_t PastRoadIndex = 0, CurrentRoadIndex = 0;
    bool RoadStarted = false, RoadFinished = false;
    int32_t RoadMinCount = 0, RoadMaxCount = 0;
    int32_t RoadPCount = 0;
    bool RemoveRoad = false;
    static void describe(Fields<road>& f);
};

// One template per level, played in order and wrapping around.
struct LevelsSystem {
    bool ActiveLevels = false;
    std::vector<Prefab> Levels;
    Ref<GameObject> CurrentLevelGo;
    bool DoPlayThisLevel = false;
    int32_t PlayThisLevel = 0;
    static void describe(Fields<LevelsSystem>& f);
};

struct Comments_Emojies {
    std::vector<std::string> GoodComments, BadComments, GoodEmojy, BadEmojy;
    static void describe(Fields<Comments_Emojies>& f);
};

struct PrizeSystem {
    bool UseGift = false;
    Prefab GiftTemplate;
    Prefab PrizeGo;         // the prize template the gift key and the flow's gifts show
    int32_t GiftEvery = 0;  // a gift after every this many wins (before the win panel); 0: never
    int32_t GiftMoney = 0;  // coins of the first gift; the n-th gift gives n times as much
    static void describe(Fields<PrizeSystem>& f);
};

class GameManager final : public Component {
public:
    inline static Ref<GameManager> inst;  // published on creation

    int32_t Score = 0;
    int32_t BestScore = 0;
    int32_t Money = 0;
    int32_t LevelMoney = 0;  // earned in this level, not yet in the purse
    bool isPlaying = false;
    bool isLost = false;
    bool isWin = false;
    float GameTimer = 0;  // scaled seconds since StartGame

private:
    int32_t CurrentLevel = 0;  // 0 for the first level; never wraps

public:
    GameUI UI;
    GameColors Colors;
    CamControl camControl;
    road Road;
    LevelsSystem levelsSystem;
    Comments_Emojies Com_Emo;
    PrizeSystem prizeSystem;

private:
    Ref<HCG> hcg;

public:
    std::vector<Ref<GameObject>> Go;  // moved by the debug key G
    bool FollowingTarget = false;
    Vec3 initialRotation;  // Euler degrees, captured on the first frame
    Vec3 FollowRotation;

    // Flow
    void MainMenu();
    void StartGame();
    void BeginPlaying();
    void Lose();
    void Win();
    void Pause();
    void Resume();
    void NextLevel();
    void Back();
    void AddScore(int32_t Value);
    void AddMoney(int32_t Value);  // may be negative; callers check the purse
    void AddLevelMoney(int32_t Value);
    void Collect();

    // Camera follow; each takes effect from the next follow step
    void SetCamera(Ref<Transform> target, Ref<Transform> LookatTarget);
    void SetCamera(Ref<Transform> target, Ref<Transform> LookatTarget, float Smooth);
    void SetCameraDistance(float Distance);
    void SetCameraFollowType(FollowType Type);

    // Feedback hooks
    void Comment(const std::string& Com, int32_t C);
    void CommentType(bool GoodComment, int32_t CommentIndex);
    void EmojyType(bool isGoodEmojy, Vec3 P);
    void Vibrate(int32_t type);
    void PlaySound(int32_t SoundIndex, float Volume, float Pitch);
    void PlaySound(const Asset<AudioClip>& Clip, float Volume, float Pitch);
    void PlaySound(const std::string& Clip, float Volume, float Pitch);
    void PlaySound(const std::string& Clip);
    void ShowedPrizeOpened(bool Opened);
    // Beats of the encounter: each answers on screen and in sound in the frame it is called.
    void SlowMotion(bool On);  // tint, a narrower view and a sound while the game waits for the slap
    void ShowNewBest(Vec3 At);
    // A random emoji at At, or a random comment in a slot, each only when the scene has them.
    void Emote(bool Good, Vec3 At);
    void Remark(bool Good, int32_t CommentIndex);
    // The purse label counts up from From to Money while the coins fly to it from a screen point.
    void CoinsToPurse(int32_t From, Vec2 ScreenFrom);
    // Builds the current level again from its template (its file changed); score, purse and flow stay.
    void RebuildLevel();

    static void describe(TypeInfo<GameManager>& t);

private:
    friend struct GameManagerTestAccess;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    void Load();
    void SetLevel(int32_t LevelIndex);
    Routine ShowWin();
    Routine ShowLose();
    void StopPresentations();

    // The presentation still waiting or counting, stopped when its level is left.
    RoutineHandle showWin_, showLose_;
    // A gift the flow offered and the player has not answered yet, with what collecting it pays.
    bool GiftDue() const;
    void OfferGift();
    bool giftOffered_ = false;
    int32_t giftReward_ = 0;
    // Pause remembers the clock it stopped so Resume puts slow motion back, not full speed.
    bool paused_ = false;
    float scaleAtPause_ = 1;

    void CameraControl();

    void AdjustUI();
    void CorsurUpdate();
    Routine PurseCountUp(int32_t From, Vec2 ScreenFrom);
    RoutineHandle purseCountUp_;
    bool countingPurse_ = false;
    Routine ViewTo(float Fov, float Seconds);
    RoutineHandle viewTo_;
    float baseFov_ = 0;  // the camera's field of view on the first frame
    bool slowMotion_ = false;

    void RoadUpdate();
    void RoadStart();
    void SpownRoad();
    void RemoveRoad();
    void RemoveAllRoads();
    void SetNewRoadEnv();

    void HCG_Tests();
};

}  // namespace sf
