// The inspector in a real window under Xvfb: SDL events pushed into the queue reach it exactly as a
// designer's mouse would.
#include "../../src/app/inspector/inspector.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/input/sdl_input.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/gl_window.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "support/temp_dir.h"
#include "support/test_content.h"

namespace sf {
namespace {

// The test bodies need a display; without one the program runs itself again under xvfb-run.
bool underXvfb(const char* test, int& rc) {
    if (std::getenv("SLAPFLY_INSPECTOR_CHILD")) return false;
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        rc = -1;
        return true;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    const std::string cmd = std::string(
                                "SLAPFLY_INSPECTOR_CHILD=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 "
                                "540x960x24' '") +
                            self + "' --gtest_filter=" + test + " >/dev/null 2>&1";
    rc = std::system(cmd.c_str());
    return true;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A window, the world drawn into it and the inspector over it: one frame as the desktop runs it. The
// world plays a copy of the tests' content, so saving writes there.
struct Desk {
    test::TempDir dir{"inspector"};
    std::string content = dir / "content";
    std::unique_ptr<GlWindow> win;
    std::unique_ptr<World> w;
    std::unique_ptr<Inspector> insp;
    int touchesSeen = 0;  // presses and touches the game was given
    std::string shot;     // a PNG of the next frame goes here (the docs' picture)

    bool open(std::string& why) {
        GlWindow::Options o;
        win = GlWindow::open(o, why);
        if (!win) return false;
        std::filesystem::copy(test::testContentDir(), content, std::filesystem::copy_options::recursive);
        WorldOptions wo;
        wo.contentDir = content;
        wo.headless = false;
        w = std::make_unique<World>(wo);
        if (!w->service<GlRenderer>().init(why)) return false;
        int dw, dh;
        win->drawableSize(dw, dh);
        w->service<GlRenderer>().setViewport(dw, dh);
        w->loadScene("inspector/ragdoll.json");
        insp = std::make_unique<Inspector>(win->sdlWindow(), win->glContext());
        insp->setVisible(true);
        insp->recordItems(true);
        return true;
    }
    void frame() {
        int ww, wh, dw, dh;
        win->windowSize(ww, wh);
        win->drawableSize(dw, dh);
        DesktopEvents ev;
        EventFilter f{[](void* self, const void* e) {
                          auto* d = static_cast<Desk*>(self);
                          return d->insp->handleEvent(*d->w, e);
                      },
                      this};
        pumpSdlEvents(w->input(), ww, wh, dw, dh, ev, f);
        touchesSeen += w->input().raw().pointerDowns + static_cast<int>(w->input().raw().touches.size());
        w->frame(static_cast<float>(insp->frameTime(*w, 1.0 / 60.0)));
        insp->draw(*w, dw, dh);
        if (!shot.empty()) {
            std::string why;
            EXPECT_TRUE(w->service<GlRenderer>().saveScreenshot(shot, why)) << why;
            shot.clear();
        }
        win->swap();
    }
    void click(float x, float y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<int>(x);
        e.motion.y = static_cast<int>(y);
        SDL_PushEvent(&e);
        frame();
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        SDL_PushEvent(&e);
        frame();
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        frame();
    }
    void push(const SDL_Event& e) {
        SDL_Event c = e;
        SDL_PushEvent(&c);
        frame();
    }
    void button(float x, float y, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(x);
        e.button.y = static_cast<int>(y);
        push(e);
    }
    // Double-clicking a number field turns it into a text box; the keys then type into it.
    void doubleClick(float x, float y) {
        for (int i = 0; i < 2; ++i) {
            button(x, y, true);
            button(x, y, false);
        }
    }
    void type(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        push(e);
    }
    void key(SDL_Scancode sc, SDL_Keycode sym, uint16_t mod = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        push(e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        push(e);
    }
    const Inspector::Item* item(const std::string& path) const {
        for (const auto& i : insp->items())
            if (i.path == path) return &i;
        return nullptr;
    }
};

TEST(Inspector, PicksEditsSavesAndKeepsItsInputFromTheGame) {
    int rc = 0;
    if (underXvfb("Inspector.PicksEditsSavesAndKeepsItsInputFromTheGame", rc)) {
        if (rc == -1) GTEST_SKIP() << "xvfb-run is not installed";
        EXPECT_EQ(rc, 0);
        return;
    }
    Desk d;
    std::string why;
    if (!d.open(why)) GTEST_SKIP() << "no GL window: " << why;
    d.insp->setPaused(true);
    const float scale = d.w->time().timeScale();
    d.frame();
    d.frame();
    EXPECT_EQ(d.w->time().time(), 0.0f) << "paused by the inspector, the game's clock holds";

    // The ragdoll's chest sits in the middle of the view, right of the panels.
    Camera* cam = d.w->mainCamera();
    ASSERT_NE(cam, nullptr);
    GameObject* chest = d.w->find("chest");
    ASSERT_NE(chest, nullptr);
    const Vec3 s = cam->worldToScreenPoint(chest->transform().position());
    ASSERT_GT(s.x, 340.0f) << "the ragdoll must be clear of the panels";
    int ww, wh;
    d.win->windowSize(ww, wh);
    d.click(s.x, static_cast<float>(wh) - s.y);
    ASSERT_EQ(d.insp->selected(), chest);
    EXPECT_EQ(d.touchesSeen, 0) << "a pick is not a tap";

    // A number typed into its Rigidbody's mass shows in the next frame.
    d.frame();
    auto* rb = chest->getComponent<Rigidbody>();
    const Inspector::Item* mass = d.item("Rigidbody/mass");
    ASSERT_NE(mass, nullptr);
    ASSERT_EQ(rb->mass, 17.0f);
    d.doubleClick((mass->x0 + mass->x1) / 2, (mass->y0 + mass->y1) / 2);
    d.type("23.5");
    d.key(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_EQ(rb->mass, 23.5f);
    EXPECT_EQ(d.touchesSeen, 0) << "typing into a field is not the game's";
    EXPECT_EQ(d.insp->pendingEdits(), 1u);

    // Saved, the template the bone came from changes in that line only, and loads back what was shown.
    const std::string tmpl = d.content + "/templates/ragdoll.json", saved = readAll(tmpl);
    const std::string shown = d.w->dump(*chest);
    const Inspector::Item* save = d.item("save");
    ASSERT_NE(save, nullptr);
    d.click((save->x0 + save->x1) / 2, (save->y0 + save->y1) / 2);
    EXPECT_EQ(d.insp->saveMessage(), "saved content/templates/ragdoll.json");
    if (const char* shot = std::getenv("SLAPFLY_INSPECTOR_SHOT")) {
        d.shot = shot;
        d.frame();
    }
    EXPECT_EQ(d.insp->pendingEdits(), 0u);
    const std::string after = readAll(tmpl);
    std::string want = saved;
    const std::string was = "\"mass\": 17.0";
    const size_t at = want.find(was, want.find("\"id\": \"chest\""));
    ASSERT_NE(at, std::string::npos);
    want.replace(at, was.size(), "\"mass\": 23.5");
    EXPECT_EQ(after, want) << "only the typed field changes";
    WorldOptions wo;
    wo.contentDir = d.content;
    World fresh(wo);
    fresh.loadScene("inspector/ragdoll.json");
    EXPECT_EQ(fresh.dump(*fresh.find("chest")), shown);

    // Its Rigidbody's isKinematic box, clicked like any other widget.
    d.frame();
    const Inspector::Item* box = d.item("Rigidbody/isKinematic");
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(rb->isKinematic);
    d.click((box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_EQ(d.insp->selected(), chest) << "a click on a panel picks nothing behind it";
    EXPECT_EQ(d.touchesSeen, 0) << "a click on a panel is not a tap";

    // One physics step, then one frame, then running at half speed; the game's own scale untouched.
    d.insp->stepPhysics();
    d.frame();
    EXPECT_FLOAT_EQ(d.w->time().time(), d.w->time().fixedDeltaTime());
    d.insp->setPaused(false);
    d.insp->setScale(0.5f);
    const float before = d.w->time().time();
    d.frame();
    EXPECT_NEAR(d.w->time().time() - before, 0.5f / 60.0f, 1e-5f);
    EXPECT_EQ(d.w->time().timeScale(), scale);

    // Collider outlines go out as this frame's debug lines, only while asked for.
    auto& lines = d.w->service<DebugLines>();
    d.frame();
    EXPECT_TRUE(lines.lines().empty());
    d.insp->showColliders(true);
    d.insp->frameTime(*d.w, 0);
    EXPECT_GE(lines.lines().size(), 12u * 5) << "every bone of the ragdoll outlined";
    d.frame();
    d.insp->showColliders(false);

    // Closed, it lets the game have the pointer again.
    d.insp->setVisible(false);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 400;
    e.button.y = 400;
    SDL_PushEvent(&e);
    d.frame();
    EXPECT_GT(d.touchesSeen, 0);
}

}  // namespace
}  // namespace sf
