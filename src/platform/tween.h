#pragma once
// Panel animations configured in data: position, scale and alpha from/to over a duration.
// Alpha is not written into colours: the UI multiplies it into the draw colour of every Image and
// Text under the object at each layout pass, so authored and code-set alphas stay the base.
#include "platform/engine.h"

namespace sf {

enum class Ease : int32_t { Linear = 0, InQuad, OutQuad, InOutQuad, OutBack, InBack, OutBounce, OutElastic };
SF_ENUM_NAMES(Ease, Linear, InQuad, OutQuad, InOutQuad, OutBack, InBack, OutBounce, OutElastic)

class Tween : public Component {
public:
    bool animatePosition = false, animateScale = true, animateAlpha = false;
    Vec3 fromPosition, toPosition;  // local positions
    Vec3 fromScale{0, 0, 0}, toScale{1, 1, 1};
    float fromAlpha = 0, toAlpha = 1;  // multiplies the alpha of every Image and Text below
    float duration = 0.3f;
    float delay = 0;
    Ease ease = Ease::OutBack;
    bool playOnEnable = false;
    bool useUnscaledTime = true;    // menus animate while the game is paused
    bool deactivateAtStart = true;  // playing backwards to the start hides the object
    CallbackList onFinished;

    // Starts forwards from the start after `delay`; with fromHere the current pose (position, scale,
    // alpha) becomes the start, so a panel shown mid-hide grows on from where it is. Activates the
    // object when it was switched off (a panel hidden by playing backwards).
    void restart(bool fromHere = false);
    // Plays on towards `to` from the current progress (activating the object like restart).
    void playForwards();
    // Plays back towards the start from the current progress; at the start the object is
    // deactivated when deactivateAtStart, then onFinished is raised. Already at the start: at once.
    void playBackwards();
    bool isPlaying() const { return playing_; }
    float progress() const { return t_; }   // 0 = from, 1 = to
    float alpha() const { return alpha_; }  // current alpha factor (1 unless animateAlpha)
    static void describe(TypeInfo<Tween>& t);
    static float evaluate(Ease e, float t);  // eased fraction; may leave 0..1 (OutBack, OutElastic)

private:
    void OnEnable() override;
    void Update() override;
    void apply();
    void finish();
    void wake();
    float t_ = 0;
    int dir_ = 0;
    bool playing_ = false;
    float delayLeft_ = 0;
    Vec3 startPos_, startScale_;
    float startAlpha_ = 0;
    float alpha_ = 1;
    bool fromHere_ = false;
};

}  // namespace sf
