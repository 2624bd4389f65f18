// Feedback hooks: UI fitting, the touch cursor, comments, emojis, haptics, sounds, the gift callback.
#include <algorithm>
#include <charconv>
#include <string>

#include "audio/AudioSystem.h"
#include "flow/GameManager.h"
#include "platform/float_text.h"
#include "platform/haptics.h"
#include "pooling/Emoji.h"

namespace sf {

namespace {

std::string FloatText(float v) {
    char buf[32];
    return std::string(buf, floatToChars(buf, buf + sizeof buf, v));
}

}  // namespace

void GameManager::AdjustUI() {
    if (UI.adjustUI == UiAdjustment::none) return;
    debugLog(toString(UI.UiHolder->size()));
    CanvasScaler* scaler = UI.canvas->getComponent<CanvasScaler>();
    if (!scaler) throw MissingReference("UI.canvas carries no CanvasScaler");
    const float ratio = scaler->referenceResolution.x / scaler->referenceResolution.y;
    debugLog(FloatText(ratio));
    RectTransform* canvasRect = UI.canvas->getComponent<RectTransform>();
    if (!canvasRect) throw MissingReference("UI.canvas carries no RectTransform");
    const float h = canvasRect->size().y;
    UI.UiHolder->setSize(Vec2{h / ratio, h});
    debugLog("New  Rect " + toString(UI.UiHolder->size()));
}

void GameManager::CorsurUpdate() {
    const Input& in = input();
    const Vec2 p = in.pointerPosition();
    switch (UI.Corsur) {
        case UiCorsur::Continue:
            if (!UI.CorsurImage->gameObject().activeInHierarchy())
                UI.CorsurImage->gameObject().setActive(true);
            UI.CorsurImage->setPosition(Vec3{p.x, p.y, 0});
            if (in.pointerDown()) UI.CorsurImage->setLocalScale(Vec3{1.2f, 0.8f, 1.2f});
            if (in.pointerUp()) UI.CorsurImage->setLocalScale(Vec3{1, 1, 1});
            break;
        case UiCorsur::OnHold:
            if (in.pointerDown()) UI.CorsurImage->gameObject().setActive(true);
            if (in.pointerHeld()) UI.CorsurImage->setPosition(Vec3{p.x, p.y, 0});
            if (in.pointerUp()) UI.CorsurImage->gameObject().setActive(false);
            break;
        case UiCorsur::none:
            UI.CorsurImage->gameObject().setActive(false);
            break;
        default:
            break;
    }
}

void GameManager::Comment(const std::string& Com, int32_t C) {
    Ref<Text>* slot = C == 0   ? &UI.Comment
                      : C == 1 ? &UI.Comment1
                      : C == 2 ? &UI.Comment2
                      : C == 3 ? &UI.Comment3
                               : nullptr;
    if (!slot) return;
    // Off and on again, so whatever the label starts on activation starts afresh.
    (*slot)->gameObject().setActive(false);
    (*slot)->setText(Com);
    (*slot)->gameObject().setActive(true);
}

namespace {
const std::string& PickOne(World& w, const std::vector<std::string>& list, const char* what) {
    if (list.empty()) throw BadData(std::string(what) + " is empty");
    return list[static_cast<size_t>(w.random().range(0, static_cast<int32_t>(list.size())))];
}
}  // namespace

void GameManager::CommentType(bool GoodComment, int32_t CommentIndex) {
    const auto& list = GoodComment ? Com_Emo.GoodComments : Com_Emo.BadComments;
    Comment(PickOne(world(), list, GoodComment ? "Com_Emo.GoodComments" : "Com_Emo.BadComments"),
            CommentIndex);
}

void GameManager::EmojyType(bool isGoodEmojy, Vec3 P) {
    const auto& list = isGoodEmojy ? Com_Emo.GoodEmojy : Com_Emo.BadEmojy;
    const std::string& name = PickOne(world(), list, isGoodEmojy ? "Com_Emo.GoodEmojy" : "Com_Emo.BadEmojy");
    debugLog(name);
    Emoji::inst->SetEmojie(name, P);
}

void GameManager::Vibrate(int32_t type) {
    Haptics::of(world()).play(type, false);
}

void GameManager::ShowedPrizeOpened(bool Opened) {
    debugLog(Opened ? "The Prize been  Opened =True" : "The Prize been  Opened =False");
    // Only a gift the flow offered pays, once; the debug key's gift is a show.
    if (!giftOffered_) return;
    giftOffered_ = false;
    if (Opened && giftReward_ > 0) AddMoney(giftReward_);
    giftReward_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Beats

void GameManager::SlowMotion(bool On) {
    if (UI.SlowMotion) UI.SlowMotion->setActive(On);
    // A narrower view rather than the camera's zoom point: the couple, the needle and the prompt stay
    // in the picture. It eases in over the slowed clock's real time and snaps back for the slap.
    if (baseFov_ > 0 && On != slowMotion_) {
        stopRoutine(viewTo_);
        viewTo_ = startRoutine(ViewTo(On ? baseFov_ * 0.88f : baseFov_, On ? 0.4f : 0.1f));
    }
    if (On) PlaySound("SlowMo");
    slowMotion_ = On;
}

Routine GameManager::ViewTo(float Fov, float Seconds) {
    // The first step is this frame's, so the change shows in the frame that asked for it.
    const float from = camControl.MainCam->fieldOfView;
    for (float t = time().unscaledDeltaTime();; t += time().unscaledDeltaTime()) {
        const float u = std::min(t / Seconds, 1.0f);
        camControl.MainCam->fieldOfView = from + (Fov - from) * u * (2 - u);
        if (u >= 1) break;
        co_await wait::nextFrame();
    }
}

void GameManager::ShowNewBest(Vec3 At) {
    if (UI.NewBest) {
        // Off and on again, so its show animation starts afresh.
        UI.NewBest->setActive(false);
        UI.NewBest->setActive(true);
    }
    PlaySound("NewBest");
    Emote(true, At);
}

void GameManager::Emote(bool Good, Vec3 At) {
    const auto& emojis = Good ? Com_Emo.GoodEmojy : Com_Emo.BadEmojy;
    if (Emoji::inst && !emojis.empty()) EmojyType(Good, At);
}

void GameManager::Remark(bool Good, int32_t CommentIndex) {
    const Ref<Text>* slot = CommentIndex == 0   ? &UI.Comment
                            : CommentIndex == 1 ? &UI.Comment1
                            : CommentIndex == 2 ? &UI.Comment2
                            : CommentIndex == 3 ? &UI.Comment3
                                                : nullptr;
    const auto& comments = Good ? Com_Emo.GoodComments : Com_Emo.BadComments;
    if (slot && *slot && !comments.empty()) CommentType(Good, CommentIndex);
}

void GameManager::CoinsToPurse(int32_t From, Vec2 ScreenFrom) {
    stopRoutine(purseCountUp_);
    purseCountUp_ = startRoutine(PurseCountUp(From, ScreenFrom));
}

namespace {

void ShowNumber(const Ref<Text>& label, int64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    label->setText(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

// A screen point in the UI units of a full-screen layer, from its lower-left corner.
Vec2 InLayer(const RectTransform& layer, Vec2 screen) {
    Vec2 lo, size, lmin, lsize;
    layer.screenRect(lo, size);
    layer.localRect(lmin, lsize);
    if (size.x <= 0 || size.y <= 0) return Vec2{0, 0};
    return Vec2{(screen.x - lo.x) * lsize.x / size.x, (screen.y - lo.y) * lsize.y / size.y};
}

Vec2 ScreenCentre(const RectTransform& r) {
    Vec2 lo, size;
    r.screenRect(lo, size);
    return Vec2{lo.x + size.x / 2, lo.y + size.y / 2};
}

}  // namespace

Routine GameManager::PurseCountUp(int32_t From, Vec2 ScreenFrom) {
    // Each coin takes kFlight seconds, the next leaving kGap later; the purse counts as they land.
    constexpr float kFlight = 0.55f, kGap = 0.07f, kBump = 0.12f;
    const size_t n = UI.CoinFlight && UI.PurseIcon ? UI.PurseCoins.size() : 0;
    // The count runs from the first coin's landing to the last one's (half a second without coins).
    const float countFrom = n > 0 ? kFlight : 0;
    const float countTo = n > 0 ? kFlight + kGap * static_cast<float>(n - 1) : 0.5f;
    Vec2 from, to;
    if (n > 0) {
        from = InLayer(*UI.CoinFlight, ScreenFrom);
        to = InLayer(*UI.CoinFlight, ScreenCentre(*UI.PurseIcon));
    }
    // Arcs out to the side before it drops into the purse, so the coins read as a stream.
    const Vec2 bend{from.x + (to.x - from.x) * 0.2f + 120, from.y + (to.y - from.y) * 0.6f};
    countingPurse_ = true;
    int64_t shown = From;
    ShowNumber(UI.Money, shown);
    for (float t = time().deltaTime();; t += time().deltaTime()) {
        const float landed = std::clamp((t - countFrom) / (countTo - countFrom), 0.0f, 1.0f);
        for (size_t i = 0; i < n; ++i) {
            const float u = (t - kGap * static_cast<float>(i)) / kFlight;
            RectTransform& coin = *UI.PurseCoins[i];
            const bool flying = u > 0 && u < 1;
            if (coin.gameObject().activeSelf() != flying) coin.gameObject().setActive(flying);
            if (!flying) continue;
            const float e = u * u;  // speeds up into the purse
            const Vec2 a = Vec2::lerp(from, bend, e), b = Vec2::lerp(bend, to, e);
            coin.setAnchoredPosition(Vec2::lerp(a, b, e));
        }
        // The purse's coin bumps as each one lands.
        if (n > 0) {
            float bump = 0;
            for (size_t i = 0; i < n; ++i) {
                const float since = t - kFlight - kGap * static_cast<float>(i);
                if (since >= 0 && since < kBump) bump = std::max(bump, 1 - since / kBump);
            }
            UI.PurseIcon->transform().setLocalScale(Vec3{1, 1, 1} * (1 + 0.3f * bump));
        }
        // Money is read live: a purchase or a bonus during the count ends it on the true purse.
        const int64_t goal = Money;
        const int64_t now =
            landed >= 1 ? goal : From + static_cast<int64_t>(static_cast<double>(goal - From) * landed);
        if (now != shown) {
            shown = now;
            ShowNumber(UI.Money, shown);
        }
        if (landed >= 1 && t >= countTo + (n > 0 ? kBump : 0)) break;
        co_await wait::nextFrame();
    }
    for (size_t i = 0; i < n; ++i) UI.PurseCoins[i]->gameObject().setActive(false);
    if (n > 0) UI.PurseIcon->transform().setLocalScale(Vec3{1, 1, 1});
    countingPurse_ = false;
    ShowNumber(UI.Money, Money);
}

void GameManager::PlaySound(int32_t SoundIndex, float Volume, float Pitch) {
    AudioSystem::init->PlaySound(SoundIndex, Volume, Pitch);
}

void GameManager::PlaySound(const Asset<AudioClip>& Clip, float Volume, float Pitch) {
    AudioSystem::init->PlaySound(Clip, Volume, Pitch);
}

void GameManager::PlaySound(const std::string& Clip, float Volume, float Pitch) {
    AudioSystem::init->PlaySound(Clip, Volume, Pitch);
}

void GameManager::PlaySound(const std::string& Clip) {
    AudioSystem::init->PlaySound(Clip);
}

}  // namespace sf
