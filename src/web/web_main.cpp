// The browser's entry: the page's animation frame steps the run driver; the page's events are the input.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "run_driver.h"
#include "web/web_backend.h"
#include "web/web_probe.h"

namespace {

// clang-format off
// The page's query string as command-line words: ?autoplay=1&levels=3&seed=7.
EM_JS(char*, js_query_args, (), {
    var words = [];
    var q = new URLSearchParams(window.location.search);
    if (q.get("autoplay") == "1") words.push("--autoplay");
    ["levels", "seed", "frames"].forEach(function(k) {
        var v = q.get(k);
        if (v !== null && /^[0-9]+$/.test(v)) words.push("--" + k, v);
    });
    var s = words.join("\n");
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// Hands the finished run's summary to the page (tests read window.slapflySummary).
EM_JS(void, js_publish_summary, (const char* json, int code), {
    var text = UTF8ToString(json);
    try {
        window.slapflySummary = text ? JSON.parse(text) : null;
    } catch (e) {
        window.slapflySummary = null;
    }
    window.slapflyExitCode = code;
    console.log("slapfly: run over (" + code + ")");
});
EM_JS(void, js_first_frame, (), { window.slapflyFirstFrame = performance.now(); });
EM_JS(void, js_show_error, (const char* text), {
    if (window.slapflyShowError) window.slapflyShowError(UTF8ToString(text));
});
// clang-format on

constexpr const char* kSummary = "/tmp/summary.json";

struct Run {
    sf::CommandLine cl;
    std::unique_ptr<sf::WebBackend> backend;
    std::unique_ptr<sf::RunDriver> driver;
    double lastMs = -1;
};
Run* run = nullptr;

std::string readText(const char* path) {
    std::string s;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, f)) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

EM_BOOL frame(double nowMs, void*) {
    // The browser skips frames of a hidden tab; a long gap is one frame, as the clock clamps it anyway.
    const double dt = run->lastMs < 0 ? 1.0 / 60.0 : (nowMs - run->lastMs) / 1000.0;
    run->lastMs = nowMs;
    if (run->driver->step(dt)) {
        if (run->driver->frames() == 1) js_first_frame();
        return EM_TRUE;
    }
    sf::setProbedWorld(nullptr);
    const int code = run->driver->finish();
    js_publish_summary(readText(kSummary).c_str(), code);
    return EM_FALSE;
}

}  // namespace

int main() {
    char* q = js_query_args();
    std::vector<std::string> args;
    for (std::string w, s = q; !s.empty();) {
        size_t nl = s.find('\n');
        args.push_back(s.substr(0, nl));
        s = nl == std::string::npos ? "" : s.substr(nl + 1);
    }
    std::free(q);
    static Run r;
    run = &r;
    std::string err;
    auto cl = sf::parseCommandLine(args, err);
    if (!cl) {
        js_show_error(("bad page address: " + err).c_str());
        return 1;
    }
    r.cl = *cl;
    if (r.cl.autoplay) r.cl.summaryJson = kSummary;
    r.backend = std::make_unique<sf::WebBackend>("#canvas");
    sf::WorldOptions o = sf::RunDriver::options(r.cl, "/");
    // The page's console is the web build's log: every line, and no file.
    o.logToStderr = true;
    o.logFile.clear();
    r.driver = std::make_unique<sf::RunDriver>(r.cl, o, r.backend.get());
    if (!r.driver->ok() || !r.driver->start()) {
        js_show_error(r.backend->why.empty() ? "the game could not start (see the console)"
                                             : r.backend->why.c_str());
        return 1;
    }
    sf::setProbedWorld(&r.driver->world());
    emscripten_request_animation_frame_loop(frame, nullptr);
    return 0;
}
