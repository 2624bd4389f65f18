// slapfly: command line, then a headless run or the desktop game.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "autoplay.h"
#include "command_line.h"
#include "desktop.h"
#include "engine/audio/mixer.h"
#include "platform/engine.h"
#include "trace_flags.h"

namespace {

std::string defaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/slapfly";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/slapfly";
    return ".slapfly";
}

int runHeadless(const sf::CommandLine& c) {
    sf::TraceSession session;  // outlives the world, so its teardown is traced too
    if (!sf::openTraceSession(c, session)) return 1;
    sf::WorldOptions o;
    o.dataDir = c.dataDir.empty() ? defaultDataDir() : c.dataDir;
    o.seed = c.seed;
    o.screenWidth = c.width;
    o.screenHeight = c.height;
    o.logToStderr = true;
    sf::World world(o);
    session.attach(world);
    sf::AutoplayRun autoplay(c);
    try {
        if (!c.recordAudio.empty()) world.service<sf::AudioMixer>().startRecording(c.recordAudio);
        world.loadScene(c.scene);
        autoplay.start(world);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // A replay runs to the end of its recording unless --frames says otherwise.
    const int64_t frames = c.frames >= 0 ? c.frames : (session.replaying() || autoplay.active() ? -1 : 600);
    const float dt = 1.0f / static_cast<float>(c.fps);
    float heldScale = 1;
    int64_t i = 0;
    double seconds = 0;
    for (; frames < 0 || i < frames; ++i) {
        autoplay.beforeFrame();
        if (autoplay.done()) break;
        float real = dt;
        bool pause = false;
        // Anything that scripts this frame's input (autoplay) goes before this, so a recording holds it.
        if (!session.beforeFrame(world, real, pause) && frames < 0) break;
        if (pause) sf::togglePause(world, heldScale);
        world.frame(real);
        seconds += real;
    }
    return autoplay.finish(i, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string err;
    auto cl = sf::parseCommandLine(args, err);
    if (!cl) {
        std::fprintf(stderr, "slapfly: %s\n%s", err.c_str(), sf::usageText());
        return 2;
    }
    if (cl->help) {
        std::fputs(sf::usageText(), stdout);
        return 0;
    }
    if (cl->version) {
        std::printf("slapfly %s\n", SLAPFLY_VERSION);
        return 0;
    }
    // A window when there is a display; headless screenshots draw through the offscreen driver.
    const std::string dataDir = cl->dataDir.empty() ? defaultDataDir() : cl->dataDir;
    bool noDisplay = false;
    std::string why;
    if (!cl->headless) {
        int rc = sf::runDesktop(*cl, dataDir, false, noDisplay, why);
        if (!noDisplay) return rc;
        std::fprintf(stderr, "slapfly: no window (%s); running headless\n", why.c_str());
    }
    if (!cl->screenshot.empty()) {
        int rc = sf::runDesktop(*cl, dataDir, true, noDisplay, why);
        if (noDisplay)
            std::fprintf(stderr, "slapfly: --screenshot needs OpenGL, which is not available: %s\n",
                         why.c_str());
        return rc;
    }
    return runHeadless(*cl);
}
