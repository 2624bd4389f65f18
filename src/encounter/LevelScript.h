#pragma once
// The level's slap encounter: the two scenarios, the power meter, the walk and the look trigger,
// the slap, the staged look, charge and throw, the flight with its distance label and steering,
// the payout at rest, the best distance, obstacles and the collect action.
#include <cstdint>
#include <vector>

#include "camera/CameraShake.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/ik.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/text3d.h"
#include "platform/ui.h"

namespace sf {

// Scene data keeps it by number; every value but bensh runs the walking scenario.
enum class Scenario : int32_t { bensh = 0, Walking = 1 };
SF_ENUM_NAMES(Scenario, bensh, Walking)

class LevelScript final : public Component {
public:
    static inline Ref<LevelScript> init;  // the current level's controller; each new level overwrites it

    Scenario scenario = Scenario::bensh;
    Ref<GameObject> GirlPlayer;
    Ref<GameObject> CheaterGuy;
    Ref<GameObject> CheaterGirl;    // a slot for the scene; nothing reads it
    Ref<Animator> GirlPlayerAnim;   // "Stand", "Slap", "waitingSlap", "Angree", trigger "Fall"
    Ref<Animator> cheaterGuyAnim;   // trigger "Fall"
    Ref<Animator> CheaterGirlAnim;  // "Scared"
    Ref<FullBodyBipedIK> GirlPlayerIk;
    Ref<FullBodyBipedIK> CheaterGuyIK;
    Ref<FullBodyBipedIK> CheaterGirlIk;
    std::vector<Ref<Animator>> CheaterHandsAnim;  // bench: run at AnimationsSpeed, frozen at the slap
    Ref<Animator> TimingHolder;                   // walking: the level's timing animation
    float AnimationsSpeed = 0;
    Ref<Transform> PlayerMoveToSlapPos;                  // bench: where the player's character glides to
    std::vector<Ref<GameObject>> ObjectsToRemoveOnSlap;  // the slap prompt
    Ref<Animator> SlapIkAnima;
    Ref<Transform> SlappingHand;  // bench: where the "Hit" effect appears
    Ref<GameObject> ChargeEffect;
    Ref<GameObject> NaniEffect;
    Properties CameraCheckProp;  // a slot for the scene; nothing reads it
    Ref<Rigidbody> CheaterRB;    // the ragdoll's main body: thrown, followed, measured, steered
    float ThrowForce = 50;
    Ref<GameObject> CheaterGuyRagDoll;  // inactive until the throw
    Ref<TextMesh> DistanceText;
    Ref<Transform> DistanceHolder;
    Ref<SpriteRenderer> HandRender;
    Ref<Transform> HandScaler;
    Ref<Transform> TimerNeedle;  // animated by the level; its local x angle sets the power
    Gradient colors;             // power 0.1..1 to the hand icon's colour
    float Power = 0;             // [0.1, 1], rewritten every frame until the slap
    bool Slapped = false;
    int32_t CurrentDist = 0;  // metres, the ragdoll's z truncated toward zero
    bool ApplyUpgradeForce = false;
    Ref<Transform> PlayerForwardWalking;  // walking: first holder, the camera's target during the walk
    Ref<Transform> GirlForwardWalking;    // walking: second holder
    float WalkSpeed = 0;                  // metres per scaled second
    Ref<LookAtIK> cheaterlooking;
    Ref<LookAtIK> PlayerGirllooking;
    bool StartCheating = false;
    float Xpos = 0;  // screen x of the drag at the previous frame, pixels
    Ref<GameObject> RedEye;
    bool FallDown = false;
    Ref<GameObject> UpgradeButtons;
    Ref<GameObject> CollectButton;
    Ref<Text> CollectedMoneyText;
    int32_t CollectedMoney = 0;
    Ref<Transform> BestScoreLine;
    Ref<TextMesh> BestScore;
    float bestScore = 0;  // metres, saved as "bestS"
    // Walking: built under the main menu, the level stands in the picture until PLAY closes the menu,
    // instead of starting play (and taking the menu away) on its first frame.
    bool WaitForMenu = false;
    // Flight framing (off unless FrameFlight): the camera leads the flight by the follow's lag, backs
    // off FlightPullBack metres per m/s of speed and FlightPullBackHeight per metre of height (at most
    // FlightPullBackMax), and the distance label rides beside him, growing as the camera backs off.
    bool FrameFlight = false;
    float FlightPullBack = 0;        // seconds
    float FlightPullBackHeight = 0;  // metres per metre
    float FlightPullBackMax = 0;     // metres
    // The most of the picture's height one line of the flight's label may take, and the share of the
    // picture from its top that the label keeps clear for the comments (0: no limit).
    float FlightLabelMaxHeight = 0;
    float FlightLabelTop = 0;

    // The level's controls
    void Slap();
    void BenshSlap();
    void WalkSlap();
    void Collect();
    void PayOut();  // the payout into the purse, once per payout shown

    void SlapGuy();
    void CharactersFinalPos();
    void ReadyToSlap();
    void HitObstacle();

    static void describe(TypeInfo<LevelScript>& t);

private:
    friend struct LevelScriptTestAccess;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

    void benchSenarioStart();
    void WalkStart();
    bool MainMenuUp() const;
    void HoldWalk();
    void MainUpdeat();
    void WalkUpdate();
    void FrameTheFlight();

    Routine CheaterLook();
    Routine GirlLook();
    Routine GuyRemoveingHands();
    Routine MoveToSlap();
    Routine WalkSlapScenarior();
    Routine WaitForStopMoving();

    void PayInto();  // the payout into the purse, with its coins flying there
    Vec3 Above(const Vec3& p, float up) const { return Vec3{p.x, p.y + up, p.z}; }

    // What the framing wrote last and what the sequence had written under it.
    struct Framing {
        bool on = false, camera = false;
        Vec3 baseOffset, offset, labelOffset, labelScale;
        float baseDistance = 0, distance = 0;
        std::vector<Ref<Rigidbody>> bodies;  // the ragdoll's, gathered at the throw
        std::vector<Rigidbody*> found;       // room for them, made at load
    } framing_;
    bool walkHeld_ = false;      // built under the main menu; WalkStart waits for it to close
    bool payoutPaid_ = false;    // PayOut ran for the payout on show, so Collect does not pay it again
    bool newBestShown_ = false;  // the flight has passed the best distance and said so
    int32_t nextCheerAt_ = 25;   // metres of flight that earn the next cheer; doubles each time
};

}  // namespace sf
