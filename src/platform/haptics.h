#pragma once
// Haptic patterns. The desktop has no motor: plays are recorded and logged.
#include <vector>

#include "platform/engine.h"

namespace sf {

class Haptics : public Service {
public:
    // Pattern numbers: 0 Selection, 1 Success, 2 Warning, 3 Failure, 4 LightImpact, 5 MediumImpact,
    // 6 HeavyImpact, 7 RigidImpact, 8 SoftImpact.
    enum Pattern : int32_t {
        Selection = 0,
        Success,
        Warning,
        Failure,
        LightImpact,
        MediumImpact,
        HeavyImpact,
        RigidImpact,
        SoftImpact,
        PatternCount
    };
    static Haptics& of(World& w);
    // Plays pattern `pattern` once; without fallback no plain vibration replaces an unknown pattern.
    // Records every request (known or not) and writes "haptic <n>" to the log.
    void play(int32_t pattern, bool fallbackVibrate = false);
    const std::vector<int32_t>& played() const { return played_; }
    // Plain vibrations played in place of unknown patterns (fallback on).
    int32_t vibrations() const { return vibrations_; }
    static bool known(int32_t pattern) { return pattern >= 0 && pattern < PatternCount; }
    // Called for every play, after it is recorded (the event trace listens).
    void (*onPlay)(void* ctx, int32_t pattern) = nullptr;
    void* onPlayCtx = nullptr;
    explicit Haptics(World& w) : world_(w) { played_.reserve(1024); }

private:
    World& world_;
    std::vector<int32_t> played_;
    int32_t vibrations_ = 0;
};

}  // namespace sf
