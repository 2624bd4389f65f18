#pragma once
// Haptic patterns. The desktop has no motor: plays are recorded and logged.
#include <vector>

#include "platform/engine.h"

namespace sf {

class Haptics : public Service {
public:
    static Haptics& of(World& w);
    // Plays pattern `pattern` once; without fallback no plain vibration replaces an unknown pattern.
    void play(int32_t pattern, bool fallbackVibrate = false);
    const std::vector<int32_t>& played() const { return played_; }
    void (*onPlay)(void* ctx, int32_t pattern) = nullptr;
    void* onPlayCtx = nullptr;
    explicit Haptics(World& w) : world_(w) {}

private:
    World& world_;
    std::vector<int32_t> played_;
};

}  // namespace sf
