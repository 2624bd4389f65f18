#pragma once
// Panel animations configured in data: position, scale and alpha from/to over a duration.
#include "platform/engine.h"

namespace sf {

enum class Ease : int32_t { Linear = 0, InQuad, OutQuad, InOutQuad, OutBack, InBack, OutBounce, OutElastic };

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
    bool useUnscaledTime = true;   // menus animate while the game is paused
    bool deactivateAtStart = true; // playing backwards to the start hides the object
    CallbackList onFinished;

    // Starts forwards from the start; with fromHere the current pose is the start.
    void restart(bool fromHere = false);
    void playForwards();
    void playBackwards();
    bool isPlaying() const { return playing_; }
    float progress() const { return t_; }  // 0 = from, 1 = to
    static void describe(TypeInfo<Tween>& t);

private:
    void OnEnable() override;
    void Update() override;
    void apply();
    float t_ = 0;
    int dir_ = 0;
    bool playing_ = false;
    float delayLeft_ = 0;
    Vec3 startPos_, startScale_;
    float startAlpha_ = 0;
    bool fromHere_ = false;
};

}  // namespace sf
