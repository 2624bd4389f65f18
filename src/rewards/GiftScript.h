#pragma once
// The gift-box reveal: the box opens, the prize shows with light, confetti and a title, and
// Collect reports back by method name.
#include <string>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace sf {

class GiftScript final : public Component {
public:
    inline static Ref<GiftScript> init;
    Ref<GameObject> MainPrizeHolder;
    Ref<Transform> ObjectHolder;
    Ref<GameObject> Prize_Light_Effect;
    Ref<Animator> BoxAnimator;
    Ref<GameObject> Canv;
    Ref<Text> Title;
    Ref<ParticleSystem> Confitty;
    float BoxAnimationTime = 2;
    bool AutoClose = false;
    bool UseFixScale = false;
    float ScaleAdjustment = 1;
    Ref<Tween> MainAnimation;

    void ShowGift(const Prefab& Prize, const std::string& CallBackMessage, const std::string& Title,
                  float AdjustScale);
    void Collect(bool Collected);
    // Makes the prize of later gifts now, hidden in ObjectHolder, so a gift shown mid-game builds
    // nothing: a gift of the same template shows this one again.
    void PreparePrize(const Prefab& Prize);
    static void describe(TypeInfo<GiftScript>& t);

private:
    void Awake() override;
    Routine ShowAfter(float T, std::string TitleString, float AdjustScale);
    Routine AfterAction();
    GameObject& PrizeFor(const Prefab& Go);
    std::string callBackMessage;
    Prefab asked_;     // the prize of the gift on show
    Prefab madeFrom_;  // and of the one in ObjectHolder
    Ref<GameObject> made_;
    Vec3 madeScale_;  // its template's own scale, which each show multiplies
};

}  // namespace sf
