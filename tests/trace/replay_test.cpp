// Input recordings: a replay hands the game exactly what the recording saw, reproduces the trace
// byte for byte, in process and through the slapfly program; bad files fail clearly before any frame.
#include <bit>
#include <cstdlib>

#include "engine/trace/trace_session.h"
#include "platform/joystick.h"
#include "support/test_content.h"
#include "trace_support.h"

namespace sf::tracetest {
namespace {

// What a world holds just before a frame runs: the frame time, the raw input and the screen size.
// It is copied before World::frame, since sampling resets counts such as pointerDowns.
struct Snapshot {
    float dt;
    RawInput raw;
    int w, h;
};

// Names the first difference in why and returns true when it finds none. why must be empty on
// entry, because an empty why is what means equal.
bool sameRaw(const Snapshot& a, const Snapshot& b, std::string& why) {
    // Floats are compared by bits, so 0 and -0 differ and a value must come back from the
    // recording's text exactly.
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    const RawInput &x = a.raw, &y = b.raw;
    if (bits(a.dt) != bits(b.dt))
        why = "dt";
    else if (x.pointerHeld != y.pointerHeld)
        why = "held";
    else if (bits(x.pointer.x) != bits(y.pointer.x) || bits(x.pointer.y) != bits(y.pointer.y))
        why = "pointer";
    else if (x.pointerDowns != y.pointerDowns || x.pointerUps != y.pointerUps)
        why = "downs/ups";
    else if (x.keysHeld != y.keysHeld)
        why = "keys";
    else if (x.keyDowns != y.keyDowns)
        why = "key downs";
    else if (x.touches.size() != y.touches.size())
        why = "touch count";
    else if (a.w != b.w || a.h != b.h)
        why = "screen";
    for (size_t i = 0; why.empty() && i < x.touches.size(); ++i)
        if (x.touches[i].id != y.touches[i].id || x.touches[i].phase != y.touches[i].phase ||
            bits(x.touches[i].position.x) != bits(y.touches[i].position.x))
            why = "touch";
    return why.empty();
}

// The arena played by hand: taps on both buttons, a kick and a drag, a joystick drag, keys for the
// clock and the store, a finger, a resize and an uneven clock (a stall past the clamp, a zero frame).
void scriptFrame(World& w, int i, float& dt) {
    Input& in = w.input();
    // (i * 7) % 5 cycles through 0, 2, 4, 1, 3, so dt is off from kFrame by -1, 0, +1, -0.5 and
    // +0.5 ms in turn. Neighbouring frames thus differ in dt and cannot share one line of the
    // recording. Callers pass dt uninitialised, so it has to be set here for each frame.
    dt = kFrame + 0.0005f * static_cast<float>((i * 7) % 5) - 0.001f;
    if (i == 25) dt = 0.5f;
    if (i == 26) dt = 0;
    switch (i) {
        case 30:
            in.press({270, 780});
            break;  // Ping
        case 31:
            in.release();
            break;
        case 40:
            in.press({100, 480});
            break;  // kick, then drag
        case 61:
            in.release();
            break;
        case 62:
            in.tapKey('s');
            break;
        case 70:
            in.holdKey('w', true);
            in.tapKey('f');
            break;
        case 75:
            in.holdKey('w', false);
            in.tapKey('n');
            break;
        case 80:
            in.press({270, 330});
            break;  // joystick
        case 95:
            in.release();
            break;
        case 100:
            in.tapKey('e');
            in.tapKey('d');
            break;
        case 105:
            // Down and up fall in the same frame, so the pointer is no longer held when the frame
            // samples it; the recording has to carry both counts for the tap to survive.
            in.press({270, 180});
            in.release();
            break;  // Fall, pressed and released between frames
        case 110:
            // Touches go straight into the raw input. Frame 111 edits element 0 and frame 112
            // clears the list, so the frames must be played in order.
            in.raw().touches.push_back({3, {50, 60}, Touch::Phase::Began});
            break;
        case 111:
            in.raw().touches[0].phase = Touch::Phase::Moved;
            in.raw().touches[0].position = {55, 61};
            break;
        case 112:
            in.raw().touches.clear();
            break;
        case 115:
            w.setScreenSize(600, 1000);
            break;
        case 120:
            in.tapKey('r');
            in.tapKey('e');
            break;
        case 125:
            in.press({120, 500});
            break;
        case 126:
            in.release();
            break;
    }
    // Moves lie strictly between press and release: frames 41 to 60 drag from (104, 483) to (180,
    // 540), and below, frames 81 to 94 pull the joystick sideways from x 273 to 312.
    if (i > 40 && i < 61)
        in.move({100.0f + 4.0f * static_cast<float>(i - 40), 480.0f + 3.0f * static_cast<float>(i - 40)});
    if (i > 80 && i < 95) in.move({270.0f + 3.0f * static_cast<float>(i - 80), 330.0f});
}
constexpr int kArenaFrames = 200;

// Shared by recording and replay, because both worlds must start with the same scene and probe for
// the traces to match.
void loadArena(World& w) {
    w.loadScene("trace/arena.json");
    w.find("Ball")->addComponent<ArenaProbe>();
}

class Replay : public testing::Test {
protected:
    TempDir dir;

