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
    static void describe(TypeInfo<GiftScript>& t);

private:
    void Awake() override;
    Routine ShowAfter(Prefab Go, float T, std::string TitleString, float AdjustScale);
    Routine AfterAction();
    std::string callBackMessage;
};

}  // namespace sf
