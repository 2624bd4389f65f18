// A world's drawing service: builds the frame's lists, then hands them to the GL device.
#include "render/gl_renderer.h"

#include <stb_image_write.h>

#include <algorithm>

#include "render/frame_builder.h"

namespace sf {

// Drives a frame from world to screen: the lists are rebuilt from the world, then submitted to the
// device, which must have been initialised first. Viewport and overlay are kept between frames and
// read by the next render. Reading pixels or saving a screenshot takes the frame last drawn.
GlRenderer::GlRenderer(World& w) : world_(w) {
    order = 100;  // after every other drawing-phase service
    overlay_.reserve(512);
}

GlRenderer::~GlRenderer() = default;

bool GlRenderer::init(std::string& error) {
    std::string warning;
    const bool ok = device_.init(error, warning);
    if (!warning.empty()) world_.log().alert("slapfly: " + warning);
    return ok;
}

void GlRenderer::setViewport(int w, int h) {
    // At least 1, because building the view divides by both sides.
    width_ = std::max(1, w);
    height_ = std::max(1, h);
    world_.setScreenSize(width_, height_);
}

void GlRenderer::setOverlay(const char* text) {
    overlay_.assign(text ? text : "");
}

void GlRenderer::render() {
    // One frame in 600 pays for walking the GPU caches.
    if (++frames_ % 600 == 0) device_.sweep();
    buildFrame(world_, width_, height_, overlay_, lists_);
    device_.submit(lists_, stats_);
    // Asked after submit, since drawing can be what first builds a shader variant.
    if (const std::string w = device_.takeWarning(); !w.empty()) world_.log().write("slapfly: " + w);
}

void GlRenderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    w = width_;
    h = height_;
    device_.readPixels(w, h, rgba);
}

bool GlRenderer::saveScreenshot(const std::string& path, std::string& error) {
    std::vector<uint8_t> px;
    int w, h;
    readPixels(px, w, h);
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace sf
