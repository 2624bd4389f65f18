#pragma once
// Input recordings: every frame's real elapsed time and raw input, written and played back.
//
// Format "slapfly-input" version 1: UTF-8 JSON lines.
//   line 1, the header: {"slapfly-input":1,"scene":"scenes/main.json","seed":1,"width":540,"height":960}
//     ("slapfly-input" is required; scene and seed say what was played, width/height the screen at the start)
//   then one line per frame, or per run of identical frames:
//     "dt"      real elapsed seconds given to the frame (required; finite, >= 0)
//     "n"       the same frame this many times (default 1)
//   state, kept from the line before when absent:
//     "held"    primary touch / left button held;  "p": [x, y] its position (pixels, origin lower left)
//     "keys"    [key, ...] keys held;  "touches": [[id, x, y, phase], ...] (phase 0 began, 1 moved,
//               2 stationary, 3 ended);  "screen": [w, h] the screen the game lays out for
//   events of that frame, none when absent:
//     "down", "up"  presses / releases of the primary touch since the last frame
//     "kd"      [key, ...] keys pressed since the last frame
//     "pause"   true: the desktop's pause key toggled the pause before this frame
// Numbers are written as the shortest text that reads back to the same 32-bit float, so a replay
// gives the game exactly the recorded values. Key codes are sf::key (SDL keycodes).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/out_file.h"
#include "platform/input.h"

namespace sf {

class World;

struct RecordingHeader {
    int version = 1;
    std::string scene;
    uint64_t seed = 0;
    bool hasSeed = false;
    int width = 0, height = 0;  // 0: not given
};

// Writes a recording. Allocates nothing per frame once its buffers have grown to the largest frame.
class InputRecorder {
public:
    // Opens (truncates) `path` and writes the header; throws std::runtime_error naming the file.
    InputRecorder(const std::string& path, const RecordingHeader& header);
    ~InputRecorder();  // writes the last pending line and closes
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Call right before World::frame(real), after the backend wrote this frame's raw input.
    void record(World& w, float real, bool togglePause);
    void flush();
    // Writes the last pending line and closes; the first write error, or "" when all reached the file.
    std::string close();
    int64_t frames() const { return frames_; }

private:
    void writePending();
    std::unique_ptr<OutFile> file_;
    std::string path_, line_, pending_;
    int64_t pendingCount_ = 0;
    float pendingDt_ = 0;
    bool first_ = true;
    bool held_ = false;
    Vec2 pos_;
    std::vector<int32_t> keys_;
    std::vector<Touch> touches_;
    int screenW_ = 0, screenH_ = 0;
    int64_t frames_ = 0;
};

// One frame of a recording as the replay hands it out.
struct RecordedFrame {
    static constexpr int kMaxKeys = 64, kMaxTouches = 16;
    float dt = 0;
    bool held = false;
    Vec2 pos;
    int32_t downs = 0, ups = 0;
    int keyCount = 0, keyDownCount = 0, touchCount = 0;
    int32_t keys[kMaxKeys] = {}, keyDowns[kMaxKeys] = {};
    Touch touches[kMaxTouches];
    int screenW = 0, screenH = 0;  // 0: as the world has it
    bool togglePause = false;
};

// Plays a recording back. The whole file is checked when opened, then read line by line while
// playing, so memory stays small whatever the file's size and a bad file fails before any frame.
class InputReplay {
public:
    // Returns null with `error` set to "FILE:LINE:COLUMN: what is wrong" (or "FILE: why").
    static std::unique_ptr<InputReplay> open(const std::string& path, std::string& error);
    ~InputReplay();
    InputReplay(const InputReplay&) = delete;
    InputReplay& operator=(const InputReplay&) = delete;

    const RecordingHeader& header() const { return header_; }
    int64_t frames() const { return total_; }  // frames in the recording
    int64_t played() const { return played_; }
    bool ended() const { return played_ >= total_; }

    // The next frame, or null at the end. The pointer is valid until the next call.
    const RecordedFrame* next();
    // Writes the next frame into the world's raw input and screen size and returns its elapsed time
    // and pause toggle; false at the end (nothing changed).
    bool apply(World& w, float& real, bool& togglePause);

private:
    InputReplay() = default;
    struct Parser;
    std::FILE* file_ = nullptr;
    std::string path_;
    RecordingHeader header_;
    RecordedFrame frame_;  // state carried from line to line
    int64_t repeat_ = 0;   // frames of the current line still to hand out
    int64_t total_ = 0, played_ = 0, line_ = 0;
    std::vector<char> buf_;
};

}  // namespace sf
