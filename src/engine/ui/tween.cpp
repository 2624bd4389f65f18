// Panel tweens: eased position, scale and alpha, forwards and backwards, in unscaled time by default.
#include "platform/tween.h"

#include <cmath>

#include "platform/ui.h"

namespace sf {

SF_COMPONENT(Tween);

void Tween::describe(TypeInfo<Tween>& t) {
    t.field("animatePosition", &Tween::animatePosition)
        .field("animateScale", &Tween::animateScale)
        .field("animateAlpha", &Tween::animateAlpha)
        .field("fromPosition", &Tween::fromPosition)
        .field("toPosition", &Tween::toPosition)
        .field("fromScale", &Tween::fromScale)
        .field("toScale", &Tween::toScale)
        .field("fromAlpha", &Tween::fromAlpha)
        .field("toAlpha", &Tween::toAlpha)
        .field("duration", &Tween::duration)
        .field("delay", &Tween::delay)
        .field("ease", &Tween::ease)
        .field("playOnEnable", &Tween::playOnEnable)
        .field("useUnscaledTime", &Tween::useUnscaledTime)
        .field("deactivateAtStart", &Tween::deactivateAtStart)
        .field("onFinished", &Tween::onFinished);
    t.method("Restart", &Tween::restart)
        .method("PlayForwards", &Tween::playForwards)
        .method("PlayBackwards", &Tween::playBackwards);
}

// Input is clamped to 0..1, but the result is not: the Back and Elastic curves leave that range on
// purpose. Callers therefore have to blend without clamping, as apply() does, or the overshoot is
// lost.
float Tween::evaluate(Ease e, float t) {
    t = mathf::clamp01(t);
    constexpr float s = 1.70158f;
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::OutBack: {
            const float u = t - 1;
            // Halfway through, u is -0.5, so this gives 0.25 * 0.351 + 1, about 1.088: some 9%
            // past the target before it settles back.
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InBack:
            return t * t * ((s + 1) * t - s);
        case Ease::OutBounce: {
            // Four pieces of one parabola, each shifted so that neighbours meet at 1. At t = 1/d
            // the first gives 7.5625 / 7.5625 = 1, and the second starts from 0.25 + 0.75 = 1.
            constexpr float n = 7.5625f, d = 2.75f;
            if (t < 1 / d) return n * t * t;
            if (t < 2 / d) {
                t -= 1.5f / d;
                return n * t * t + 0.75f;
            }
            if (t < 2.5f / d) {
                t -= 2.25f / d;
                return n * t * t + 0.9375f;
            }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
        case Ease::OutElastic: {
            // The formula would end at about 1.0005 for t = 1, so the ends are returned as they
            // are.
            if (t <= 0 || t >= 1) return t;
            constexpr float c4 = 2 * mathf::PI / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        }
    }
    return t;  // a number outside the table eases linearly
}

void Tween::wake() {
    if (!gameObject().activeSelf()) gameObject().setActive(true);
}

void Tween::restart(bool fromHere) {
    wake();  // may run OnEnable (and a play-on-enable restart) first; this call then wins
    fromHere_ = fromHere;
    if (fromHere) {
        startPos_ = transform().localPosition();
        startScale_ = transform().localScale();
        startAlpha_ = alpha_;
    }
    t_ = 0;
    dir_ = 1;
    delayLeft_ = delay > 0 ? delay : 0;
    playing_ = true;
    // Shows the start pose at once, so it is already in place while the delay runs.
    apply();
}

// Carries on from the current progress, with any delay still left. At the end already, it plays
// nothing and raises no callback.
void Tween::playForwards() {
    wake();
    dir_ = 1;
    playing_ = t_ < 1;
}

// Runs the same curve back from the current progress, without a delay.
void Tween::playBackwards() {
    dir_ = -1;
    delayLeft_ = 0;
    if (t_ <= 0 || !gameObject().activeInHierarchy()) {
        // Nothing to animate (already at the start, or not on screen): land there now.
        t_ = 0;
        apply();
        finish();
        return;
    }
    playing_ = true;
}

void Tween::OnEnable() {
    if (playOnEnable) restart(false);
}

void Tween::Update() {
    if (!playing_) return;
    float dt = useUnscaledTime ? time().unscaledDeltaTime() : time().deltaTime();
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
        // Time beyond the delay goes into the motion: with 0.1 s left and a 0.25 s frame, 0.15 s
        // is animated.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    // A duration of zero or less covers the whole way in one step.
    t_ += float(dir_) * (duration > 0 ? dt / duration : 1.0f);
    // Snap within a hair so summed frame times land exactly on the end.
    if (dir_ > 0 ? t_ >= 1 - 1e-5f : t_ <= 1e-5f) {
        t_ = dir_ > 0 ? 1.0f : 0.0f;
        apply();
        finish();
        return;
    }
    apply();
}

void Tween::apply() {
    const float e = evaluate(ease, t_);
    Transform& tr = transform();
    if (animatePosition)
        tr.setLocalPosition(Vec3::lerpUnclamped(fromHere_ ? startPos_ : fromPosition, toPosition, e));
    if (animateScale) tr.setLocalScale(Vec3::lerpUnclamped(fromHere_ ? startScale_ : fromScale, toScale, e));
    if (animateAlpha) {
        const float a0 = fromHere_ ? startAlpha_ : fromAlpha;
        // An overshooting curve must not push alpha out of range. The UI layout multiplies it into
        // the graphics of this object and its children.
        alpha_ = mathf::clamp01(a0 + (toAlpha - a0) * e);
    }
}

void Tween::finish() {
    // Cleared before the callbacks, so one that restarts this tween leaves it playing.
    playing_ = false;
    // Hide first: a finished-callback that shows the panel again must not be undone.
    if (dir_ < 0 && deactivateAtStart) gameObject().setActive(false);
    raiseEach(onFinished, *this, "onFinished");
}

}  // namespace sf
