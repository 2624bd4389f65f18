// slapfly: command line, then a headless run or the desktop game.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "command_line.h"
#include "describe.h"
#include "desktop.h"
#include "run_driver.h"

namespace {

std::string defaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/slapfly";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/slapfly";
    return ".slapfly";
}

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int sig) {
    stopSignal = sig;
}

int runHeadless(const sf::CommandLine& c) {
    // SIGTERM and SIGINT end the run between frames, so the summary, trace and recordings are written.
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sf::RunDriver run(c, sf::RunDriver::options(c, c.dataDir.empty() ? defaultDataDir() : c.dataDir));
    if (!run.ok() || !run.start()) return 1;
    // A replay runs to the end of its recording unless --frames says otherwise.
    if (c.frames < 0) run.limitFrames(run.replaying() || run.autoplaying() ? -1 : 600);
    const float dt = 1.0f / static_cast<float>(c.fps);
    while (!stopSignal && run.step(dt)) {
    }
    const int sig = stopSignal;
    if (sig)
        std::fprintf(stderr, "slapfly: stopped by %s after %lld frames\n", strsignal(sig),
                     static_cast<long long>(run.frames()));
    const int rc = run.finish();
    // The shell's convention for a run a signal ended.
    return sig ? 128 + sig : rc;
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
    if (cl->describe) {
        const std::string d = sf::describeComponents();
        if (std::fwrite(d.data(), 1, d.size(), stdout) != d.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "slapfly: --describe: cannot write the description\n");
            return 1;
        }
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
