// The built-in player finds controls by name: when the game no longer has one, the run stops with one
// line naming it and a failing exit code, instead of waiting forever for a control that never shows.
#include <algorithm>

#include "app/run_driver.h"
#include "e2e_fixture.h"

namespace sfe {
namespace {

using namespace sf;

TEST(PlayerNames, AMissingControlStopsTheRunWithOneLineNamingIt) {
    // A menu control of the scene, checked on the first frame; a level's own control, checked as the
    // level comes up (the first level is up after PLAY).
    for (const char* control : {"PlayButton", "ClaimButton", "SlapButton"}) {
        SCOPED_TRACE(control);
        TempDir dir;
        CommandLine c;
        c.autoplay = true;
        c.levels = 1;
        WorldOptions o;
        o.dataDir = dir.path.string();
        RunDriver run(c, o);
        ASSERT_TRUE(run.start());
        int frames = 0;
        for (;; ++frames) {
            for (auto& go : run.world().objects())
                if (go->name == control) go->name = std::string(control) + "Renamed";
            if (!run.step(1 / 60.0f)) break;
            ASSERT_LT(frames, 60 * 60) << "the player did not notice";
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(run.finish(), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("\"") + control + "\""), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

}  // namespace
}  // namespace sfe
