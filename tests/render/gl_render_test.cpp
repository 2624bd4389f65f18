// The real GL path: the game renders a fixture scene to a PNG, which is read back and checked.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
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
#include "support/test_content.h"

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

// Each material is drawn with the program variant it needs: unlit colours stay exact with fog on, a
// texture shows, a lit face follows the light (a non-uniform scale keeps its normal) and fades into fog.
TEST(GlRender, MaterialsShadeAsTheySay) {
    std::string why;
    sf::GlWindow::Options o;
    o.offscreen = true;
    auto win = sf::GlWindow::open(o, why);
    if (!win) GTEST_SKIP() << "no offscreen GL: " << why;
    sf::World w{sf::test::testContent()};
    auto& gl = w.service<sf::GlRenderer>();
    ASSERT_TRUE(gl.init(why)) << why;
    gl.setViewport(540, 960);
    w.loadScene("render/shading.json");
    auto sp = std::make_shared<sf::Sprite>();
    sp->width = 4;
    sp->height = 1;
    sp->pixels = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    w.find("Textured")->getComponent<sf::MeshRenderer>()->material().mainTexture = sf::Asset<sf::Sprite>(sp);
    auto* settings = w.find("Settings")->getComponent<sf::RenderSettings>();
    const sf::Camera& cam = *w.mainCamera();
    struct Px {
        int r, g, b;
    };
    auto pixel = [&](sf::Vec3 world) {
        std::vector<uint8_t> px;
        int pw, ph;
        gl.readPixels(px, pw, ph);
        const sf::Vec3 s = cam.worldToScreenPoint(world);
        const uint8_t* p =
            &px[(static_cast<size_t>(ph - 1 - static_cast<int>(s.y)) * pw + static_cast<int>(s.x)) * 4];
        return Px{p[0], p[1], p[2]};
    };
    // The default light: direction (0.35, -0.8, 0.5) normalized, colour (1, 0.97, 0.92); a face towards
    // the camera gets 0.85 of the ambient plus 0.497 of the light.
    const float d = 0.5f / std::sqrt(0.35f * 0.35f + 0.8f * 0.8f + 0.5f * 0.5f);
    const Px lit{int(std::lround((0.17f + d) * 255)), int(std::lround((0.17f + 0.97f * d) * 255)),
                 int(std::lround((0.17f + 0.92f * d) * 255))};
    struct Case {
        const char* what;
        bool fog;
        sf::Vec3 at;
        Px want;
    } cases[] = {
        {"lit", false, {0, 1.5f, -1.25f}, lit},
        {"lit in fog", true, {0, 1.5f, -1.25f}, {0, 255, 255}},
        {"unlit", false, {0, 0, -0.5f}, {255, 0, 0}},
        {"unlit in fog", true, {0, 0, -0.5f}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        settings->fog = c.fog;
        w.frame(1.0f / 60.0f);
        const Px got = pixel(c.at);
        EXPECT_NEAR(got.r, c.want.r, 2) << c.what;
        EXPECT_NEAR(got.g, c.want.g, 2) << c.what;
        EXPECT_NEAR(got.b, c.want.b, 2) << c.what;
    }
    // The texture's red half and green half both show on the face, with fog on or off.
    for (bool fog : {false, true}) {
        settings->fog = fog;
        w.frame(1.0f / 60.0f);
        const Px a = pixel({0, -1.85f, -0.5f}), b = pixel({0, -1.15f, -0.5f});  // the front face's u is up
        EXPECT_TRUE((a.r > 240 && a.g < 15 && b.g > 240 && b.r < 15) ||
                    (b.r > 240 && b.g < 15 && a.g > 240 && a.r < 15))
            << "low " << a.r << "," << a.g << "," << a.b << " high " << b.r << "," << b.g << "," << b.b;
    }
}

}  // namespace
