#pragma once
// One run of the game, whatever shows it: the world, --trace / --record-input / --replay, the built-in
// player, and the order of one frame. A loop (headless, the desktop window, a browser's animation
// callback, a test, a benchmark) calls step() with the real seconds since the last frame; a backend
// supplies the platform's devices, input and presentation.
#include <cstdint>
#include <memory>
#include <string>

#include "autoplay.h"
#include "command_line.h"
#include "content_reload.h"
#include "engine/trace/trace_session.h"
#include "platform/engine.h"

namespace sf {

// What a platform adds to a run. Every hook has a do-nothing default, which is the headless game.
class RunBackend {
public:
    virtual ~RunBackend() = default;
    // Once, after the world is made and before the scene loads: drawing, sound device. False: the run
    // cannot go on (the backend keeps its reason); may throw like a scene load.
    virtual bool open(World&) { return true; }
    // First in every frame: the platform's events into w.input(). Sets `pauseKey` when the player asked
    // to pause or resume. False: the player quit (no frame runs).
    virtual bool input(World&, bool& pauseKey) {
        (void)pauseKey;
        return true;
    }
    // Right before World::frame, once input, replay and pause are settled.
    virtual void beforeFrame(World&) {}
    // Right after World::frame; `last` when the frame limit has been reached. False: the run failed
    // (the backend printed why) and stops with exit code 1.
    virtual bool afterFrame(World&, bool last) {
        (void)last;
        return true;
    }
    // True when the last frame matters (a screenshot of it): a run the player ends gets one more frame.
    virtual bool wantsLastFrame() const { return false; }
};

// Esc: the game's own Pause / Resume when a game flow controller is published, else the clock.
void togglePause(World& w, float& heldScale);

class RunDriver {
public:
    // Opens the trace files named on the command line and makes the world. A file that cannot be used
    // prints one line and leaves ok() false.
    RunDriver(const CommandLine& c, const WorldOptions& o, RunBackend* backend = nullptr);
    // The world the command line asks for, its store in `dataDir`.
    static WorldOptions options(const CommandLine& c, const std::string& dataDir);
    ~RunDriver();
    bool ok() const { return world_ != nullptr; }

    // The backend's devices, --record-audio, the scene, the player. Prints the reason and returns
    // false when the run cannot start.
    bool start();
    // Frames after which the run is over; -1 for no limit (then a replay or the player ends it).
    void limitFrames(int64_t n) { limit_ = n; }
    // One frame, in this order: the platform's input, the player, the replay or recording, the pause
    // key, the frame. False when the run is over; the frame that says so has not run.
    bool step(double realSeconds);
    // Writes the player's summary, ends the world and closes every file asked for; the exit code of
    // the run (1 when a file could not be written). world() is gone afterwards.
    int finish();

    // Picks up content files written while the game runs (from start(); --watch asks for it too).
    void watchContent() { watch_ = true; }
    // Null unless the content is watched.
    const ContentReload* reload() const { return reload_.get(); }

    World& world() { return *world_; }
    bool replaying() const { return session_.replaying(); }
    bool autoplaying() const { return autoplay_.active(); }
    Autoplay* player() { return autoplay_.player(); }
    // While held the player does not look or tap (a benchmark leaving a level alone at rest).
    void holdPlayer(bool held) { held_ = held; }
    bool limitReached() const { return limit_ >= 0 && frames_ >= limit_; }
    int64_t frames() const { return frames_; }
    double simulatedSeconds() const { return simulated_; }
    bool failed() const { return failed_; }

private:
    bool end() {
        over_ = true;
        return false;
    }

    TraceSession session_;  // declared before the world: outlives it, so its teardown is traced too
    std::unique_ptr<World> world_;
    AutoplayRun autoplay_;
    std::unique_ptr<ContentReload> reload_;
    RunBackend none_;
    RunBackend& backend_;
    std::string recordAudio_, scene_;
    int64_t limit_ = -1, frames_ = 0;
    double simulated_ = 0;
    float heldScale_ = 1;
    bool watch_ = false, held_ = false, over_ = false, failed_ = false, closing_ = false;
};

}  // namespace sf
