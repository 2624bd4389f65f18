#include "encounter/LevelScript.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "flow/GameManager.h"
#include "platform/float_text.h"
#include "platform/settings.h"
#include "pooling/ObjectPooler.h"
#include "upgrades/UpgradeSystem.h"

namespace sf {

namespace {

// K is -0.0333333 as written in the design, not -1/30: the meter's samples depend on it.
constexpr float K = -0.0333333f;

// A flight ends however the physics behaves: past these the ragdoll counts as at rest. Real flights
// stay within a few hundred metres and well under a minute.
constexpr float kFlightBounds = 100000;  // metres from the origin along any axis
constexpr float kFlightSeconds = 120;    // of scaled time

bool InFlightBounds(const Vec3& p) {
    return std::fabs(p.x) <= kFlightBounds && std::fabs(p.y) <= kFlightBounds &&
           std::fabs(p.z) <= kFlightBounds;
}

// Held to the flight bounds (NaN as 0), so a runaway body still reads as a number of metres.
float HeldToBounds(float z) {
    if (std::isnan(z)) return 0;
    return std::fmax(-kFlightBounds, std::fmin(kFlightBounds, z));
}

// Both factors fit in 33 bits, so the product is exact before it is held to the int range.
int32_t SaturatingProduct(int64_t a, int64_t b) {
    const int64_t p = a * b;
    if (p > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (p < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(p);
}

std::string FloatText(float v) {
    char buf[32];
    return std::string(buf, floatToChars(buf, buf + sizeof buf, v));
}

// The distance and payout labels change during play; a stack buffer keeps them free of allocations.
template <class Label>
void ShowWithUnit(const Ref<Label>& label, int32_t value, char unit) {
    char buf[16];
    char* p = std::to_chars(buf, buf + sizeof buf - 1, value).ptr;
    *p++ = unit;
    label->setText(std::string_view(buf, static_cast<size_t>(p - buf)));
}

void SetAllActive(const std::vector<Ref<GameObject>>& objects, bool on) {
    for (const Ref<GameObject>& o : objects) o->setActive(on);
}

}  // namespace

void LevelScript::describe(TypeInfo<LevelScript>& t) {
    t.field("scenario", &LevelScript::scenario)
        .field("GirlPlayer", &LevelScript::GirlPlayer)
        .field("CheaterGuy", &LevelScript::CheaterGuy)
        .field("CheaterGirl", &LevelScript::CheaterGirl)
        .field("GirlPlayerAnim", &LevelScript::GirlPlayerAnim)
        .field("cheaterGuyAnim", &LevelScript::cheaterGuyAnim)
        .field("CheaterGirlAnim", &LevelScript::CheaterGirlAnim)
        .field("GirlPlayerIk", &LevelScript::GirlPlayerIk)
        .field("CheaterGuyIK", &LevelScript::CheaterGuyIK)
        .field("CheaterGirlIk", &LevelScript::CheaterGirlIk)
        .field("CheaterHandsAnim", &LevelScript::CheaterHandsAnim)
        .field("TimingHolder", &LevelScript::TimingHolder)
        .field("AnimationsSpeed", &LevelScript::AnimationsSpeed)
        .field("PlayerMoveToSlapPos", &LevelScript::PlayerMoveToSlapPos)
        .field("ObjectsToRemoveOnSlap", &LevelScript::ObjectsToRemoveOnSlap)
        .field("SlapIkAnima", &LevelScript::SlapIkAnima)
        .field("SlappingHand", &LevelScript::SlappingHand)
        .field("ChargeEffect", &LevelScript::ChargeEffect)
        .field("NaniEffect", &LevelScript::NaniEffect)
        .field("CameraCheckProp", &LevelScript::CameraCheckProp)
        .field("CheaterRB", &LevelScript::CheaterRB)
        .field("ThrowForce", &LevelScript::ThrowForce)
        .field("CheaterGuyRagDoll", &LevelScript::CheaterGuyRagDoll)
        .field("DistanceText", &LevelScript::DistanceText)
        .field("DistanceHolder", &LevelScript::DistanceHolder)
        .field("HandRender", &LevelScript::HandRender)
        .field("HandScaler", &LevelScript::HandScaler)
        .field("TimerNeedle", &LevelScript::TimerNeedle)
        .field("colors", &LevelScript::colors)
        .field("Power", &LevelScript::Power)
        .field("Slapped", &LevelScript::Slapped)
        .field("CurrentDist", &LevelScript::CurrentDist)
        .field("ApplyUpgradeForce", &LevelScript::ApplyUpgradeForce)
        .field("PlayerForwardWalking", &LevelScript::PlayerForwardWalking)
        .field("GirlForwardWalking", &LevelScript::GirlForwardWalking)
        .field("WalkSpeed", &LevelScript::WalkSpeed)
        .field("cheaterlooking", &LevelScript::cheaterlooking)
        .field("PlayerGirllooking", &LevelScript::PlayerGirllooking)
        .field("StartCheating", &LevelScript::StartCheating)
        .field("Xpos", &LevelScript::Xpos)
        .field("RedEye", &LevelScript::RedEye)
        .field("FallDown", &LevelScript::FallDown)
        .field("UpgradeButtons", &LevelScript::UpgradeButtons)
        .field("CollectButton", &LevelScript::CollectButton)
        .field("CollectedMoneyText", &LevelScript::CollectedMoneyText)
        .field("CollectedMoney", &LevelScript::CollectedMoney)
        .field("BestScoreLine", &LevelScript::BestScoreLine)
        .field("BestScore", &LevelScript::BestScore)
        .field("bestScore", &LevelScript::bestScore)
        .field("WaitForMenu", &LevelScript::WaitForMenu)
        .field("FrameFlight", &LevelScript::FrameFlight)
        .field("FlightPullBack", &LevelScript::FlightPullBack)
        .field("FlightPullBackHeight", &LevelScript::FlightPullBackHeight)
        .field("FlightPullBackMax", &LevelScript::FlightPullBackMax)
        .field("FlightLabelMaxHeight", &LevelScript::FlightLabelMaxHeight)
        .field("FlightLabelTop", &LevelScript::FlightLabelTop);
    t.method("Slap", &LevelScript::Slap)
        .method("Collect", &LevelScript::Collect)
        .method("PayOut", &LevelScript::PayOut)
        .method("BenshSlap", &LevelScript::BenshSlap)
        .method("WalkSlap", &LevelScript::WalkSlap)
        .method("SlapGuy", &LevelScript::SlapGuy)
        .method("CharactersFinalPos", &LevelScript::CharactersFinalPos)
        .method("ReadyToSlap", &LevelScript::ReadyToSlap)
        .method("HitObstacle", &LevelScript::HitObstacle);
    t.published(init);
}
SF_COMPONENT(LevelScript);

// ---------------------------------------------------------------------------------------------
// Engine callbacks

void LevelScript::Awake() {
    init = this;
    // Routines made and dropped unstarted leave their frames in the routine pool: the level's looks,
    // slaps and waits, started mid-level, take those instead of the heap.
    Routine warm[] = {CheaterLook(), GirlLook(),          GuyRemoveingHands(),
                      MoveToSlap(),  WalkSlapScenarior(), WaitForStopMoving()};
}

void LevelScript::Start() {
    // The throw gathers the ragdoll's bodies: room for all of them now, inactive ones included.
    if (FrameFlight && CheaterGuyRagDoll) {
        CheaterGuyRagDoll->getComponentsInChildren(framing_.found, true);
        framing_.bodies.reserve(framing_.found.size());
        framing_.found.clear();
    }
    bestScore = settings().getFloat("bestS");
    // Only whole flight distances are saved; anything else (inf, NaN, beyond any flight) would never
    // be beaten and cannot be shown, so it reads as no best yet.
    if (!(std::fabs(bestScore) <= kFlightBounds)) {
        alertLog("LevelScript: saved \"bestS\" is " + FloatText(bestScore) +
                 ", not a flight distance; starting with no best distance");
        bestScore = 0;
    }
    if (bestScore > 0) {
        BestScoreLine->setPosition(Vec3{0, 0, bestScore});
        BestScoreLine->gameObject().setActive(true);
        ShowWithUnit(BestScore, static_cast<int32_t>(bestScore), 'm');
    } else {
        BestScoreLine->gameObject().setActive(false);
    }
    if (scenario == Scenario::bensh)
        benchSenarioStart();
    else if (WaitForMenu && MainMenuUp())
        HoldWalk();
    else
        WalkStart();
}

void LevelScript::Update() {
    MainUpdeat();
    if (scenario == Scenario::bensh) return;
    if (walkHeld_) {
        if (MainMenuUp()) return;
        walkHeld_ = false;
        WalkStart();
    }
    WalkUpdate();
}

// After the frame's routines, so the throw's own frame is framed too.
void LevelScript::LateUpdate() {
    if (Slapped) FrameTheFlight();
}

// ---------------------------------------------------------------------------------------------
// Scenario start

void LevelScript::benchSenarioStart() {
    for (const Ref<Animator>& a : CheaterHandsAnim) a->speed = AnimationsSpeed;
    DistanceHolder->gameObject().setActive(false);
}

void LevelScript::WalkStart() {
    GameManager& gm = *GameManager::inst;
    gm.FollowingTarget = false;
    gm.camControl.CameraTarget = PlayerForwardWalking;
    gm.camControl.CameraOffset = Vec3{0, 0, 0};
    gm.camControl.CameraDistance = 0;
    gm.StartGame();
    UpgradeButtons->setActive(true);
    cheaterlooking->weight = 0;
    PlayerGirllooking->weight = 0;
    SetAllActive(ObjectsToRemoveOnSlap, false);
    TimingHolder->speed = AnimationsSpeed;
}

bool LevelScript::MainMenuUp() const {
    const GameManager* gm = GameManager::inst.get();
    return gm && gm->UI.MainMenu && gm->UI.MainMenu->activeInHierarchy();
}

// Starting play here would take the menu away before a returning player ever saw it.
void LevelScript::HoldWalk() {
    walkHeld_ = true;
    GameManager& gm = *GameManager::inst;
    gm.FollowingTarget = false;
    gm.camControl.CameraTarget = PlayerForwardWalking;
    gm.camControl.CameraOffset = Vec3{0, 0, 0};
    gm.camControl.CameraDistance = 0;
    UpgradeButtons->setActive(false);
    cheaterlooking->weight = 0;
    PlayerGirllooking->weight = 0;
    SetAllActive(ObjectsToRemoveOnSlap, false);
    TimingHolder->speed = AnimationsSpeed;
}

// ---------------------------------------------------------------------------------------------
// Per frame

void LevelScript::MainUpdeat() {
    if (!Slapped) {
        const float a = TimerNeedle->localEulerAngles().x;
        const float raw = a * K + 10;
        // The hand's size follows the unclamped value.
        HandScaler->setLocalScale(Vec3{raw + 0.25f, raw + 0.25f, raw + 0.25f});
        Power = mathf::clamp(raw, 0.1f, 1.0f);
        HandRender->color = colors.evaluate(Power);
        return;
    }
    const float z = HeldToBounds(CheaterRB->position().z);
    DistanceHolder->setPosition(Vec3{0, 0, z});
    const int32_t d = static_cast<int32_t>(z);
    ShowWithUnit(DistanceText, d, 'm');
    CurrentDist = d;
    // Only a best that was on show can be beaten; the first flight just sets one.
    // Emojis of the flight appear ahead and to the side: he flies past them, never behind one.
    const Vec3 aside = CheaterRB->position() + Vec3{2.2f, 0.8f, 4};
    if (!newBestShown_ && bestScore > 0 && static_cast<float>(d) > bestScore) {
        newBestShown_ = true;
        ObjectPooler::Instance->Instantiat("Best", BestScoreLine->position());
        GameManager::inst->ShowNewBest(aside);
    }
    if (d >= nextCheerAt_) {
        nextCheerAt_ = nextCheerAt_ > std::numeric_limits<int32_t>::max() / 2
                           ? std::numeric_limits<int32_t>::max()
                           : nextCheerAt_ * 2;
        GameManager::inst->Emote(true, aside);
        GameManager::inst->Remark(true, 1);
    }
    const Input& in = input();
    if (in.pointerDown()) Xpos = in.pointerPosition().x;
    if (in.pointerHeld()) {
        const float dx = in.pointerPosition().x - Xpos;
        // The drag's force lasts the whole frame, however many physics steps it holds: as an
        // impulse over the scaled frame time it steers alike at 0.02 s and at 0.0016 s steps.
        CheaterRB->addForce(Vec3::right() * (dx * 10 * time().deltaTime()), ForceMode::Impulse);
        Xpos = in.pointerPosition().x;
    }
}

// The follow trails a flight by its speed over CameraSmooth: a long throw left him a speck or above
// the picture. Leading its goal by that lag and backing off with speed and height keeps him in it,
// on top of what the sequence writes from the throw on. The distance label rides beside him.
void LevelScript::FrameTheFlight() {
    if (!FrameFlight || !CheaterGuyRagDoll->activeInHierarchy()) return;
    Transform& label = DistanceText->transform();
    if (!framing_.on) {
        framing_.on = true;
        framing_.found.clear();
        CheaterGuyRagDoll->getComponentsInChildren(framing_.found);
        framing_.bodies.assign(framing_.found.begin(), framing_.found.end());
        framing_.labelOffset = label.position() - DistanceHolder->position();
        framing_.labelScale = label.localScale();
    }
    // The whole body's velocity: the throw's and the trampolines' impulses hit one body, whose own
    // speed spikes for a step before the joints share it out.
    Vec3 momentum;
    float mass = 0;
    for (const Ref<Rigidbody>& b : framing_.bodies)
        if (b) momentum = momentum + b->velocity() * b->mass, mass += b->mass;
    const Vec3 p = CheaterRB->position(), v = mass > 0 ? momentum * (1 / mass) : CheaterRB->velocity();
    if (!std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z)) return;  // a broken body must not take the camera
    GameManager& gm = *GameManager::inst;
    CamControl& c = gm.camControl;
    const Vec3 eye = c.MainCam->transform().position();
    if (c.CameraTarget.get() == &CheaterRB->transform()) {
        // A later write by the sequence (or anyone) becomes the base the framing adds to.
        if (!framing_.camera || c.CameraOffset != framing_.offset) framing_.baseOffset = c.CameraOffset;
        if (!framing_.camera || c.CameraDistance != framing_.distance)
            framing_.baseDistance = c.CameraDistance;
        framing_.camera = true;
        const Vec3 a = c.AxesFolloweSpeed;
        // The follow's steady lag behind a steady speed is speed × (1 / CameraSmooth - frame time).
        const float lag =
            c.CameraSmooth > 0 ? std::fmax(0.0f, 1.0f / c.CameraSmooth - time().deltaTime()) : 0;
        const float back = std::fmin(
            FlightPullBackMax, FlightPullBack * v.magnitude() + FlightPullBackHeight * std::fmax(0.0f, p.y));
        framing_.offset = c.CameraOffset = framing_.baseOffset + Vec3{v.x * a.x, v.y * a.y, v.z * a.z} * lag;
        framing_.distance = c.CameraDistance = framing_.baseDistance - std::fmax(0.0f, back);
    }
    // Grows with the camera's distance from him past the one the sequence set, so it keeps its size
    // in the picture; it stays as far above him, so it comes closer to him as the camera backs off.
    const float rest = (framing_.baseOffset + c.MainCameraHolder->rotation() *
                                                  (c.CamInitPosition + Vec3{0, 0, framing_.baseDistance}))
                           .magnitude();
    const float grow = framing_.camera && rest > 0.1f ? std::fmax(1.0f, Vec3::distance(eye, p) / rest) : 1.0f;
    // At his own z: on the throw's frame the holder still stands where he was before it.
    label.setPosition(Vec3{p.x, p.y, HeldToBounds(p.z)} + framing_.labelOffset);
    label.setLocalScale(framing_.labelScale * grow);
    // Right after the throw the camera is still close and low: the label would fill the top of the
    // picture and sit on the comments there. It keeps to a headline's size, under that band.
    const Camera& cam = *c.MainCam;
    if ((FlightLabelMaxHeight <= 0 && FlightLabelTop <= 0) || cam.orthographic) return;
    const Quat look = cam.transform().rotation();
    const float tanHalf = std::tan(cam.fieldOfView * 0.5f * mathf::Deg2Rad);
    const Vec3 view = look.inverse() * (label.position() - eye);
    if (view.z <= 0.01f) return;
    float line = DistanceText->lineHeight() * label.lossyScale().y;
    if (FlightLabelMaxHeight > 0 && line > FlightLabelMaxHeight * 2 * view.z * tanHalf) {
        const float fit = FlightLabelMaxHeight * 2 * view.z * tanHalf / line;
        label.setLocalScale(framing_.labelScale * (grow * fit));
        line *= fit;
    }
    // Its top at most (1 - 2 × FlightLabelTop) of the half-picture above the middle.
    const float over = view.y + line * 0.5f - (1 - 2 * FlightLabelTop) * view.z * tanHalf;
    if (FlightLabelTop > 0 && over > 0) label.setPosition(label.position() - look * Vec3::up() * over);
}

void LevelScript::WalkUpdate() {
    if (!Slapped) {
        const Vec3 step{0, 0, WalkSpeed * time().deltaTime()};
        PlayerForwardWalking->translate(step, Space::Self);
        GirlForwardWalking->translate(step, Space::Self);
    }
    if (!StartCheating &&
        std::fabs(PlayerForwardWalking->position().z - GirlForwardWalking->position().z) < 0.7f) {
        startRoutine(CheaterLook());
        startRoutine(GirlLook());
        StartCheating = true;
        cheaterlooking->setEnabled(true);
    }
}

// ---------------------------------------------------------------------------------------------
// The slap

void LevelScript::Slap() {
    if (scenario != Scenario::bensh)
        WalkSlap();
    else
        BenshSlap();
}

void LevelScript::BenshSlap() {
    for (const Ref<Animator>& a : CheaterHandsAnim) a->speed = 0;
    GirlPlayerIk->weight = 0;
    GirlPlayerAnim->setBool("Stand", true);
    startRoutine(MoveToSlap());
    SetAllActive(ObjectsToRemoveOnSlap, false);
}

void LevelScript::WalkSlap() {
    RedEye->setActive(true);
    SetAllActive(ObjectsToRemoveOnSlap, false);
    ChargeEffect->setActive(false);
    Slapped = true;
    time().setTimeScale(1);
    GirlPlayerAnim->setBool("Slap", true);
    startRoutine(WalkSlapScenarior());
    UpgradeButtons->setActive(false);
    GameManager::inst->UI.SwipeTutorial->setActive(true);
    GameManager& gm = *GameManager::inst;
    gm.SlowMotion(false);
    // Above the hand: seen from behind the couple, the hand itself is hidden by his head.
    if (SlappingHand) ObjectPooler::Instance->Instantiat("Hit", Above(SlappingHand->position(), 0.5f));
    gm.PlaySound("Slap");
    gm.PlaySound("RedEyes");
    gm.Remark(true, 0);
}

// ---------------------------------------------------------------------------------------------
// Sequences

void LevelScript::SlapGuy() {
    CheaterGuy->setActive(false);
    CheaterGuyRagDoll->transform().setPosition(CheaterGuy->transform().position());
    CheaterGuyRagDoll->setActive(true);
    GameManager::inst->camControl.CameraTarget = &CheaterRB->transform();
    const Vec3 base = Vec3{0, 0.5f, 0.5f} * ThrowForce;
    float factor = 1;
    if (ApplyUpgradeForce)
        factor = Power * (static_cast<float>(UpgradeSystem::init->GetUpgradeLevel("Slap")) * 0.2f);
    CheaterRB->addForce(base * factor, ForceMode::Impulse);
    DistanceHolder->gameObject().setActive(true);
    ObjectPooler::Instance->Instantiat("Launch", CheaterRB->position());
    GameManager::inst->PlaySound("Whoosh");
}

void LevelScript::CharactersFinalPos() {
    GirlPlayerIk->setEnabled(false);
    GirlPlayerAnim->setBool("Angree", true);
    CheaterGirlIk->setEnabled(false);
    CheaterGirlAnim->setBool("Scared", true);
}

void LevelScript::ReadyToSlap() {
    SetAllActive(ObjectsToRemoveOnSlap, true);
    time().setTimeScale(0.2f);
    GirlPlayerAnim->setBool("waitingSlap", true);
    startRoutine(GuyRemoveingHands());
    GameManager::inst->SlowMotion(true);
}

Routine LevelScript::CheaterLook() {
    while (cheaterlooking->weight < 1) {
        cheaterlooking->weight += 2 * time().deltaTime();
        co_await wait::frameEnd();
    }
}

Routine LevelScript::GirlLook() {
    GameManager::inst->PlaySound("Nani");
    // Beside her and a little ahead, clear of the power meter, where the walk keeps it in view.
    GameManager::inst->Emote(false, PlayerForwardWalking->position() + Vec3{-0.95f, 1.75f, 1.8f});
    co_await wait::seconds(0.3f);
    while (PlayerGirllooking->weight < 1) {
        PlayerGirllooking->weight += 2 * time().deltaTime();
        GirlPlayerIk->weight += -2 * time().deltaTime();
        co_await wait::frameEnd();
    }
    co_await wait::seconds(0.4f);
    ReadyToSlap();
}

Routine LevelScript::GuyRemoveingHands() {
    while (CheaterGuyIK->weight > 0) {
        CheaterGuyIK->weight += -10 * time().deltaTime();
        co_await wait::frameEnd();
    }
    co_await wait::seconds(0.2f);
    if (!Slapped && !FallDown) ChargeEffect->setActive(true);
}

Routine LevelScript::MoveToSlap() {
    // References are looked up again after every wait: nothing raw survives a frame.
    GameManager::inst->PlaySound("Nani");
    GameManager::inst->Emote(false, Above(PlayerMoveToSlapPos->position(), 2.1f));  // where she is going
    float d = Vec3::distance(GirlPlayer->transform().position(), PlayerMoveToSlapPos->position());
    while (d > 0.05f) {
        Transform& girl = GirlPlayer->transform();
        const float f = time().deltaTime() * 10;  // clamped to 1 by the interpolations
        girl.setPosition(Vec3::lerp(girl.position(), PlayerMoveToSlapPos->position(), f));
        girl.setLocalRotation(Quat::lerp(girl.localRotation(), PlayerMoveToSlapPos->localRotation(), f));
        d = Vec3::distance(girl.position(), PlayerMoveToSlapPos->position());
        co_await wait::frameEnd();
    }
    co_await wait::seconds(1.2f);
    GameManager::inst->camControl.TargetZoom = true;
    NaniEffect->setActive(true);
    SlapIkAnima->setEnabled(true);
    while (GirlPlayerIk->weight < 1) {
        GirlPlayerIk->weight += 5 * time().deltaTime();
        co_await wait::frameEnd();
    }
    ChargeEffect->setActive(true);
    GameManager::inst->PlaySound("RedEyes");
    co_await wait::seconds(1.5f);
    GameManager::inst->camControl.TargetZoom = false;
    ChargeEffect->setActive(false);
    co_await wait::seconds(0.5f);
    ObjectPooler::Instance->Instantiat("Hit", SlappingHand->position());
    Slapped = true;
    SlapGuy();
    GameManager::inst->PlaySound("Slap");
    GameManager::inst->Remark(true, 0);
    DistanceHolder->gameObject().setActive(true);
    GameManager::inst->FollowingTarget = true;
    GameManager::inst->SetCameraDistance(-2);
    co_await wait::seconds(0.2f);
    CharactersFinalPos();
    startRoutine(WaitForStopMoving());
}

Routine LevelScript::WalkSlapScenarior() {
    co_await wait::seconds(0.2f);
    time().setTimeScale(0.8f);
    time().setFixedDeltaTime(time().timeScale() * 0.002f);
    SlapGuy();
    co_await wait::seconds(0.2f);
    GameManager& gm = *GameManager::inst;
    gm.camControl.CameraDistance = -2;
    gm.camControl.CameraOffset = Vec3::forward() * -2;
    gm.FollowingTarget = true;
    startRoutine(WaitForStopMoving());
}

Routine LevelScript::WaitForStopMoving() {
    float flown = 0;
    while (CheaterRB->velocity().magnitude() > 0.05f) {
        const Vec3 at = CheaterRB->position();
        if (!InFlightBounds(at) || flown > kFlightSeconds) {
            alertLog(InFlightBounds(at) ? "LevelScript: the ragdoll is still moving after " +
                                              FloatText(kFlightSeconds) + " s; treating it as at rest"
                                        : "LevelScript: the ragdoll left the level's bounds at z " +
                                              FloatText(at.z) + "; treating it as at rest");
            break;
        }
        co_await wait::frameEnd();
        flown += time().deltaTime();
    }
    GameManager& gm = *GameManager::inst;
    gm.UI.SwipeTutorial->setActive(false);
    time().setTimeScale(1);
    time().setFixedDeltaTime(time().timeScale() * 0.02f);
    ObjectPooler::Instance->Instantiat("Money", CheaterRB->transform().position());
    // Wide, then held to the int range: a huge distance or level must not pay a negative amount.
    CollectedMoney =
        SaturatingProduct(CurrentDist, int64_t{UpgradeSystem::init->GetUpgradeLevel("Earning")} + 1);
    payoutPaid_ = false;
    ShowWithUnit(CollectedMoneyText, CollectedMoney, '$');
    CollectButton->setActive(true);
    gm.PlaySound("Coins");
    if (bestScore < static_cast<float>(CurrentDist)) {
        bestScore = static_cast<float>(CurrentDist);
        settings().setFloat("bestS", bestScore);
    }
}

// ---------------------------------------------------------------------------------------------
// Ends of a level

void LevelScript::HitObstacle() {
    debugLog("Hit Obstacle");
    WalkSpeed = 0;
    StartCheating = false;
    CheaterGuyIK->setEnabled(false);
    GirlPlayerIk->setEnabled(false);
    GirlPlayerAnim->setTrigger("Fall");
    cheaterGuyAnim->setTrigger("Fall");
    GameManager& gm = *GameManager::inst;
    gm.camControl.CameraDistance = -2;
    gm.camControl.CameraOffset = Vec3::forward() * -2;
    FallDown = true;
    time().setTimeScale(1);
    time().setFixedDeltaTime(time().timeScale() * 0.002f);
    ChargeEffect->setActive(false);
    SetAllActive(ObjectsToRemoveOnSlap, false);
    gm.Lose();
    gm.SlowMotion(false);
    gm.Remark(false, 0);
}

void LevelScript::PayOut() {
    if (payoutPaid_) return;
    payoutPaid_ = true;
    PayInto();
}

void LevelScript::Collect() {
    if (!payoutPaid_) PayInto();
    GameManager::inst->NextLevel();
}

void LevelScript::PayInto() {
    GameManager& gm = *GameManager::inst;
    const int32_t before = gm.Money;
    gm.AddMoney(CollectedMoney);
    // The coins leave from the payout label; the flow controller owns them, so they outlive the level.
    const RectTransform* from = RectTransform::of(CollectedMoneyText->gameObject());
    Vec2 lo, size;
    if (from) from->screenRect(lo, size);
    gm.CoinsToPurse(before, Vec2{lo.x + size.x / 2, lo.y + size.y / 2});
}

}  // namespace sf
