// Hostile command lines and endings: outputs to a full disk, outputs over the recording being
// replayed, a missing option value, a screenshot of an autoplay, and a stop signal. Each gets one
// line and an honest exit code; what was asked for is written or refused, never silently lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "reliability/game_process.h"

namespace rel {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    // Arguments after "--data-dir DIR"; "@" at the start of one stands for the test's folder.
    std::vector<std::string> args;
    int exitCode;
    const char* says;  // a part of the one "slapfly:" line, or null for none
    int signal = 0;    // sent once the second level has finished
    void (*check)(const TempDir& dir, const Outcome& o) = nullptr;
};

std::vector<std::string> headless(std::vector<std::string> more) {
    std::vector<std::string> a{"--headless", "--frames", "90"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::vector<std::string> autoplay(int levels, std::vector<std::string> more) {
    std::vector<std::string> a{"--headless", "--autoplay", "--levels", std::to_string(levels)};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

void recordingUntouched(const TempDir& dir, const Outcome&) {
    EXPECT_EQ(readFile(dir / "rec.jsonl"), readFile(dir / "rec.copy"));
}

void summaryWritten(const TempDir& dir, const Outcome& o) {
    const std::string s = readFile(dir / "summary.json");
    EXPECT_NE(s.find("\"index\": 1,"), std::string::npos) << "the finished levels are in it:\n" << s;
    EXPECT_NE(s.find("\"simulated_seconds\""), std::string::npos) << s;
    EXPECT_NE(o.output.find("after"), std::string::npos);
}

const Case kCases[] = {
    {"TraceToAFullDisk", headless({"--trace", "/dev/full"}), 1,
     "cannot write the trace file /dev/full: No space left on device"},
    {"InputRecordingToAFullDisk", headless({"--record-input", "/dev/full"}), 1,
     "cannot write the input recording /dev/full: No space left on device"},
    {"SoundRecordingToAFullDisk", headless({"--record-audio", "/dev/full"}), 1,
     "cannot write the audio recording /dev/full: No space left on device"},
    {"SummaryToAFullDisk", autoplay(1, {"--summary-json", "/dev/full"}), 1,
     "--summary-json: cannot write \"/dev/full\": No space left on device"},
    {"TraceOverTheReplayedRecording",
     {"--headless", "--replay", "@/rec.jsonl", "--trace", "@/./rec.jsonl"},
     2,
     "is the recording --replay reads",
     0,
     recordingUntouched},
    {"RecordingOverTheReplayedRecording",
     {"--headless", "--replay", "@/rec.jsonl", "--record-input", "@/rec.jsonl"},
     2,
     "is the recording --replay reads",
     0,
     recordingUntouched},
    {"FolderNamedLikeAnOption",
     {"--headless", "--frames", "5", "--data-dir", "--headless"},
     2,
     "--data-dir needs a value, not the option --headless",
     0,
     [](const TempDir& dir, const Outcome&) { EXPECT_FALSE(fs::exists(dir / "--headless")); }},
    {"ScreenshotOfAnAutoplay",
     autoplay(1, {"--screenshot", "@/shot.png", "--width", "72", "--height", "128"}), 0, nullptr, 0,
     [](const TempDir& dir, const Outcome& o) {
         if (o.output.find("needs OpenGL, which is not available") != std::string::npos)
             GTEST_SKIP() << "no offscreen OpenGL here";
         EXPECT_EQ(readFile(dir / "shot.png").substr(1, 3), "PNG") << o.output;
     }},
    {"TerminatedMidRun", autoplay(1000, {"--summary-json", "@/summary.json"}), 128 + SIGTERM,
     "stopped by Terminated", SIGTERM, summaryWritten},
    {"InterruptedMidRun", autoplay(1000, {"--summary-json", "@/summary.json"}), 128 + SIGINT,
     "stopped by Interrupt", SIGINT, summaryWritten},
};

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, OneLineAnHonestExitCodeAndNothingLost) {
    const Case& c = GetParam();
    TempDir dir;
    // A short recording to replay.
    Outcome rec =
        run({headless({"--data-dir", dir / "rec", "--record-input", dir / "rec.jsonl"}), dir / "rec.txt"});
    ASSERT_EQ(rec.exitCode, 0) << rec.output;
    fs::copy_file(dir / "rec.jsonl", dir / "rec.copy");

    Launch l{{"--data-dir", dir / "data"}, dir / "log.txt"};
    for (std::string a : c.args) l.args.push_back(a.rfind("@", 0) == 0 ? dir.path() + a.substr(1) : a);
    l.cwd = dir.path();
    Outcome o;
    if (c.signal) {
        const pid_t pid = start(l);
        for (int waited = 0; readFile(l.log).find("level 2 (") == std::string::npos && waited < 120000;
             waited += 5)
            usleep(5000);
        kill(pid, c.signal);
        o = finish(pid, l.log, 900);
    } else {
        o = run(l, 900);  // the screenshot row draws every frame in software: slow under sanitizers
    }
    EXPECT_EQ(o.signal, 0) << o.output;
    EXPECT_EQ(o.exitCode, c.exitCode) << o.output;
    if (c.says) {
        const auto lines = linesWith(o.output, c.says);
        EXPECT_EQ(lines.size(), 1u) << o.output;
    }
    if (c.check) c.check(dir, o);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace rel
