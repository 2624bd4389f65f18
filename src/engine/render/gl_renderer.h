#pragma once
// The OpenGL 3.3 drawing of a world: scene, effects, world labels, blob shadows, then the UI.
// Needs a current GL context when created and for every frame; no GL types leak out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    struct Stats {
        int drawCalls = 0, triangles = 0;
    };
    const Stats& stats() const { return stats_; }

    struct Impl;

private:
    World& world_;
    std::unique_ptr<Impl> im_;
    Stats stats_;
};

}  // namespace sf
