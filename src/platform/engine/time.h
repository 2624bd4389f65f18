#pragma once
// The world's clock: scaled and unscaled frame time, the fixed physics step and the time scale.
// Read it through Component::time() or World::time().
#include <cstdint>

namespace sf {

class World;

/// The world's clock. Every time is in seconds; "scaled" time runs at timeScale.
class Time {
public:
    /// Frame time in scaled seconds; inside the physics phase it reads the fixed step.
    float deltaTime() const { return inFixedStep_ ? stepDelta_ : deltaTime_; }
    /// The frame's real time, clamped to maximumDeltaTime.
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    /// Scaled seconds since the world started, summed in double (timeExact) so long runs do not drift.
    float time() const { return static_cast<float>(time_); }
    double timeExact() const { return time_; }
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    /// Takes effect from the next physics step; zero, negative or NaN is ignored.
    void setFixedDeltaTime(float v);
    float timeScale() const { return timeScale_; }
    /// 0 stops the clock and physics; negative or NaN counts as 0.
    void setTimeScale(float v);
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    void setMaximumDeltaTime(float v) { maximumDeltaTime_ = v; }
    /// Frames finished so far (counted at the very end of World::frame).
    int64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }
    int physicsStepsThisFrame() const { return stepsThisFrame_; }
    /// Called on every change of the time scale or fixed step (the trace listens); ctx is not owned.
    void (*onChange)(void* ctx, const char* what, float value) = nullptr;
    void* onChangeCtx = nullptr;

private:
    friend class World;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    float stepDelta_ = 0.02f;  // the running step's length; a change mid-step applies to the next
    double time_ = 0, unscaledTime_ = 0, accumulator_ = 0;
    float fixedDeltaTime_ = 0.02f, timeScale_ = 1.0f, maximumDeltaTime_ = 1.0f / 3.0f;
    int64_t frameCount_ = 0;
    bool inFixedStep_ = false;
    int stepsThisFrame_ = 0;
};

}  // namespace sf
