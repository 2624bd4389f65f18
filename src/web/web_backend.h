#pragma once
// The browser's side of a run: a WebGL2 canvas, touch / mouse / key events, Web Audio, the page's
// visibility (a hidden tab pauses the game).
#include <string>
#include <vector>

#include "platform/math.h"
#include "run_driver.h"

namespace sf {

class GlRenderer;

class WebBackend final : public RunBackend {
public:
    // `canvas`: the CSS selector of the page's canvas.
    explicit WebBackend(std::string canvas) : canvas_(std::move(canvas)) { events_.reserve(256); }
    ~WebBackend() override;

    std::string why;  // when open() fails

    bool open(World& w) override;
    bool input(World& w, bool& pauseKey) override;

    // What the page's callbacks queue between frames, applied in order at the frame's input step.
    struct Event {
        enum class Kind { Press, Move, Release, KeyDown, KeyUp, Hidden } kind;
        Vec2 at;  // CSS pixels from the canvas's top left
        int32_t key = 0;
    };
    void queue(const Event& e) { events_.push_back(e); }
    // The finger that drives the pointer (-1 when none is down).
    int32_t finger = -1;

private:
    void fit(World& w);
    void listen(bool on);

    std::string canvas_;
    std::vector<Event> events_;
    World* world_ = nullptr;
    int pixelW_ = 0, pixelH_ = 0;
    double cssW_ = 1, cssH_ = 1;
    int context_ = 0;
    GlRenderer* gl_ = nullptr;
};

}  // namespace sf
