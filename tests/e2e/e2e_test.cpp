// The whole game: autoplay runs of the program over a saved store, screenshots of its phases, and the
// level loop (wins, a loss, a pause) played in-process by tapping the controls on screen.
#include <functional>
#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "e2e_fixture.h"
#include "encounter/LevelScript.h"
#include "flow/GameManager.h"
#include "platform/render.h"
#include "platform/settings.h"

namespace sfe {
namespace {

using nlohmann::json;
using namespace sf;

json summaryOf(const TempDir& d) {
    return json::parse(slurp(d / "summary.json"));
}

// Checks the purse bookkeeping of one autoplay run: each entry's purse is the one before, plus its
// payout and bonus, minus what was bought before the level was finished.
void expectPurseAddsUp(const json& s) {
    int purse = s["start_purse"];
    size_t bought = 0;
    const json& buys = s["purchases"];
    for (size_t i = 0; i < s["levels"].size(); ++i) {
        const json& l = s["levels"][i];
        while (bought < buys.size() && buys[bought]["after_levels"].get<size_t>() <= i)
            purse -= buys[bought++]["price"].get<int>();
        purse += l["payout"].get<int>() + l["bonus"].get<int>() + l["gift"].get<int>();
        EXPECT_EQ(l["purse"].get<int>(), purse) << "level entry " << i;
    }
}

struct Stored {
    int money, level, slap, earning;
    float best;
};

Stored readStore(const TempDir& d) {
    WorldOptions o;
    o.dataDir = d.path.string();
    World w(o);
    Settings& s = w.settings();
    return {s.getInt("Money"), s.getInt("Level"), s.getInt("Slap"), s.getInt("Earning"), s.getFloat("bestS")};
}

TEST(Autoplay, FiveLevelsFromAnEmptyStoreThenASecondRunCarriesOn) {
    TempDir data, scratch;
    const std::string common = "--headless --autoplay --data-dir '" + data.path.string() +
                               "' --summary-json '" + (data / "summary.json") + "'";
    RunResult r = runGame(common + " --levels 5", scratch);
    ASSERT_EQ(r.code, 0) << r.err;
    json s = summaryOf(data);
    ASSERT_EQ(s["levels"].size(), 5u);
    int bestDistance = 0;
    for (size_t i = 0; i < 5; ++i) {
        const json& l = s["levels"][i];
        EXPECT_EQ(l["index"].get<int>(), static_cast<int>(i));
        EXPECT_GT(l["distance"].get<int>(), 0) << "level " << i;
        EXPECT_GT(l["payout"].get<int>(), 0) << "level " << i;
        bestDistance = std::max(bestDistance, l["distance"].get<int>());
    }
    // Each level's figures: clocks that nest, a share, and a best that follows the distances.
    int best = 0;
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const json& l = s["levels"][i];
        const double level = l["level_seconds"], prompt = l["prompt_seconds"], flight = l["flight_seconds"];
        EXPECT_GT(prompt, 0);
        EXPECT_GT(flight, 0.3);
        EXPECT_GT(level, prompt + flight);
        EXPECT_LT(level, 120);
        const double view = l["flight_in_view"];
        EXPECT_GT(view, 0);
        EXPECT_LE(view, 1);
        for (const char* share : {"label_in_view", "label_overlap", "comment_overlap", "horizon_in_view"}) {
            EXPECT_GE(l[share].get<double>(), 0) << share;
            EXPECT_LE(l[share].get<double>(), 1) << share;
        }
        EXPECT_GT(l["height_mean"].get<double>(), 0);
        EXPECT_GT(l["label_px_min"].get<double>(), 0);
        EXPECT_GE(l["label_px_max"].get<double>(), l["label_px_min"].get<double>());
        // The first levels' flights stop short of 100 m.
        EXPECT_TRUE(l["height_at_100m"].is_null()) << l["height_at_100m"];
        EXPECT_GE(l["trampoline_hits"].get<int>(), 0);
        const int d = l["distance"];
        EXPECT_EQ(l["new_best"].get<bool>(), d > best) << d << " after a best of " << best;
        best = std::max(best, d);
    }
    EXPECT_EQ(s["start_purse"].get<int>(), 0);
    EXPECT_FALSE(s["purchases"].empty()) << "five levels earn at least the first upgrade";
    expectPurseAddsUp(s);
    EXPECT_GT(s["frames"].get<int>(), 0);
    EXPECT_GT(s["simulated_seconds"].get<double>(), 0);
    // One line per finished level on stdout.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;

    // The store holds what the summary says.
    const json& last = s["levels"][4];
    Stored st = readStore(data);
    EXPECT_EQ(st.money, last["purse"].get<int>());
    EXPECT_EQ(st.level, 5);
    EXPECT_EQ(st.slap, last["upgrades"]["Slap"].get<int>());
    EXPECT_EQ(st.earning, last["upgrades"]["Earning"].get<int>());
    EXPECT_FLOAT_EQ(st.best, static_cast<float>(bestDistance));

