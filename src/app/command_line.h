#pragma once
// The slapfly command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sf {

struct CommandLine {
    bool help = false, version = false, describe = false;
    std::string dataDir;
    std::string contentDir;  // empty: the build's content/
    std::string scene = "scenes/main.json";
    bool headless = false;
    int64_t frames = -1;  // -1: until the game quits (desktop) or a default (headless)
    int fps = 60;
    bool autoplay = false;
    int levels = -1;
    std::string summaryJson;
    std::string screenshot;
    std::optional<std::string> inspect;  // desktop: open the inspector, this object selected ("": none)
    uint64_t seed = 1;
    bool seedSet = false;
    int width = 540, height = 960;
    bool fullscreen = false;
    bool verbose = false;  // the whole debug log on stderr, not only what the player must see
    bool watch = false;    // hot reload of content/ (always on in a window)
    std::string recordAudio;
    std::string trace, recordInput, replay;
};

// Parses argv; on a bad argument returns nullopt and sets `error` to a one-line reason.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string& error);
const char* usageText();

}  // namespace sf
