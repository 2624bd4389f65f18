// Whole levels of the main scene: an autoplay run is recorded and traced, then replayed twice by the
// program; all three traces must be the same byte for byte. Skipped while the main scene or the
// built-in player cannot finish a walking and a bench level.
#include <cstdlib>

#include "trace_support.h"

namespace sf::tracetest {
namespace {

int runGame(const std::string& args, const std::string& errFile) {
    const std::string cmd =
        std::string(SLAPFLY_BINARY) + " --headless " + args + " 2>" + errFile + " >/dev/null";
    return WEXITSTATUS(std::system(cmd.c_str()));
}

// Frames in which the pointer moved while held: a drag, not a tap.
int draggedFrames(const std::string& recording) {
    int n = 0;
    bool held = false;
    for (const std::string& l : lines(recording)) {
        if (l.find("\"held\":true") != std::string::npos)
            held = true;
        else if (l.find("\"held\":false") != std::string::npos)
            held = false;
        else if (held && l.find("\"p\":") != std::string::npos)
            ++n;
    }
    return n;
}

TEST(LevelReplay, AWalkingAndABenchLevelWithADragReplayByteForByte) {
    TempDir dir;
    const std::string rec = dir.file("rec.jsonl");
    ASSERT_EQ(runGame("--autoplay --levels 2 --summary-json " + dir.file("sum.json") + " --record-input " +
                          rec + " --trace " + dir.file("t0.jsonl") + " --data-dir " + dir.file("d0"),
                      dir.file("err")),
              0)
        << "autoplay of the main scene did not finish two levels: " << readFile(dir.file("err"));
    const std::string summary = readFile(dir.file("sum.json"));
    ASSERT_TRUE(summary.find("\"walking\"") != std::string::npos &&
                summary.find("\"bench\"") != std::string::npos)
        << "the first two levels are not one walking and one bench level: " << summary;
    EXPECT_GE(draggedFrames(readFile(rec)), 5) << "the player steers the flight by dragging";

    std::string first;
    for (int run = 1; run <= 2; ++run) {
        const std::string n = std::to_string(run), trace = dir.file("t" + n + ".jsonl");
        ASSERT_EQ(runGame("--replay " + rec + " --trace " + trace + " --data-dir " + dir.file("d" + n),
                          dir.file("err")),
                  0)
            << readFile(dir.file("err"));
        if (run == 1)
            first = readFile(trace);
        else
            EXPECT_EQ(readFile(trace), first);
    }
    // The player only taps and drags through the input, so the recorded run itself traced the same.
    EXPECT_EQ(readFile(dir.file("t0.jsonl")), first);
    EXPECT_NE(first.find("\"e\":\"setting\""), std::string::npos);  // the purse was saved
    EXPECT_NE(first.find("\"e\":\"sound\""), std::string::npos);
}

}  // namespace
}  // namespace sf::tracetest