    // The scripted run, recorded and traced; returns what the backend wrote before each frame.
    std::vector<Snapshot> record(const std::string& rec, const std::string& trace) {
        std::vector<Snapshot> seen;
        // The trace is declared before the world here and in replay, so it outlives the world and
        // the teardown lines are part of the compared bytes.
        EventTrace t(trace);
        World w{sf::test::testContent()};
        t.attach(w);
        InputRecorder r(rec, RecordingHeader{1, "trace/arena.json", 1, true, 540, 960});
        loadArena(w);
        for (int i = 0; i < kArenaFrames; ++i) {
            float dt;
            scriptFrame(w, i, dt);
            // Order matters: script the input, copy it, record it, then run the frame. After
            // w.frame the counts would be sampled away, and both the copy and the recording would
            // miss them.
            seen.push_back({dt, w.input().raw(), w.screenWidth(), w.screenHeight()});
            r.record(w, dt, false);
            w.frame(dt);
        }
        return seen;
    }

    // Plays `rec` back into a fresh arena; checks each frame's input against `want` when given.
    void replay(const std::string& rec, const std::string& trace,
                const std::vector<Snapshot>* want = nullptr) {
        EventTrace t(trace);
        World w{sf::test::testContent()};
        t.attach(w);
        std::string err;
        auto r = InputReplay::open(rec, err);
        ASSERT_TRUE(r) << err;
        EXPECT_EQ(r->frames(), kArenaFrames);
        loadArena(w);
        float dt;
        bool pause;
        // apply puts the next recorded frame into the world and sets dt and pause, or returns
        // false at the end; neither variable is read before it has filled them.
        for (size_t i = 0; r->apply(w, dt, pause); ++i) {
            EXPECT_FALSE(pause);
            if (want) {
                // A fatal check, since a replay with too many frames would index past the end of
                // want. It returns from this helper only, not from the calling test.
                ASSERT_LT(i, want->size());
                std::string why;
                EXPECT_TRUE(
                    sameRaw({dt, w.input().raw(), w.screenWidth(), w.screenHeight()}, (*want)[i], why))
                    << "frame " << i << ": " << why;
            }
            w.frame(dt);
        }
        EXPECT_TRUE(r->ended());
    }
};

TEST_F(Replay, RecordedRunReplaysToTheSameTraceByteForByte) {
    const auto seen = record(dir.file("rec.jsonl"), dir.file("a.jsonl"));
    replay(dir.file("rec.jsonl"), dir.file("b.jsonl"), &seen);
    replay(dir.file("rec.jsonl"), dir.file("c.jsonl"), &seen);
    const std::string a = readFile(dir.file("a.jsonl"));
    EXPECT_EQ(readFile(dir.file("b.jsonl")), a);
    EXPECT_EQ(readFile(dir.file("c.jsonl")), a);
    // The run is worth comparing: every kind of event happened in it.
    for (const char* e : {"log", "timeScale", "fixedDeltaTime", "sound", "haptic", "active", "enabled",
                          "instantiate", "destroy", "setting", "anim", "text", "input"})
        EXPECT_NE(a.find(std::string("\"e\":\"") + e + "\""), std::string::npos) << e;
    EXPECT_NE(a.find("\"line\":\"hit Floor"), std::string::npos);
}

// No frame is run here: the recorder takes its data from the world's raw input, so the test
// changes that by hand and controls each line exactly.
TEST_F(Replay, IdleFramesShareOneLineAndStateIsWrittenOnlyWhenItChanges) {
    World w{sf::test::testContent()};
    {
        InputRecorder r(dir.file("rec.jsonl"), RecordingHeader{1, "scenes/x.json", 7, true, 540, 960});
        // A hundred equal frames become one line with n 100; lone frames carry no n.
        for (int i = 0; i < 100; ++i) r.record(w, kFrame, false);
        w.input().press({1, 2});
        r.record(w, kFrame, false);
        // held and the point have not changed, so the next line is dt alone: a missing held means
        // as before, while a missing down means 0.
        w.input().raw().pointerDowns = 0;  // what sampling does
        r.record(w, kFrame, false);
        r.record(w, kFrame, true);
        r.record(w, -1.0f, false);  // the world counts a negative time as none
    }
    EXPECT_EQ(readFile(dir.file("rec.jsonl")),
              "{\"slapfly-input\":1,\"scene\":\"scenes/x.json\",\"seed\":7,\"width\":540,\"height\":960}\n"
              "{\"dt\":0.016666668,\"n\":100}\n"
              "{\"dt\":0.016666668,\"held\":true,\"p\":[1,2],\"down\":1}\n"
              "{\"dt\":0.016666668}\n"
              "{\"dt\":0.016666668,\"pause\":true}\n"
              "{\"dt\":0}\n");
}

TEST_F(Replay, BadRecordingsFailOnOpenNamingFileLineAndColumn) {
    const std::string head = "{\"slapfly-input\":1}\n";
    // text is the whole file, where must directly follow the path at the start of the message, and
    // what may stand anywhere in it.
    struct Case {
        std::string text, where, what;
    };
    // Columns count from 1 and point at the offending token. In {"dt":0.1,"n":0} the name n starts
    // at 11 and its value at 15, so a bad value is reported at 15, and an unknown or repeated name
    // at 11. The empty file has no position, and for the overlong line only the line number is
    // checked.
    const std::vector<Case> cases = {
        {"", "", "empty file"},
        {"hello\n", ":1:1:", "expected {"},
        {"{\"width\":3}\n", ":1:1:", "not a slapfly input recording"},
        {"{\"slapfly-input\":2}\n", ":1:2:", "version 2 is not known"},
        {head + "{\"dt\":0.1}\n{\"dt\":0.1,\"jump\":1}\n", ":3:11:", "unknown field \"jump\""},
        {head + "{\"held\":true}\n", ":2:1:", "needs \"dt\""},
        {head + "{\"dt\":-0.5}\n", ":2:2:", "must not be negative"},
        {head + "{\"dt\":\"NaN\"}\n", ":2:7:", "\"dt\" needs a number"},
        {head + "{\"dt\":1e39}\n", ":2:7:", "not a finite number"},
        {head + "{\"dt\":0.1,\"dt\":0.2}\n", ":2:11:", "given twice"},
        {head + "{\"dt\":0.1,\"n\":0}\n", ":2:15:", "\"n\" must be a whole number in 1..1000000000"},
        {head + "{\"dt\":0.1,\"n\":99999999999999999999}\n", ":2:15:", "\"n\" must be a whole number"},
        {head + "{\"dt\":0.1,\"down\":1.5}\n", ":2:18:", "\"down\" must be a whole number"},
        {head + "{\"dt\":0.1,\"touches\":[[1,2,3,7]]}\n",
         ":2:29:", "\"touches\" must be a whole number in 0..3"},
        {head + "{\"dt\":0.1,\"screen\":[0,5]}\n", ":2:21:", "\"screen\" must be a whole number in 1..16384"},
        {head + "{\"dt\":0.1} {}\n", ":2:12:", "text after the frame"},
        {head + "{\"dt\":0.1,\"p\":[1,2\n", ":2:19:", "expected ]"},
        {head + std::string("{\"dt\":0.1,\0\x01\xff}\n", 16), ":2:11:", "expected a field name"},
        {head + "{\"dt\":0.1}\n" + std::string(70000, ' ') + "\n", ":3:", "line longer than 65536 bytes"},
    };
    std::string keys = head + "{\"dt\":0.1,\"keys\":[";
    for (int i = 0; i < 65; ++i) keys += (i ? ",1" : "1");
    keys += "]}\n";
    std::vector<Case> all = cases;
    all.push_back({keys, ":2:", "\"keys\" has more than 64 entries"});
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string path = dir.file("bad" + std::to_string(i) + ".jsonl");
        writeFile(path, all[i].text);
        std::string err;
        EXPECT_FALSE(InputReplay::open(path, err)) << i;
        EXPECT_EQ(err.rfind(path + all[i].where, 0), 0u) << i << ": " << err;
        EXPECT_NE(err.find(all[i].what), std::string::npos) << i << ": " << err;
    }
    std::string err;
    EXPECT_FALSE(InputReplay::open(dir.file("missing.jsonl"), err));
    EXPECT_NE(err.find("missing.jsonl: cannot open"), std::string::npos) << err;
}

// ---------------------------------------------------------------------------------------------
// Through the program

int runGame(const std::string& args, const std::string& errFile) {
    // Stderr goes to errFile, which each call overwrites, and stdout is dropped. The shell splits
    // args, so the paths in it must not contain spaces.
    const std::string cmd = std::string(SLAPFLY_BINARY) + " --headless --content-dir " +
                            sf::test::testContentDir() + " " + args + " 2>" + errFile + " >/dev/null";
    return WEXITSTATUS(std::system(cmd.c_str()));
}

TEST_F(Replay, TheProgramReplaysARecordingAsTheEngineDoesAndStopsAtItsEnd) {
    // Recorded in process with the program's own session: the arena as data only (no probe).
    const std::string rec = dir.file("rec.jsonl");
    {
        TraceSession s;
        std::string err, warn;
        ASSERT_TRUE(
            s.open({dir.file("rec-trace.jsonl"), rec, "", "trace/arena.json", 1, 540, 960}, err, warn))
            << err;
        WorldOptions o = sf::test::testContent();
        // Each run gets its own data directory, so that settings stored by one run cannot change
        // the start of the next.
        o.dataDir = dir.file("d0");
        World w(o);
        s.attach(w);
        w.loadScene("trace/arena.json");
        for (int i = 0; i < kArenaFrames; ++i) {
            float dt;
            bool pause = false;
            scriptFrame(w, i, dt);
            // Stands where InputRecorder::record does in the fixture's loop: after the input is
            // set and before the frame consumes it.
            ASSERT_TRUE(s.beforeFrame(w, dt, pause));
            w.frame(dt);
        }
    }
    const std::string want = readFile(dir.file("rec-trace.jsonl"));
    for (int run = 1; run <= 2; ++run) {
        const std::string n = std::to_string(run);
        ASSERT_EQ(runGame("--scene trace/arena.json --data-dir " + dir.file("d" + n) + " --replay " + rec +
                              " --trace " + dir.file("t" + n + ".jsonl"),
                          dir.file("err")),
                  0)
            << readFile(dir.file("err"));
        EXPECT_EQ(readFile(dir.file("t" + n + ".jsonl")), want) << "run " << run;
    }
    EXPECT_NE(want.find("\"e\":\"sound\""), std::string::npos);
    EXPECT_NE(want.find("\"e\":\"anim\""), std::string::npos);

    // --frames cuts a replay short.
    ASSERT_EQ(runGame("--scene trace/arena.json --data-dir " + dir.file("d3") + " --replay " + rec +
                          " --frames 35 --trace " + dir.file("t3.jsonl"),
                      dir.file("err")),
              0);
    const auto ls = lines(readFile(dir.file("t3.jsonl")));
    ASSERT_FALSE(ls.empty());
    EXPECT_EQ(ls.back().rfind("{\"f\":31,", 0), 0u)
        << ls.back();  // Ping's press and release; nothing after 34
}

TEST_F(Replay, TheProgramAppliesRecordedPauseKeysAndWarnsOfAnotherScene) {
    const std::string rec = dir.file("pause.jsonl");
    // Five frames in four lines: 0 plain, 1 with pause, 2 and 3 from n 2, 4 with pause.
    writeFile(rec,
              "{\"slapfly-input\":1,\"scene\":\"scenes/main.json\",\"seed\":1}\n"
              "{\"dt\":0.016666668}\n{\"dt\":0.016666668,\"pause\":true}\n{\"dt\":0.016666668,\"n\":2}\n"
              "{\"dt\":0.016666668,\"pause\":true}\n");
    ASSERT_EQ(runGame("--scene trace/arena.json --data-dir " + dir.file("d") + " --replay " + rec +
                          " --trace " + dir.file("t.jsonl"),
                      dir.file("err")),
              0);
    EXPECT_NE(readFile(dir.file("err"))
                  .find("recorded with --scene scenes/main.json, replayed with --scene trace/arena.json"),
              std::string::npos);
    std::vector<std::string> clock;
    for (const auto& l : lines(readFile(dir.file("t.jsonl"))))
        if (l.find("\"e\":\"timeScale\"") != std::string::npos) clock.push_back(l);
    // Pause works as a toggle: time scale 0 at frame 1 and back to 1 at frame 4. In between t
    // stays at one frame time while ut reaches four, 4 / 60 = 0.06666667.
    EXPECT_EQ(clock, (std::vector<std::string>{
                         R"({"f":1,"t":0.016666668,"ut":0.016666668,"e":"timeScale","value":0})",
                         R"({"f":4,"t":0.016666668,"ut":0.06666667,"e":"timeScale","value":1})"}));
}

TEST_F(Replay, TheProgramRefusesABadRecordingBeforeItStarts) {
    const std::string rec = dir.file("bad.jsonl");
    // The third line is well formed up to the bracket: p needs two numbers, and the ] at column 17
    // stands where the comma should be.
    writeFile(rec, "{\"slapfly-input\":1}\n{\"dt\":0.1}\n{\"dt\":0.1,\"p\":[1]}\n");
    EXPECT_EQ(runGame("--scene trace/arena.json --data-dir " + dir.file("d") + " --replay " + rec +
                          " --trace " + dir.file("t.jsonl"),
                      dir.file("err")),
              1);
    EXPECT_EQ(readFile(dir.file("err")), "slapfly: " + rec + ":3:17: expected ,\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.jsonl")));  // refused before anything was written
}

}  // namespace
}  // namespace sf::tracetest
