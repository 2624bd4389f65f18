/*
 * Runs event tracing, input recording and replay behind one object, each existing only when its
 * path in the options is not empty. Opening builds the parts, and each frame then passes through
 * the replay and on to the recorder, so both work on the same world, elapsed time and pause flag.
 * The trace is attached to the world once and takes no part in the per-frame step.
 */
#include "engine/trace/trace_session.h"

#include <stdexcept>

#include "engine/trace/event_trace.h"
#include "engine/trace/input_recording.h"
#include "platform/engine.h"

namespace sf {

TraceSession::TraceSession() = default;
TraceSession::~TraceSession() = default;

bool TraceSession::open(const TraceOptions& o, std::string& error, std::string& warning) {
    opt_ = o;
    warning.clear();
    try {
        // The replay is opened first, so a bad recording returns before the trace and recording
        // files are created.
        if (!o.replay.empty()) {
            replay_ = InputReplay::open(o.replay, error);
            if (!replay_) return false;
            const RecordingHeader& h = replay_->header();
            if (!h.scene.empty() && h.scene != o.scene)
                warning =
                    o.replay + ": recorded with --scene " + h.scene + ", replayed with --scene " + o.scene;
            else if (h.hasSeed && h.seed != o.seed)
                warning = o.replay + ": recorded with --seed " + std::to_string(h.seed) +
                          ", replayed with --seed " + std::to_string(o.seed);
        }
        if (!o.trace.empty()) trace_ = std::make_unique<EventTrace>(o.trace);
        if (!o.recordInput.empty()) {
            RecordingHeader h;
            h.scene = o.scene;
            h.seed = o.seed;
            h.hasSeed = true;
            h.width = o.width;
            h.height = o.height;
            recorder_ = std::make_unique<InputRecorder>(o.recordInput, h);
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

void TraceSession::attach(World& w) {
    if (trace_) trace_->attach(w);
}

bool TraceSession::beforeFrame(World& w, float& real, bool& togglePause) {
    bool more = true;
    // Replay comes before recording, so a recorder running alongside stores the replayed values,
    // and nothing is stored once the replay is over.
    if (replay_) more = replay_->apply(w, real, togglePause);
    if (more && recorder_) recorder_->record(w, real, togglePause);
    return more;
}

bool TraceSession::replayEnded() const {
    return replay_ && replay_->ended();
}
int64_t TraceSession::replayFrames() const {
    return replay_ ? replay_->frames() : 0;
}

std::vector<std::string> TraceSession::close() {
    std::vector<std::string> errors;
    // The braced list runs both closes, the trace first, before the loop body starts, so an error
    // from one cannot keep the other from closing.
    for (std::string e :
         {trace_ ? trace_->close() : std::string(), recorder_ ? recorder_->close() : std::string()})
        if (!e.empty()) errors.push_back(std::move(e));
    return errors;
}

void TraceSession::flush() {
    if (trace_) trace_->flush();
    if (recorder_) recorder_->flush();
}

}  // namespace sf
