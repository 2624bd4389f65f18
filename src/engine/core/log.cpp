/*
 * Hands each line to the plain sinks, alerts to a second set as well, and keeps lines for later
 * queries only while capture_ is set.
 */
#include "platform/log.h"

namespace sf {

void Log::write(std::string_view line) {
    if (capture_) lines_.emplace_back(line);
    for (auto& s : sinks_) s(line);
}

void Log::alert(std::string_view line) {
    write(line);
    for (auto& s : alertSinks_) s(line);
}

bool Log::contains(std::string_view text) const {
    for (auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

size_t Log::count(std::string_view exactLine) const {
    size_t n = 0;
    for (auto& l : lines_) n += (l == exactLine);
    return n;
}

}  // namespace sf
