#pragma once
// An SDL window with an OpenGL 3.3 core context; SDL stays behind this header.
#include <memory>
#include <string>

namespace sf {

class GlWindow {
public:
    struct Options {
        int width = 540, height = 960;
        bool fullscreen = false;
        bool offscreen = false;  // SDL's offscreen driver (EGL), no display needed
        std::string title = "slapfly";
    };
    // Null with a one-line reason when there is no display or no usable GL.
    static std::unique_ptr<GlWindow> open(const Options& o, std::string& error);
    ~GlWindow();

    void drawableSize(int& w, int& h) const;
    void windowSize(int& w, int& h) const;
    void swap();
    void toggleFullscreen();
    // The driver accepted a swap interval of 1 (it may still not wait: measure before trusting it).
    bool vsyncRequested() const { return vsync_; }
    const std::string& glDescription() const { return gl_; }
    // The SDL_Window* and SDL_GLContext, for tools drawing into the same window.
    void* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }

private:
    GlWindow() = default;
    void* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false, fullscreen_ = false;
    std::string gl_;
};

}  // namespace sf
