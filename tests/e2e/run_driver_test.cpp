// The run driver's contract with a platform backend (desktop window, browser): the order of one frame,
// the frame limit, quitting, and a failed presentation.
#include "app/run_driver.h"

#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace sfe {
namespace {

using namespace sf;

class ScriptedBackend : public RunBackend {
public:
    std::vector<std::string> calls;
    int quitAt = -1, failAt = -1;  // frame numbers (1-based) at which input quits / presenting fails
    int frame = 0;

    bool open(World&) override {
        calls.push_back("open");
        return true;
    }
    bool input(World&, bool&) override {
        ++frame;
        calls.push_back("input");
        return frame != quitAt;
    }
    void beforeFrame(World&) override { calls.push_back("before"); }
    bool afterFrame(World&, bool last) override {
        calls.push_back(last ? "after(last)" : "after");
        return frame != failAt;
    }
};

struct DrivenRun {
    TempDir dir;
    ScriptedBackend backend;
    RunDriver driver;
    DrivenRun() : driver(CommandLine{}, options(dir), &backend) {}
    static WorldOptions options(const TempDir& d) {
        WorldOptions o;
        o.dataDir = d.path.string();
        return o;
    }
};

TEST(RunDriver, FramesRunInOrderUpToTheLimitAndStopOnQuitOrAFailedPresentation) {
    {
        DrivenRun r;
        ASSERT_TRUE(r.driver.start());
        r.driver.limitFrames(2);
        EXPECT_TRUE(r.driver.step(1 / 60.0));
        EXPECT_TRUE(r.driver.step(1 / 60.0));
        EXPECT_TRUE(r.driver.limitReached());
        EXPECT_FALSE(r.driver.step(1 / 60.0)) << "a frame past the limit";
        EXPECT_EQ(r.backend.calls, (std::vector<std::string>{"open", "input", "before", "after", "input",
                                                             "before", "after(last)"}));
        EXPECT_EQ(r.driver.frames(), 2);
        EXPECT_EQ(r.driver.world().time().frameCount(), 2);
        EXPECT_FLOAT_EQ(static_cast<float>(r.driver.simulatedSeconds()), 2 / 60.0f);
        EXPECT_EQ(r.driver.finish(), 0);
    }
    {
        DrivenRun
            r;  // the player quits in the second frame's input: that frame does not run, nor any after it
        r.backend.quitAt = 2;
        ASSERT_TRUE(r.driver.start());
        EXPECT_TRUE(r.driver.step(1 / 60.0));
        EXPECT_FALSE(r.driver.step(1 / 60.0));
        EXPECT_FALSE(r.driver.step(1 / 60.0));
        EXPECT_EQ(r.driver.frames(), 1);
        EXPECT_EQ(r.driver.world().time().frameCount(), 1);
        EXPECT_EQ(r.driver.finish(), 0);
    }
    {
        DrivenRun r;  // presenting the first frame fails (a screenshot that cannot be written): exit code 1
        r.backend.failAt = 1;
        ASSERT_TRUE(r.driver.start());
        EXPECT_FALSE(r.driver.step(1 / 60.0));
        EXPECT_TRUE(r.driver.failed());
        EXPECT_FALSE(r.driver.step(1 / 60.0));
        EXPECT_EQ(r.driver.finish(), 1);
    }
}

}  // namespace
}  // namespace sfe
