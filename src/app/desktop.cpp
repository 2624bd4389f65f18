// The desktop loop: one frame per iteration, phase by phase.
#include "desktop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/audio/mixer.h"
#include "engine/input/sdl_input.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_window.h"
#include "inspector/inspector.h"
#include "platform/engine.h"
#include "run_driver.h"

namespace sf {

namespace {

using Clock = std::chrono::steady_clock;

std::string screenshotName(const std::string& dataDir) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::filesystem::path dir = std::filesystem::path(dataDir) / "screenshots";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::filesystem::path p = dir / (std::string("slapfly-") + stamp + ".png");
    for (int i = 2; std::filesystem::exists(p); ++i)
        p = dir / (std::string("slapfly-") + stamp + "-" + std::to_string(i) + ".png");
    return p.string();
}

// Long loader messages broken at spaces so they fit a phone-sized window's overlay.
std::string wrapped(const std::string& s, size_t width) {
    std::string out;
    size_t col = 0;
    for (char ch : s) {
        out += ch;
        ++col;
        if (ch == '\n') col = 0;
        if (col >= width && ch == ' ') {
            out.back() = '\n';
            col = 0;
        }
    }
    return out;
}

// The window's side of a run: SDL events, the GL viewport and overlay, screenshots, the swap.
class DesktopBackend : public RunBackend {
public:
    DesktopBackend(const CommandLine& c, const std::string& dataDir, bool offscreen, GlWindow& win)
        : c_(c), dataDir_(dataDir), offscreen_(offscreen), win_(win) {}

    std::string why;  // when open() fails: no usable GL
    double real = 0;  // this frame's live seconds, for the overlay
    double lastWork = 0, workSum = 0;
    Clock::time_point frameStart;

    bool open(World& w) override {
        gl_ = &w.service<GlRenderer>();
        if (!gl_->init(why)) return false;
        opened_ = true;
        int dw, dh;
        win_.drawableSize(dw, dh);
        gl_->setViewport(dw, dh);
        if (!offscreen_) w.service<AudioMixer>();  // opens the device now, or logs one line
        return true;
    }
    bool opened() const { return opened_; }
    bool wantsLastFrame() const override { return !c_.screenshot.empty(); }

    bool input(World& w, bool& pauseKey) override {
        int ww, wh, dw, dh;
        win_.windowSize(ww, wh);
        win_.drawableSize(dw, dh);
        EventFilter filter;
        if (inspector_) {
            filter.ctx = this;
            filter.take = [](void* self, const void* e) {
                auto* b = static_cast<DesktopBackend*>(self);
                return b->inspector_->handleEvent(*b->world_, e);
            };
        }
        world_ = &w;
        pumpSdlEvents(w.input(), ww, wh, dw, dh, ev_, filter);
        if (ev_.quit) return false;
        if (ev_.toggleInspector) {
            openInspector();
            inspector_->setVisible(!inspector_->visible());
        }
        if (ev_.toggleFullscreen && !offscreen_) win_.toggleFullscreen();
        if (ev_.toggleOverlay) overlay_ = !overlay_;
        win_.drawableSize(dw, dh);
        gl_->setViewport(dw, dh);
        pauseKey = ev_.togglePause;
        return true;
    }

    // Made on first use: a run that never opens it pays nothing.
    void openInspector() {
        if (!inspector_) inspector_ = std::make_unique<Inspector>(win_.sdlWindow(), win_.glContext());
    }
    // The inspector's pause, steps and speed apply to the frame time the game is given.
    double frameTime(World& w, double real) { return inspector_ ? inspector_->frameTime(w, real) : real; }
    void startInspecting(World& w, const std::string& name) {
        openInspector();
        inspector_->setVisible(true);
        (void)w;
        if (!name.empty()) inspector_->selectWhenFound(name);
    }

    const RunDriver* run = nullptr;

    void beforeFrame(World& w) override {
        // A content file that did not load stays on screen until it is saved again without the error.
        const ContentReload* reload = run ? run->reload() : nullptr;
        if (reload && !reload->message().empty()) {
            if (reload->message() != shown_) {
                shown_ = reload->message();
                shownText_ = "hot reload failed, level kept:\n" + wrapped(shown_, 46);
            }
            return gl_->setOverlay(shownText_.c_str());
        }
        const bool overlay = overlay_ || (inspector_ && inspector_->visible() && inspector_->wantsOverlay());
        if (!overlay) return gl_->setOverlay(nullptr);
        std::snprintf(text_, sizeof text_,
                      "frame %.1f ms (work %.1f ms)\nphysics steps %d\nobjects %zu\ndraw calls %d  tris %d",
                      real * 1000.0, lastWork * 1000.0, w.time().physicsStepsThisFrame(), w.objectCount(),
                      gl_->stats().drawCalls, gl_->stats().triangles);
        gl_->setOverlay(text_);
    }

