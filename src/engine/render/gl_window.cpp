// SDL window and GL context.
#include "render/gl_window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#if defined(__SANITIZE_ADDRESS__)
#define SF_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in its own nested #if because a compiler without __has_feature could not
// parse it in a shared condition.
#define SF_LEAK_CHECKED 1
#endif
#endif
#ifdef SF_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>
#endif

namespace sf {

namespace {
#ifdef SF_LEAK_CHECKED
// The leak check runs at exit. A GL driver unloaded before then takes its globals with it, and all it
// still holds shows up as leaked from an unknown module; sanitized builds keep every library mapped.
void keepLibrariesLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name and is skipped. RTLD_NOLOAD touches
            // only what is already mapped, and RTLD_NODELETE makes a later unload leave it mapped.
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            // A non-zero result would end the walk at this library.
            return 0;
        },
        nullptr);
}
#else
void keepLibrariesLoaded() {}
#endif
}  // namespace

// Sets up video, window and context in that order; a failing step undoes the earlier ones before
// returning null, so the video subsystem is not left initialised.
std::unique_ptr<GlWindow> GlWindow::open(const Options& o, std::string& error) {
    if (o.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    // SDL falls back to its invisible driver when there is no display; a window nobody sees is no window.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // Offscreen is accepted only when asked for, through the options or the SDL_VIDEODRIVER
    // variable. The null test on asked must come first, as the variable may be unset.
    if (!o.offscreen && SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0 &&
        !(asked && SDL_strcmp(asked, "offscreen") == 0)) {
        error = "SDL found no window system to show it on";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (o.offscreen) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                     o.height, flags);
    if (!w) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. From here the destructor owns
    // the cleanup.
    std::unique_ptr<GlWindow> g(new GlWindow);
    g->window_ = w;
    g->context_ = c;
    g->fullscreen_ = o.fullscreen;
    // Acts on the current context, which SDL_GL_CreateContext has just made this one; 0 means the
    // interval was accepted.
    g->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    const char* ver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* ren = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, and a std::string must not be built from that, hence the
    // question marks.
    g->gl_ =
        std::string(ver ? ver : "?") + " on " + (ren ? ren : "?") + " (" + SDL_GetCurrentVideoDriver() + ")";
    return g;
}

// Libraries are pinned first, since the teardown below may unload the driver. The context goes
// before its window, and the last call balances the SDL_InitSubSystem in open.
GlWindow::~GlWindow() {
    keepLibrariesLoaded();
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Size in pixels, the unit glViewport takes; on a high-DPI display it can be larger than
// windowSize, which is in screen coordinates.
void GlWindow::drawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
}
void GlWindow::windowSize(int& w, int& h) const {
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &w, &h);
}
void GlWindow::swap() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

// The flag is flipped first and then picks the mode: desktop fullscreen, or 0 for an ordinary
// window.
void GlWindow::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_),
                            fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

}  // namespace sf
