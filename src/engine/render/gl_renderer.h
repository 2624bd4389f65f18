#pragma once
// The OpenGL drawing of a world: each frame its lists are built without GL (frame_builder.h), then
// submitted by the GL device. Needs a current GL context when created and for every frame; no GL
// types leak out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_lists.h"
#include "gl_device.h"
#include "platform/engine.h"

namespace sf {

class GlRenderer final : public Service {
public:
    explicit GlRenderer(World& w);
    ~GlRenderer() override;

    // Compiles shaders and makes the fixed textures; false with a one-line reason on failure.
    bool init(std::string& error);
    // The drawable size in pixels; the world's screen size follows it.
    void setViewport(int w, int h);
    void render() override;

    // The frame just drawn (before the swap) as a PNG file.
    bool saveScreenshot(const std::string& path, std::string& error);
    // Top-down RGBA rows of the frame just drawn.
    void readPixels(std::vector<uint8_t>& rgba, int& w, int& h);

    // Development overlay text (drawn at the top left when not empty).
    void setOverlay(const char* text);
    using Stats = DrawStats;
    const Stats& stats() const { return stats_; }
    // The lists of the frame just drawn.
    const FrameLists& lists() const { return lists_; }

private:
    World& world_;
    GlDevice device_;
    FrameLists lists_;
    std::string overlay_;
    int width_ = 540, height_ = 960;
    int64_t frames_ = 0;
    Stats stats_;
};

}  // namespace sf