    bool afterFrame(World& w, bool last) override {
        if (inspector_) {
            int dw, dh;
            win_.drawableSize(dw, dh);
            inspector_->draw(w, dw, dh);
        }
        if (last && !c_.screenshot.empty()) {
            std::string err;
            if (!gl_->saveScreenshot(c_.screenshot, err)) {
                std::fprintf(stderr, "slapfly: --screenshot: %s\n", err.c_str());
                return false;
            }
        }
        if (ev_.screenshot) {
            std::string err, path = screenshotName(dataDir_);
            if (gl_->saveScreenshot(path, err))
                w.log().alert("screenshot saved to " + path);
            else
                w.log().alert("slapfly: screenshot: " + err);
        }
        lastWork = std::chrono::duration<double>(Clock::now() - frameStart).count();
        workSum += lastWork;
        win_.swap();
        if (!presented_) {
            presented_ = true;
            noteFirstPicture();
        }
        return true;
    }

private:
    const CommandLine& c_;
    const std::string& dataDir_;
    bool offscreen_;
    GlWindow& win_;
    GlRenderer* gl_ = nullptr;
    bool opened_ = false, overlay_ = false, presented_ = false;

    // The process bench times start to the first picture on the clock it started the run with.
    static void noteFirstPicture() {
        const char* file = std::getenv("SLAPFLY_FIRST_PICTURE");
        if (!file || !*file) return;
        if (std::FILE* f = std::fopen(file, "w")) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            std::fprintf(f, "%lld\n", static_cast<long long>(ns.count()));
            std::fclose(f);
        }
    }
    DesktopEvents ev_;
    std::unique_ptr<Inspector> inspector_;
    World* world_ = nullptr;
    char text_[512];
    std::string shown_, shownText_;  // the reload message on screen, and its wrapped text
};

}  // namespace

int runDesktop(const CommandLine& c, const std::string& dataDir, bool offscreen, bool& noDisplay,
               std::string& why) {
    noDisplay = false;
    // Headless runs never reach a sound device.
    if (offscreen) setenv("SDL_AUDIODRIVER", "dummy", 0);
    GlWindow::Options wo;
    wo.width = c.width;
    wo.height = c.height;
    wo.fullscreen = c.fullscreen && !offscreen;
    wo.offscreen = offscreen;
    auto win = GlWindow::open(wo, why);
    if (!win) {
        noDisplay = true;
        return 1;
    }
    DesktopBackend backend(c, dataDir, offscreen, *win);
    WorldOptions o = RunDriver::options(c, dataDir);
    o.headless = offscreen;
    RunDriver run(c, o, &backend);
    if (!run.ok()) return 1;
    backend.run = &run;
    if (!offscreen) run.watchContent();
    if (!run.start()) {
        if (!backend.opened()) {
            noDisplay = true;
            why = backend.why;
        }
        return 1;
    }
    // A window shows at least one frame, even for --frames 0.
    if (c.frames >= 0) run.limitFrames(std::max<int64_t>(c.frames, 1));
    if (c.inspect) backend.startInspecting(run.world(), *c.inspect);

    const double target = 1.0 / 60.0;
    const double fixedDt = 1.0 / static_cast<double>(c.fps);
    bool pace = !offscreen && !win->vsyncRequested();  // re-checked once the swap has been timed
    auto start = Clock::now(), last = start, due = start;
    for (;;) {
        backend.frameStart = Clock::now();
        backend.real = offscreen ? fixedDt : std::chrono::duration<double>(backend.frameStart - last).count();
        last = backend.frameStart;
        if (!run.step(backend.frameTime(run.world(), backend.real)) || run.limitReached()) break;

        // Vsync that does not wait (Xvfb, offscreen) shows as frames far shorter than a refresh.
        if (!offscreen && !pace && run.frames() == 30 &&
            std::chrono::duration<double>(Clock::now() - start).count() / 30.0 < target * 0.6)
            pace = true;
        if (pace) {
            // A steady deadline, so oversleeping one frame is made up by the next.
            const auto now = Clock::now();
            due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(target));
            if (due < now - std::chrono::milliseconds(50)) due = now;
            if (due > now) std::this_thread::sleep_until(due);
        }
    }
    if (run.failed()) return 1;
    const int64_t frames = run.frames();
    if (c.frames >= 0) {
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        std::fprintf(stderr,
                     "slapfly: %lld frames in %.2f s (%.1f fps; frame work %.2f ms on average) on %s\n",
                     static_cast<long long>(frames), secs, frames / secs,
                     backend.workSum * 1000.0 / std::max<int64_t>(frames, 1), win->glDescription().c_str());
    }
    return run.finish();
}

}  // namespace sf
