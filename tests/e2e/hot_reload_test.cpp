// Hot reload: a level file written while the game runs is picked up without a restart, the purse kept;
// a file that does not load leaves the running level alone and says what is wrong.
#include <fstream>
#include <string>

#include "app/run_driver.h"
#include "e2e_fixture.h"
#include "platform/render.h"
#include "platform/settings.h"

namespace sfe {
namespace {

using namespace sf;

const char* const kLevel = "templates/levels/bench_park.json";  // the first level of the main scene

struct WatchedRun {
    TempDir dir;
    std::string content = dir / "content";
    std::unique_ptr<RunDriver> driver;
    WatchedRun() {
        fs::copy(SLAPFLY_CONTENT_DIR, content, fs::copy_options::recursive);
        CommandLine c;
        c.contentDir = content;
        c.watch = true;
        WorldOptions o = RunDriver::options(c, dir / "data");
        o.logToStderr = false;
        driver = std::make_unique<RunDriver>(c, o);
    }
    World& world() { return driver->world(); }
    void write(const std::string& text, const char* rel = kLevel) {
        std::ofstream(fs::path(content) / rel, std::ios::binary | std::ios::trunc) << text;
    }
    std::string read(const char* rel) { return slurp((fs::path(content) / rel).string()); }
    // Frames of game time until `done`, at most one second of them.
    template <class F>
    bool runUntil(F done) {
        for (int i = 0; i < 60; ++i) {
            if (!driver->step(1 / 60.0)) return false;
            if (done()) return true;
        }
        return false;
    }
    int32_t purse() { return readField(*publishedInstance("GameManager"), "Money").i; }
};

TEST(HotReload, AnEditedLevelIsRebuiltInPlaceAndABrokenOneLeavesItRunningWithTheMessage) {
    WatchedRun r;
    r.world().settings().setInt("Money", 77);
    r.world().log().capture(true);
    ASSERT_TRUE(r.driver->start());
    ASSERT_TRUE(r.runUntil([&] { return r.world().find("BenchPark") != nullptr; }));
    ASSERT_NE(r.driver->reload(), nullptr);

    const std::string original = slurp((fs::path(r.content) / kLevel).string());
    std::string edited = original;
    const std::string from = "\"name\": \"BenchPark\"";
    ASSERT_NE(edited.find(from), std::string::npos);
    edited.replace(edited.find(from), from.size(), "\"name\": \"BenchParkEdited\"");
    r.write(edited);
    EXPECT_TRUE(r.runUntil([&] {
        return r.world().find("BenchParkEdited") != nullptr && r.world().find("BenchPark") == nullptr;
    })) << "the edit shows within a second";
    EXPECT_EQ(r.purse(), 77);
    EXPECT_EQ(r.world().settings().getInt("Money"), 77);
    EXPECT_EQ(r.driver->reload()->reloads(), 1);

    struct Broken {
        const char* what;
        std::string text, expected;  // a part of the message
    };
    const Broken cases[] = {
        {"cut short", original.substr(0, original.size() / 2), kLevel},
        {"a field of the wrong kind", "{\"name\": \"X\", \"layer\": \"front\"}", "layer"},
    };
    for (const Broken& b : cases) {
        SCOPED_TRACE(b.what);
        r.world().log().clearLines();
        const int before = r.driver->reload()->reloads();
        r.write(b.text);
        EXPECT_TRUE(r.runUntil([&] { return !r.driver->reload()->message().empty(); }));
        const std::string& msg = r.driver->reload()->message();
        EXPECT_NE(msg.find(kLevel), std::string::npos) << msg;
        EXPECT_NE(msg.find(b.expected), std::string::npos) << msg;
        EXPECT_TRUE(r.world().log().contains(msg));
        // The running level is the edited one still, and the game goes on.
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(r.driver->step(1 / 60.0));
        EXPECT_NE(r.world().find("BenchParkEdited"), nullptr);
        EXPECT_EQ(r.driver->reload()->reloads(), before);
        // Saving it fixed clears the message and rebuilds.
        r.write(edited);
        EXPECT_TRUE(r.runUntil([&] { return r.driver->reload()->message().empty(); }));
        EXPECT_EQ(r.driver->reload()->reloads(), before + 1);
    }
    EXPECT_NE(r.world().find("BenchParkEdited"), nullptr);
    EXPECT_EQ(r.purse(), 77);
    EXPECT_EQ(r.driver->finish(), 0);
}

TEST(HotReload, AMaterialChangesInPlaceAndTheMainSceneIsReloadedKeepingThePurse) {
    WatchedRun r;
    r.world().settings().setInt("Money", 77);
    ASSERT_TRUE(r.driver->start());
    ASSERT_TRUE(r.runUntil([&] { return r.world().find("BenchPark") != nullptr; }));

    // Every renderer holds the one material, so the colour changes without a rebuild of anything else.
    const char* const wood = "materials/bench_wood.json";
    Material* m = loadMaterial(r.world(), wood).get();
    // Saved the way many editors do: a temporary file renamed over the old one.
    r.write("{\"color\": \"#ff0000\"}", "materials/bench_wood.json.tmp");
    fs::rename(fs::path(r.content) / "materials/bench_wood.json.tmp", fs::path(r.content) / wood);
    EXPECT_TRUE(r.runUntil([&] { return m->color.g == 0; }));
    EXPECT_EQ(m->color.r, 1);
    r.write("{\"color\": 5}", wood);
    EXPECT_TRUE(r.runUntil([&] { return !r.driver->reload()->message().empty(); }));
    EXPECT_NE(r.driver->reload()->message().find(wood), std::string::npos) << r.driver->reload()->message();
    EXPECT_EQ(m->color.r, 1) << "a material that does not load keeps the last good one";

    const char* const scene = "scenes/main.json";
    std::string edited = r.read(scene);
    const std::string from = "\"name\": \"Sun\"";
    ASSERT_NE(edited.find(from), std::string::npos);
    edited.replace(edited.find(from), from.size(), "\"name\": \"SunEdited\"");
    r.write(edited.substr(0, edited.size() / 3), scene);
    EXPECT_TRUE(r.runUntil([&] { return r.driver->reload()->message().find(scene) != std::string::npos; }))
        << r.driver->reload()->message();
    EXPECT_NE(r.world().find("Sun"), nullptr) << "a scene that does not load leaves the running one";
    EXPECT_NE(r.world().find("BenchPark"), nullptr);

    r.write(edited, scene);
    EXPECT_TRUE(r.runUntil([&] { return r.world().find("SunEdited") != nullptr; }));
    EXPECT_EQ(r.world().find("Sun"), nullptr);
    EXPECT_TRUE(r.driver->reload()->message().empty());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(r.driver->step(1 / 60.0));
    EXPECT_NE(r.world().find("BenchPark"), nullptr) << "the new scene builds its level";
    EXPECT_EQ(r.purse(), 77);
    EXPECT_EQ(r.driver->finish(), 0);
}

}  // namespace
}  // namespace sfe
