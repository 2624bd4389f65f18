#pragma once
// What a game loop needs for --trace, --record-input and --replay, behind three calls:
//   TraceSession s; if (!s.open(opts, err)) ...;   // before the world exists (it must outlive the world)
//   s.attach(world);                                 // before the scene loads
//   each frame, right before world.frame(real):  if (!s.beforeFrame(world, real, togglePause)) stop
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sf {

class World;
class EventTrace;
class InputRecorder;
class InputReplay;

struct TraceOptions {
    std::string trace, recordInput, replay;  // file paths; empty: off
    std::string scene;                       // what is played, kept in a recording's header
    uint64_t seed = 0;
    int width = 0, height = 0;  // the screen at the start
};

class TraceSession {
public:
    TraceSession();
    ~TraceSession();
    // Opens the files. A bad recording fails here, before any frame: false with `error` naming the
    // file and the line and column of what is wrong. `warning` tells when the recording was made
    // with another scene or seed (the replay still runs).
    bool open(const TraceOptions& o, std::string& error, std::string& warning);
    void attach(World& w);

    // Replaying: puts the recorded frame's input, screen size, elapsed time and pause toggle in
    // place of the live ones; false once the recording is over (nothing is changed then).
    // Recording: stores them as they are. Call with the loop's live values every frame.
    bool beforeFrame(World& w, float& real, bool& togglePause);

    bool replaying() const { return replay_ != nullptr; }
    bool replayEnded() const;
    int64_t replayFrames() const;
    bool active() const { return trace_ || recorder_ || replay_; }
    // Writes what is buffered (exit paths call this; the destructor does too).
    void flush();
    // Closes the trace and the recording (after the world is gone, so its teardown is in the trace);
    // one line per file that did not get every byte.
    std::vector<std::string> close();

private:
    std::unique_ptr<EventTrace> trace_;
    std::unique_ptr<InputRecorder> recorder_;
    std::unique_ptr<InputReplay> replay_;
    TraceOptions opt_;
};

}  // namespace sf
