// Haptics without a motor: every request is recorded and logged.
#include "platform/haptics.h"

#include <string>

namespace sf {

Haptics& Haptics::of(World& w) {
    return w.service<Haptics>();
}

void Haptics::play(int32_t pattern, bool fallbackVibrate) {
    // Stored before the pattern is checked, so unknown patterns are in the list too. The fallback
    // flag matters only for those.
    played_.push_back(pattern);
    std::string line = "haptic " + std::to_string(pattern);
    if (!known(pattern)) {
        if (fallbackVibrate) {
            ++vibrations_;
            line += " (unknown pattern: plain vibration)";
        } else {
            line += " (unknown pattern: nothing played)";
        }
    }
    world_.log().write(line);
    // The callback comes last and runs for unknown patterns as well, after the list and log are up
    // to date.
    if (onPlay) onPlay(onPlayCtx, pattern);
}

}  // namespace sf
