#include "run_driver.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "trace_flags.h"

namespace sf {

void togglePause(World& w, float& heldScale) {
    Component* inst = publishedInstance("GameManager");
    const bool paused = w.time().timeScale() == 0;
    if (inst) {
        if (!paused) {
            const FieldValue playing = readField(*inst, "isPlaying");
            if (playing.found && !playing.b) return;  // menus are not paused
        }
        const TypeDesc* gm = inst->type();
        if (const MethodDesc* m = gm->method(paused ? "Resume" : "Pause"))
            w.guarded(inst, paused ? "Resume" : "Pause", [&] { invokeMethod(*m, gm->self(inst), Arg{}); });
        return;
    }
    if (paused) {
        w.time().setTimeScale(heldScale > 0 ? heldScale : 1.0f);
    } else {
        heldScale = w.time().timeScale();
        w.time().setTimeScale(0);
    }
}

WorldOptions RunDriver::options(const CommandLine& c, const std::string& dataDir) {
    WorldOptions o;
    o.dataDir = dataDir;
    o.contentDir = c.contentDir;
    o.seed = c.seed;
    o.screenWidth = c.width;
    o.screenHeight = c.height;
    o.logToStderr = c.verbose;
    o.alertsToStderr = true;
    o.logFile = (std::filesystem::path(dataDir) / "slapfly.log").string();
    return o;
}

RunDriver::RunDriver(const CommandLine& c, const WorldOptions& o, RunBackend* backend)
    : autoplay_(c),
      backend_(backend ? *backend : none_),
      recordAudio_(c.recordAudio),
      scene_(c.scene),
      limit_(c.frames),
      watch_(c.watch) {
    if (!openTraceSession(c, session_)) return;
    world_ = std::make_unique<World>(o);
    session_.attach(*world_);
}

RunDriver::~RunDriver() = default;

bool RunDriver::start() {
    try {
        if (!backend_.open(*world_)) return false;
        if (!recordAudio_.empty()) world_->service<AudioMixer>().startRecording(recordAudio_);
        world_->loadScene(scene_);
        autoplay_.start(*world_);
        if (watch_) reload_ = std::make_unique<ContentReload>(*world_, scene_);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "slapfly: out of memory while loading %s\n",
                     world_->contentPath(scene_).c_str());
        return false;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    return true;
}

bool RunDriver::step(double realSeconds) {
    if (over_ || limitReached()) return false;
    // Templates the first frame did not need are checked one per frame from the second on.
    if (frames_ > 0) world_->checkNextTemplate();
    bool pause = false;
    if (!backend_.input(*world_, pause)) return end();
    // Anything that scripts this frame's input (the player) goes before the session, so a recording
    // holds it; a replay puts its recorded input, clock and pause key in place of the live ones.
    if (closing_) return end();
    if (!held_) autoplay_.beforeFrame();
    // A backend that keeps the last frame (a screenshot) gets one more, marked last, when the player
    // ends the run, since the frame before did not know it was the last.
    if (autoplay_.done()) {
        if (!backend_.wantsLastFrame()) return end();
        closing_ = true;
    }
    float real = static_cast<float>(realSeconds);
    if (!session_.beforeFrame(*world_, real, pause) && limit_ < 0) return end();
    if (pause) togglePause(*world_, heldScale_);
    if (reload_) reload_->poll(*world_, real);
    backend_.beforeFrame(*world_);
    world_->frame(real);
    simulated_ += real;
    ++frames_;
    if (!backend_.afterFrame(*world_, limitReached() || closing_)) {
        failed_ = true;
        return end();
    }
    return true;
}

int RunDriver::finish() {
    int rc = failed_ ? 1 : autoplay_.finish(frames_, simulated_);
    // Every file asked for is closed here, so a write that failed (a full disk) fails the run.
    std::vector<std::string> errors;
    if (world_ && !recordAudio_.empty()) errors.push_back(world_->service<AudioMixer>().stopRecording());
    reload_.reset();
    world_.reset();  // its teardown still goes into the trace
    for (std::string& e : session_.close()) errors.push_back(std::move(e));
    for (const std::string& e : errors) {
        if (e.empty()) continue;
        std::fprintf(stderr, "slapfly: %s\n", e.c_str());
        if (rc == 0) rc = 1;
    }
    return rc;
}

}  // namespace sf
