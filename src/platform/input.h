#pragma once
// Touch / mouse / keyboard input as the game reads it, sampled once per frame.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace sf {

// Key codes match SDL's keycodes so the desktop maps them one to one.
namespace key {
inline constexpr int32_t Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32;
inline constexpr int32_t F1 = 0x4000003A, F2 = F1 + 1, F3 = F1 + 2, F4 = F1 + 3, F5 = F1 + 4, F6 = F1 + 5,
                         F7 = F1 + 6, F8 = F1 + 7, F9 = F1 + 8, F10 = F1 + 9, F11 = F1 + 10, F12 = F1 + 11;
inline constexpr int32_t Right = 0x4000004F, Left = 0x40000050, Down = 0x40000051, Up = 0x40000052;
// Letters are their lower-case ASCII codes: 'a' .. 'z'.
}  // namespace key

struct Touch {
    int32_t id = 0;
    Vec2 position;
    enum class Phase : int32_t { Began, Moved, Stationary, Ended } phase = Phase::Began;
};

// What a backend (SDL, a script, a replay) reports between frames. Positions in pixels, origin lower left.
struct RawInput {
    bool pointerHeld = false;
    Vec2 pointer;
    int32_t pointerDowns = 0;  // presses since the last sample (a tap can start and end between frames)
    int32_t pointerUps = 0;
    std::vector<int32_t> keysHeld;
    std::vector<int32_t> keyDowns;  // presses since the last sample
    std::vector<Touch> touches;
};

class Input {
public:
    // The backend side: write here between frames; the world samples it at the frame's input step.
    RawInput& raw() { return raw_; }
    void sample();

    // Primary touch or left mouse button.
    bool pointerDown() const { return down_; }     // pressed this frame
    bool pointerHeld() const { return held_; }     // held this frame (includes the frame of the press)
    bool pointerUp() const { return up_; }         // released this frame
    Vec2 pointerPosition() const { return pos_; }  // pixels, origin lower left
    // True when this frame's press landed on a UI control; such presses do not reach the game's taps.
    bool pointerOverUI() const { return overUI_; }
    void setPointerOverUI(bool v) { overUI_ = v; }

    bool keyDown(int32_t k) const;                                         // pressed this frame
    bool key(int32_t k) const;                                             // held
    const std::vector<int32_t>& keysPressed() const { return keyDowns_; }  // this frame, in press order
    const std::vector<Touch>& touches() const { return touches_; }

    // "Horizontal" and "Vertical": arrows and WASD. Raw is -1, 0 or 1; smoothed moves toward it at 3 per
    // second.
    float axisRaw(std::string_view name) const;
    float axis(std::string_view name) const;
    void updateAxes(float unscaledDelta);

    // Test and replay helpers: a scripted press at a position, a move, a release, a key tap.
    void press(Vec2 p) {
        raw_.pointer = p;
        raw_.pointerHeld = true;
        ++raw_.pointerDowns;
    }
    void move(Vec2 p) { raw_.pointer = p; }
    void release() {
        raw_.pointerHeld = false;
        ++raw_.pointerUps;
    }
    void tapKey(int32_t k) { raw_.keyDowns.push_back(k); }
    void holdKey(int32_t k, bool held);

private:
    RawInput raw_;
    bool down_ = false, held_ = false, up_ = false, overUI_ = false;
    bool rawHeld_ = false;  // held as the backend last reported it, without the one-frame tap
    Vec2 pos_;
    std::vector<int32_t> keysHeld_, keyDowns_;
    std::vector<Touch> touches_;
    float h_ = 0, v_ = 0;
};

}  // namespace sf
