// The desktop loop: one frame per iteration, phase by phase.
#include "desktop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "autoplay.h"
#include "engine/audio/mixer.h"
#include "engine/input/sdl_input.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_window.h"
#include "platform/engine.h"
#include "trace_flags.h"

namespace sf {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

void togglePause(World& w, float& heldScale) {
    Component* inst = publishedInstance("GameManager");
    const bool paused = w.time().timeScale() == 0;
    if (inst) {
        if (!paused) {
            const FieldValue playing = readField(*inst, "isPlaying");
            if (playing.found && !playing.b) return;  // menus are not paused
        }
        const TypeDesc* gm = inst->type();
        if (const MethodDesc* m = gm->method(paused ? "Resume" : "Pause"))
            w.guarded(inst, paused ? "Resume" : "Pause", [&] { invokeMethod(*m, gm->self(inst), Arg{}); });
        return;
    }
    if (paused) {
        w.time().setTimeScale(heldScale > 0 ? heldScale : 1.0f);
    } else {
        heldScale = w.time().timeScale();
        w.time().setTimeScale(0);
    }
}

namespace {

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
    TraceSession session;  // outlives the world, so its teardown is traced too
    if (!openTraceSession(c, session)) return 1;
    WorldOptions o;
    o.dataDir = dataDir;
    o.seed = c.seed;
    o.screenWidth = c.width;
    o.screenHeight = c.height;
    o.headless = offscreen;
    o.logToStderr = true;
    World world(o);
    session.attach(world);
    AutoplayRun autoplay(c);
    GlRenderer& gl = world.service<GlRenderer>();
    if (!gl.init(why)) {
        noDisplay = true;
        return 1;
    }
    int ww, wh, dw, dh;
    win->drawableSize(dw, dh);
    gl.setViewport(dw, dh);
    try {
        if (!offscreen) world.service<AudioMixer>();  // opens the device now, or logs one line
        if (!c.recordAudio.empty()) world.service<AudioMixer>().startRecording(c.recordAudio);
        world.loadScene(c.scene);
        autoplay.start(world);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    const double target = 1.0 / 60.0;
    const double fixedDt = 1.0 / static_cast<double>(c.fps);
    bool pace = !offscreen && !win->vsyncRequested();  // re-checked once the swap has been timed
    bool overlay = false;
    float heldScale = 1;
    char text[512];
    int64_t frames = 0;
    double workSum = 0, lastWork = 0;
    auto start = Clock::now(), last = start, due = start;
    DesktopEvents ev;
    double simulated = 0;
    for (;;) {
        const auto frameStart = Clock::now();
        const double real = offscreen ? fixedDt : std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;

        win->windowSize(ww, wh);
        win->drawableSize(dw, dh);
        pumpSdlEvents(world.input(), ww, wh, dw, dh, ev);
        if (ev.quit) break;
        if (ev.toggleFullscreen && !offscreen) win->toggleFullscreen();
        if (ev.toggleOverlay) overlay = !overlay;
        win->drawableSize(dw, dh);
        gl.setViewport(dw, dh);
        // A replay puts its recorded input, clock and pause key in place of the live ones.
        float frameReal = static_cast<float>(real);
        bool pause = ev.togglePause;
        autoplay.beforeFrame();
        if (autoplay.done()) break;
        if (!session.beforeFrame(world, frameReal, pause) && c.frames < 0) break;
        if (pause) togglePause(world, heldScale);
        if (overlay) {
            std::snprintf(
                text, sizeof text,
                "frame %.1f ms (work %.1f ms)\nphysics steps %d\nobjects %zu\ndraw calls %d  tris %d",
                real * 1000.0, lastWork * 1000.0, world.time().physicsStepsThisFrame(), world.objectCount(),
                gl.stats().drawCalls, gl.stats().triangles);
            gl.setOverlay(text);
        } else {
            gl.setOverlay(nullptr);
        }

        world.frame(frameReal);
        simulated += frameReal;
        ++frames;
        const bool lastFrame = c.frames >= 0 && frames >= c.frames;
        if (lastFrame && !c.screenshot.empty()) {
            std::string err;
            if (!gl.saveScreenshot(c.screenshot, err)) {
                std::fprintf(stderr, "slapfly: --screenshot: %s\n", err.c_str());
                return 1;
            }
        }
        if (ev.screenshot) {
            std::string err, path = screenshotName(dataDir);
            if (gl.saveScreenshot(path, err))
                world.log().write("screenshot saved to " + path);
            else
                world.log().write("slapfly: screenshot: " + err);
        }
        lastWork = std::chrono::duration<double>(Clock::now() - frameStart).count();
        workSum += lastWork;
        win->swap();
        if (lastFrame) break;

        // Vsync that does not wait (Xvfb, offscreen) shows as frames far shorter than a refresh.
        if (!offscreen && !pace && frames == 30 &&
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
    if (c.frames >= 0) {
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        std::fprintf(stderr,
                     "slapfly: %lld frames in %.2f s (%.1f fps; frame work %.2f ms on average) on %s\n",
                     static_cast<long long>(frames), secs, frames / secs,
                     workSum * 1000.0 / std::max<int64_t>(frames, 1), win->glDescription().c_str());
    }
    return autoplay.finish(frames, simulated);
}

}  // namespace sf
