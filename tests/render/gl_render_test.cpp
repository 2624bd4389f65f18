// The real GL path: the game renders a fixture scene to a PNG, which is read back and checked.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/gl_renderer.h"
#include "engine/render/gl_window.h"
#include "platform/engine.h"
#include "support/alloc_counter.h"

namespace {

namespace fs = std::filesystem;

struct Shot {
    int rc = -1;
    std::string log;
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // RGB
    const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
};

// Runs the game on the fixture with `prefix` (environment, wrapper) and loads its screenshot.
Shot render(const std::string& name, const std::string& prefix, const std::string& extra) {
    Shot s;
    fs::path dir = fs::temp_directory_path() / ("slapfly_render_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path png = dir / (name + ".png"), log = dir / (name + ".log");
    std::string cmd = prefix +
                      " '" SLAPFLY_BINARY "' --content-dir '" SLAPFLY_TEST_DIR
                      "/data' --scene render/fixture.json --frames 3 --data-dir '" +
                      (dir / "data").string() + "' --screenshot '" + png.string() + "' " + extra + " >'" +
                      log.string() + "' 2>&1";
    s.rc = std::system(cmd.c_str());
    std::ifstream f(log);
    std::stringstream ss;
    ss << f.rdbuf();
    s.log = ss.str();
    int n = 0;
    if (unsigned char* d = stbi_load(png.string().c_str(), &s.w, &s.h, &n, 3)) {
        s.px.assign(d, d + static_cast<size_t>(s.w) * s.h * 3);
        stbi_image_free(d);
    }
    fs::remove_all(dir);
    return s;
}

bool noGl(const Shot& s) {
    return s.log.find("needs OpenGL, which is not available") != std::string::npos;
}

void checkFixture(const Shot& s) {
    ASSERT_EQ(s.rc, 0) << s.log;
    ASSERT_EQ(s.w, 540) << s.log;
    ASSERT_EQ(s.h, 960);
    // Not blank: the background, the box and the text all show.
    const uint8_t* mid = s.at(270, 480);
    EXPECT_GT(mid[0], 230);
    EXPECT_LT(mid[1], 30);
    EXPECT_LT(mid[2], 30);
    const uint8_t* corner = s.at(10, 950);
    EXPECT_NEAR(corner[0], 26, 3);
    EXPECT_NEAR(corner[1], 51, 3);
    EXPECT_NEAR(corner[2], 153, 3);
    // The box is a square in the middle: red well inside, background well outside.
    EXPECT_GT(s.at(270, 400)[0], 230);
    EXPECT_LT(s.at(270, 200)[0], 60);
    EXPECT_LT(s.at(60, 480)[0], 60);
    // White text inside the label's rectangle (top centre, 40..160 px from the top), none below it.
    int inLabel = 0, elsewhere = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const uint8_t* p = s.at(x, y);
            if (p[0] > 220 && p[1] > 220 && p[2] > 220) {
                if (y >= 40 && y < 160 && x >= 50 && x < 490)
                    ++inLabel;
                else
                    ++elsewhere;
            }
        }
    EXPECT_GT(inLabel, 3000);
    EXPECT_EQ(elsewhere, 0);
}

TEST(GlRender, FixtureThroughTheOffscreenDriver) {
    Shot s = render("offscreen", "env SDL_VIDEODRIVER=offscreen", "--headless");
    if (noGl(s)) GTEST_SKIP() << "no EGL/OpenGL on this machine: " << s.log;
    checkFixture(s);
}

TEST(GlRender, FixtureInAnXvfbWindow) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    Shot s = render("xvfb", "xvfb-run -a -s '-screen 0 540x960x24'", "--width 540 --height 960");
    if (noGl(s) || s.log.find("no window") != std::string::npos)
        GTEST_SKIP() << "Xvfb gave no GL window: " << s.log;
    checkFixture(s);
}

// The demo scene drawn in-process: after warm-up a frame allocates nothing (draw lists, text, batches).
TEST(GlRender, SteadyFramesDoNotAllocate) {
    std::string why;
    sf::GlWindow::Options o;
    o.offscreen = true;
    auto win = sf::GlWindow::open(o, why);
    if (!win) GTEST_SKIP() << "no offscreen GL: " << why;
    sf::World w;
    auto& gl = w.service<sf::GlRenderer>();
    ASSERT_TRUE(gl.init(why)) << why;
    gl.setViewport(540, 960);
    gl.setOverlay("frame 16.7 ms\nobjects 99");
    w.loadScene("scenes/demo.json");
    for (int i = 0; i < 120; ++i) w.frame(1.0f / 60.0f);
    const long before = sf::test::allocations();
    for (int i = 0; i < 120; ++i) w.frame(1.0f / 60.0f);
    EXPECT_EQ(sf::test::allocations() - before, 0);
    EXPECT_GT(gl.stats().drawCalls, 5);
    EXPECT_LT(gl.stats().drawCalls, 60) << "opaque meshes are batched by material and mesh";
    std::vector<uint8_t> px;
    int pw, ph;
    gl.readPixels(px, pw, ph);
    EXPECT_EQ(pw, 540);
}

}  // namespace
