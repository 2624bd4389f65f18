// Where the game's log goes: the whole debug log into slapfly.log in the data folder, on stderr only
// with --verbose; a problem the player must see reaches stderr either way.
#include "e2e_fixture.h"
#include "platform/settings.h"

namespace sfe {
namespace {

using namespace sf;

TEST(DebugLog, FileAlwaysStderrOnlyWithVerboseProblemsAlways) {
    TempDir data, scratch;
    {
        WorldOptions o;
        o.dataDir = data.path.string();
        World w(o);
        w.settings().setInt("Level", -3);  // worked around at start-up, with one line
    }
    const std::string common = "--headless --autoplay --levels 1 --data-dir '" + data.path.string() + "'";
    const char* debugLines[] = {"\nHere\n", "\nhaptic ", "\nhide Shop\n"};
    const std::string problem = "saved \"Level\" is -3";

    RunResult quiet = runGame(common, scratch);
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    const std::string file = slurp(data / "slapfly.log");
    for (const char* l : debugLines) {
        EXPECT_EQ(("\n" + quiet.err).find(l), std::string::npos) << l << " on stderr:\n" << quiet.err;
        EXPECT_NE(("\n" + file).find(l), std::string::npos) << l << " not in the file:\n" << file;
    }
    EXPECT_NE(quiet.err.find(problem), std::string::npos) << quiet.err;
    EXPECT_NE(file.find(problem), std::string::npos);

    RunResult verbose = runGame(common + " --verbose", scratch);
    ASSERT_EQ(verbose.code, 0) << verbose.err;
    for (const char* l : debugLines) EXPECT_NE(("\n" + verbose.err).find(l), std::string::npos) << l;
    EXPECT_EQ(slurp(data / "slapfly.log.1"), file) << "the run before is kept once";
    EXPECT_NE(slurp(data / "slapfly.log").find("Here\n"), std::string::npos);
}

}  // namespace
}  // namespace sfe
