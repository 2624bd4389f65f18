#pragma once
// Hot reload for designers: content files written while the game runs are read again and the level is
// rebuilt in place (the store, so the purse and counters, is never touched). A file that does not load
// leaves the running level as it was; its message stays on screen until a good save.
#include <string>
#include <vector>

#include "content_watch.h"
#include "platform/engine.h"

namespace sf {

class ContentReload {
public:
    ContentReload(World& w, std::string scene);
    bool watching() const { return watch_.ok(); }
    // Once per frame, before it. Changes are applied once no file has been written for a short while,
    // since editors save in several steps.
    void poll(World& w, double realSeconds);
    // The last failed reload's message (file, location, what was expected); empty after a good one.
    const std::string& message() const { return message_; }
    int reloads() const { return reloads_; }

    static constexpr double kSettleSeconds = 0.1;

private:
    void apply(World& w);

    ContentWatch watch_;
    std::string scene_, message_;
    std::vector<std::string> pending_, fresh_;
    double quiet_ = 0;
    int reloads_ = 0;
};

}  // namespace sf