    // A second run on the same folder starts where the first one stopped.
    r = runGame(common + " --levels 2", scratch);
    ASSERT_EQ(r.code, 0) << r.err;
    json s2 = summaryOf(data);
    ASSERT_EQ(s2["levels"].size(), 2u);
    EXPECT_EQ(s2["start_purse"].get<int>(), last["purse"].get<int>());
    EXPECT_EQ(s2["levels"][0]["index"].get<int>(), 5);
    EXPECT_GE(s2["levels"][0]["upgrades"]["Slap"].get<int>(), last["upgrades"]["Slap"].get<int>());
    expectPurseAddsUp(s2);
    Stored st2 = readStore(data);
    EXPECT_EQ(st2.level, 7);
    EXPECT_EQ(st2.money, s2["levels"][1]["purse"].get<int>());
    EXPECT_GE(st2.best, st.best);
}

TEST(Autoplay, InsidePictureKeepsAMarginAndNeedsThePointInFront) {
    struct Case {
        Vec3 screen;
        bool inside;
    };
    // A 100 x 200 picture with a 10 % margin: x in [10, 90], y in [20, 180], z > 0.
    const Case cases[] = {{{50, 100, 5}, true},    {{10, 20, 5}, true},    {{90, 180, 5}, true},
                          {{9.9f, 100, 5}, false}, {{91, 100, 5}, false},  {{50, 19, 5}, false},
                          {{50, 181, 5}, false},   {{50, 100, -5}, false}, {{50, 100, 0}, false},
                          {{-50, 100, 5}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(insidePicture(c.screen, 100, 200, 0.1f), c.inside)
            << c.screen.x << ", " << c.screen.y << ", " << c.screen.z;
}

// The flight's figures in the summary: what a camera at the origin, looking along +z with a 60° view
// over a 540 x 960 picture, makes of boxes, labels and the horizon.
TEST(Autoplay, FlightFiguresFromTheCamera) {
    World w;
    GameObject& eye = w.createObject("Camera");
    Camera& cam = eye.addComponent<Camera>();
    const float pxPerMetreAt10 = 960 / (2 * 10 * std::tan(30 * mathf::Deg2Rad));

    // A 1 m box 10 m ahead: centred, 1 m tall at that depth; one straddling the camera means nothing.
    const Bounds ahead(Vec3{0, 0, 10}, Vec3{1, 1, 1}), straddling(Vec3{0, 0, 0.2f}, Vec3{1, 1, 1});
    ScreenRect r = screenRectOf(cam, &ahead, 1);
    EXPECT_TRUE(r.front);
    EXPECT_NEAR((r.x0 + r.x1) / 2, 270, 0.5f);
    EXPECT_NEAR((r.y0 + r.y1) / 2, 480, 0.5f);
    // Its near face (9.5 m) is the one that spans most.
    EXPECT_NEAR(r.height(), pxPerMetreAt10 * 10 / 9.5f, 0.5f);
    EXPECT_TRUE(rectInsidePicture(r, 540, 960, 0.05f));
    const Bounds both[] = {ahead, straddling};
    EXPECT_FALSE(screenRectOf(cam, both, 2).front);
    EXPECT_FALSE(rectInsidePicture(screenRectOf(cam, both, 2), 540, 960, 0.05f));
    EXPECT_FALSE(screenRectOf(cam, nullptr, 0).front);
    // 4.5 m up at 10 m is past the top edge's 5 % margin.
    const Bounds high(Vec3{0, 4.5f, 10}, Vec3{1, 1, 1});
    EXPECT_FALSE(rectInsidePicture(screenRectOf(cam, &high, 1), 540, 960, 0.05f));

    struct GapCase {
        ScreenRect a, b;
        float gap;
    };
    const GapCase gaps[] = {
        {{0, 0, 10, 10, true}, {5, 5, 20, 20, true}, -5},    // overlapping
        {{0, 0, 10, 10, true}, {20, 0, 30, 10, true}, 10},   // side by side
        {{0, 0, 10, 10, true}, {0, 30, 10, 40, true}, 20},   // one above the other
        {{0, 0, 10, 10, true}, {15, 40, 25, 50, true}, 30},  // diagonal: the wider axis
        {{0, 0, 10, 10, true}, {10, 0, 20, 10, true}, 0},    // touching
    };
    for (const GapCase& g : gaps) {
        EXPECT_FLOAT_EQ(rectGap(g.a, g.b), g.gap) << g.b.x0 << ", " << g.b.y0;
        EXPECT_FLOAT_EQ(rectGap(g.b, g.a), g.gap) << "either way round";
    }

    // The horizon sits above the middle as the camera looks down, and leaves the picture past half
    // the view's angle; straight down there is none to see.
    struct HorizonCase {
        float pitch, y;
    };
    const float half = std::tan(30 * mathf::Deg2Rad);
    const HorizonCase horizons[] = {{0, 480},
                                    {20, 480 + 480 * std::tan(20 * mathf::Deg2Rad) / half},
                                    {-20, 480 - 480 * std::tan(20 * mathf::Deg2Rad) / half},
                                    {40, 480 + 480 * std::tan(40 * mathf::Deg2Rad) / half}};
    for (const HorizonCase& h : horizons) {
        eye.transform().setPosition({3, 12, -5});  // the height of the camera does not move it
        eye.transform().setRotation(Quat::euler({h.pitch, 35, 0}));
        EXPECT_NEAR(horizonHeight(cam), h.y, 0.5f) << "pitch " << h.pitch;
    }
    EXPECT_GT(horizonHeight(cam), 960) << "40° down: all ground";
    eye.transform().setRotation(Quat::euler({90, 0, 0}));
    EXPECT_GT(horizonHeight(cam), 960);
}

// ---------------------------------------------------------------------------------------------
// Screenshots

struct Shot {
    std::shared_ptr<Sprite> img;
    // Fraction of pixels in a rectangle (pixels from the top left) that match a colour test.
    float share(int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& test) const {
        int hit = 0, all = 0;
        for (int y = std::max(0, y0); y < std::min(img->height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(img->width, x1); ++x) {
                const uint8_t* p = &img->pixels[(static_cast<size_t>(y) * img->width + x) * 4];
                hit += test(p[0], p[1], p[2]);
                ++all;
            }
        return all ? static_cast<float>(hit) / all : 0;
    }
    // Distinct colours on a coarse grid: a blank or single-colour frame has a handful.
    int colours() const {
        std::vector<int> seen;
        for (int y = 0; y < img->height; y += 7)
            for (int x = 0; x < img->width; x += 7) {
                const uint8_t* p = &img->pixels[(static_cast<size_t>(y) * img->width + x) * 4];
                int key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
                if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
            }
        return static_cast<int>(seen.size());
    }
};

bool red(int r, int g, int b) {
    return r > 200 && g < 120 && b < 150;
}
bool white(int r, int g, int b) {
    return r > 235 && g > 235 && b > 235;
}
bool coinGold(int r, int g, int b) {
    return r > 200 && g > 140 && g < 225 && b < 90;
}

// Frames of the autoplay's first (bench) level: the prompt is up after PLAY, the throw flies later.
TEST(Screenshots, MenuPromptAndFlightShowTheirUi) {
    TempDir scratch;
    struct Case {
        const char* name;
        const char* args;
    } cases[] = {
        {"menu", "--frames 30"}, {"prompt", "--autoplay --frames 75"}, {"flight", "--autoplay --frames 345"}};
    Shot shots[3];
    for (int i = 0; i < 3; ++i) {
        TempDir data;
        const std::string png = scratch / (std::string(cases[i].name) + ".png").c_str();
        // Without a display the program draws through SDL's offscreen driver, frame by frame.
        RunResult r = runGame(std::string(cases[i].args) + " --data-dir '" + data.path.string() +
                                  "' --screenshot '" + png + "'",
                              scratch, "-u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy");
        if (r.err.find("needs OpenGL, which is not available") != std::string::npos)
            GTEST_SKIP() << "no offscreen OpenGL here: " << r.err;
        ASSERT_EQ(r.code, 0) << cases[i].name << ": " << r.err;
        ASSERT_TRUE(fs::exists(png)) << cases[i].name << ": " << r.err;
        const std::string bytes = slurp(png);
        std::string err;
        shots[i].img = Sprite::fromPng(bytes.data(), bytes.size(), err);
        ASSERT_TRUE(shots[i].img) << cases[i].name << ": " << err;
        ASSERT_EQ(shots[i].img->width, 540);
        ASSERT_EQ(shots[i].img->height, 960);
        EXPECT_GT(shots[i].colours(), 40) << cases[i].name << " looks blank";
    }
    const Shot &menu = shots[0], &prompt = shots[1], &flight = shots[2];
    // Menu: the big red PLAY button low in the middle (over the bench level's SLAP button), the white title
    // up top, the purse's coin top left.
    EXPECT_GT(menu.share(150, 760, 390, 860, red), 0.5f);
    EXPECT_GT(menu.share(60, 120, 480, 240, white), 0.08f);
    EXPECT_GT(menu.share(20, 20, 90, 85, coinGold), 0.2f);
    // Prompt: the red SLAP button where PLAY was, the menu gone (no title).
    EXPECT_GT(prompt.share(150, 760, 390, 860, red), 0.5f);
    EXPECT_LT(prompt.share(60, 120, 480, 240, white), menu.share(60, 120, 480, 240, white) / 2);
    EXPECT_GT(prompt.share(20, 20, 90, 85, coinGold), 0.2f);
    // Flight: the prompt is gone; the distance read-out is big white text in the upper half.
    EXPECT_LT(flight.share(150, 760, 390, 860, red), 0.1f);
    EXPECT_GT(flight.share(60, 150, 480, 480, white), 0.01f);
}

// ---------------------------------------------------------------------------------------------
// The level loop in-process, through the controls on screen

class Loop : public ::testing::Test {
protected:
    World w;
    Loop() {
        w.log().capture(true);
        w.loadScene("scenes/main.json");
        w.runFrames(3, 1 / 60.0f);  // the first frames set the menus up; a finger comes later
    }
    GameManager& gm() { return *GameManager::inst; }
    LevelScript& level() { return *LevelScript::init; }

    GameObject* visible(const char* name) { return visibleIn(w, name); }
    bool waitFor(const std::function<bool()>& done, float seconds = 60) { return waitIn(w, done, seconds); }
    void tap(const char* name) { tapIn(w, name); }
    void slapAtFullPower() {
        ASSERT_TRUE(waitFor([&] { return visible("SlapButton") && level().Power >= 0.95f; }))
            << "no full-power moment";
        tap("SlapButton");
    }
    // Collects the payout at rest and the win panel; returns what the level paid.
    int finishLevel() {
        const int before = gm().Money;
        tap("CollectTap");
        const int payout = level().CollectedMoney;
        tap("ClaimButton");
        return gm().Money - before - payout;  // the bonus
    }
};

TEST_F(Loop, WinsALossAndAPauseLeaveFlagsPanelsAndLevelsConsistent) {
    Settings& store = w.settings();
    // Level 1 (bench): menu, play, slap, rest, collect, claim.
    tap("PlayButton");
    EXPECT_EQ(level().scenario, Scenario::bensh);

    slapAtFullPower();
    ASSERT_TRUE(waitFor([&] { return visible("CollectTap") != nullptr; }))
        << "the ragdoll never came to rest";
    const int dist1 = level().CurrentDist, pay1 = level().CollectedMoney;
    EXPECT_GT(dist1, 5);
    const int bonus1 = finishLevel();
    EXPECT_GT(bonus1, 0);
    EXPECT_EQ(gm().Money, pay1 + bonus1);
    EXPECT_EQ(store.getInt("Level"), 1);
    EXPECT_FALSE(gm().isWin);
    EXPECT_FALSE(w.find("WinMenu"));
    EXPECT_EQ(level().scenario, Scenario::Walking) << "the counter's next template is the walking street";
    EXPECT_EQ(store.getFloat("bestS"), static_cast<float>(dist1));

    // Level 2 (walking): it waits under the menu for PLAY; pause holds the walk; resume lets it go on.
    tap("PlayButton");
    w.runFrames(30, 1 / 60.0f);
    tap("PauseButton");
    EXPECT_EQ(w.time().timeScale(), 0);
    const float z = level().PlayerForwardWalking->position().z;
    w.runFrames(30, 1 / 60.0f);
    EXPECT_EQ(level().PlayerForwardWalking->position().z, z);
    tap("ResumeButton");
    EXPECT_EQ(w.time().timeScale(), 1);
    EXPECT_FALSE(w.find("PauseMenu"));

    // No slap: the couple walks into the obstacle, the loss panel follows; retry restarts the level.
    ASSERT_TRUE(waitFor([&] { return visible("RetryButton") != nullptr; }, 120)) << "no loss without a slap";
    EXPECT_TRUE(gm().isLost);
    EXPECT_TRUE(w.log().contains("Hit Obstacle"));
    const LevelScript* lost = LevelScript::init.get();
    tap("RetryButton");
    EXPECT_FALSE(gm().isLost);
    EXPECT_FALSE(w.find("LoseMenu"));
    EXPECT_NE(LevelScript::init.get(), lost);
    EXPECT_EQ(store.getInt("Level"), 1) << "a loss does not advance the counter";
    tap("PlayButton");

    // The retried level is won normally: the earlier loss left no flag that would swallow the win.
    const int purse = gm().Money;
    slapAtFullPower();
    ASSERT_TRUE(waitFor([&] { return visible("CollectTap") != nullptr; }));
    const int pay2 = level().CollectedMoney;
    const int bonus2 = finishLevel();
    EXPECT_EQ(store.getInt("Level"), 2);
    EXPECT_EQ(gm().Money, purse + pay2 + bonus2);
    EXPECT_EQ(store.getInt("Money"), gm().Money);
    EXPECT_EQ(level().scenario, Scenario::Walking) << "third template: the beach boardwalk";
}

}  // namespace
}  // namespace sfe
