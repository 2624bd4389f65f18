// Feedback hooks: UI fitting, the touch cursor, comments, emojis, haptics, sounds, the gift callback.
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
