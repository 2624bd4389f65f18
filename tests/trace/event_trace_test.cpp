// The event trace: what each event writes, in order, at its frame; exact numbers; no effect on the game.
#include <bit>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/trace/json_line.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/joystick.h"
#include "support/test_content.h"
#include "trace_support.h"

namespace sf::tracetest {
namespace {

// "f|rest": the frame, then the line from "e" on (the clocks are checked on their own).
std::vector<std::string> framesAndEvents(const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& l : lines(text)) {
        const auto j = nlohmann::json::parse(l);
        // The text from "e" on is kept as written, not rebuilt from the parsed JSON, so field
        // order, escapes and number spelling are compared too. The cut skips the comma and the
        // closing brace: {"f":0,"t":0,"ut":0,"e":"log","line":"one"} becomes
        // 0|"e":"log","line":"one".
        const size_t e = l.find(",\"e\":");
        out.push_back(std::to_string(j["f"].get<int64_t>()) + "|" + l.substr(e + 1, l.size() - e - 2));
    }
    return out;
}

// The script makes its changes inside frames 0 to 4; input is fed between frames, ahead of 5 and
// 6. The file is read after the inner scope has destroyed the world and then the trace, so the
// expected list also shows that tearing this world down adds no lines.
TEST(EventTrace, EveryKindOfEventInOrderAtItsFrame) {
    TempDir dir;
    const std::string path = dir.file("trace.jsonl");
    std::vector<float> clock, unscaled;
    {
        EventTrace trace(path);
        World w{sf::test::testContent()};
        trace.attach(w);
        w.loadScene("trace/events.json");  // data flags (Off, the disabled Image) are not events
        auto& script = w.createObject("Director").addComponent<Script>();
        GameObject *spark = nullptr, *lamp = nullptr;
        script.step = [&](int64_t f) {
            // Pushed once per step call, before the switch changes anything, so the index into
            // both vectors is the frame number as long as step runs once in each frame. The clock
            // checks at the end rely on that.
            clock.push_back(w.time().time());
            unscaled.push_back(w.time().unscaledTime());
            switch (f) {
                case 0:
                    w.log().write("hello \"world\"\n\ttab");
                    w.time().setTimeScale(0.5f);
                    w.time().setFixedDeltaTime(0.01f);
                    break;
                case 1:
                    lamp = w.find("Lamp");
                    lamp->setActive(false);
                    lamp->setActive(false);  // no change, no event
                    w.find("Label \"A\"")->getComponent<Image>()->setEnabled(true);
                    w.find("Label \"A\"")->getComponent<Text>()->setText("3 m");
                    w.find("Label \"A\"")->getComponent<Text>()->setText("3 m");
                    w.find("Sign")->getComponent<TextMesh>()->setText("0 m");  // same text: nothing
                    w.find("Sign")->getComponent<TextMesh>()->setText("12 m");
                    break;
                case 2:
                    spark = &w.instantiate(w.loadTemplate("trace/spark.json"), &w.find("Stage")->transform());
                    w.destroy(*spark);
                    // Destroying a component writes the owner's name and path plus a component
                    // field; destroying a whole object, as above, has no such field.
                    w.destroy(*w.find("Sign")->getComponent<TextMesh>());
                    break;
                case 3:
                    w.settings().setInt("Money", 120);
                    w.settings().setInt("Money", 120);  // unchanged: nothing committed
                    w.settings().setFloat("Best", 0.1f);
                    w.settings().setString("Name", "Zoë \"Z\"");
                    w.settings().deleteKey("Money");
                    w.settings().deleteAll();
                    break;
                case 4:
                    // One call gives two lines in this order: the log line haptic 6, then the
                    // haptic event with pattern 6.
                    Haptics::of(w).play(Haptics::HeavyImpact);
                    w.find("Speaker")->getComponent<AudioSource>()->play();
                    w.find("Rig")->getComponent<Animator>()->setFloat("Speed", 1.5f);
                    w.find("Rig")->getComponent<Animator>()->setInt("Mood", 3);
                    w.find("Rig")->getComponent<Animator>()->setBool("Stand", true);
                    w.find("Rig")->getComponent<Animator>()->setTrigger("Fall");
                    w.find("Rig")->getComponent<Animator>()->resetTrigger("Fall");
                    break;
            }
        };
        w.frame(kFrame);  // 0
        w.frame(kFrame);  // 1
        w.frame(kFrame);  // 2
        w.frame(kFrame);  // 3
        w.frame(kFrame);  // 4
        // Input given between frames belongs to the frame about to run: frame 4 is done, so the
        // press and both keys are stamped 5.
        w.input().press({10.5f, 20.25f});
        w.input().tapKey('a');
        w.input().tapKey(key::Escape);
        w.frame(kFrame);  // 5
        // A move writes no line of its own. Its point shows up in the release, which is expected
        // at 11, 21 and not at the press point 10.5, 20.25.
        w.input().move({11, 21});
        w.input().release();
        w.frame(kFrame);  // 6
        // The lambda captures spark and lamp by reference, and both are declared after the world,
        // so they are gone when its destructor runs. Clearing step keeps the lambda from being
        // called during teardown.
        script.step = nullptr;
    }
    const std::vector<std::string> want = {
        R"(0|"e":"log","line":"hello \"world\"\n\ttab")",
        R"(0|"e":"timeScale","value":0.5)",
        R"(0|"e":"fixedDeltaTime","value":0.01)",
        R"(1|"e":"active","name":"Lamp","path":"Stage/Lamp","on":false)",
        R"(1|"e":"enabled","type":"Image","path":"Canvas/Label \"A\"","on":true)",
        R"(1|"e":"text","path":"Canvas/Label \"A\"","text":"3 m")",
        R"(1|"e":"text","path":"Stage/Sign","text":"12 m")",
        R"(2|"e":"instantiate","template":"trace/spark.json","name":"Spark","path":"Stage/Spark")",
        R"(2|"e":"destroy","name":"Spark","path":"Stage/Spark")",
        R"(2|"e":"destroy","name":"Sign","path":"Stage/Sign","component":"TextMesh")",
        R"(3|"e":"setting","op":"write","key":"Money","type":"int","value":120)",
        R"(3|"e":"setting","op":"write","key":"Best","type":"float","value":0.1)",
        R"(3|"e":"setting","op":"write","key":"Name","type":"string","value":"Zoë \"Z\"")",
        R"(3|"e":"setting","op":"delete","key":"Money")",
        R"(3|"e":"setting","op":"deleteAll")",
        R"(4|"e":"log","line":"haptic 6")",
        R"(4|"e":"haptic","pattern":6)",
        R"(4|"e":"sound","clip":"Click","volume":0.5,"pitch":1.25)",
        R"(4|"e":"anim","path":"Rig","param":"Speed","type":"float","value":1.5)",
        R"(4|"e":"anim","path":"Rig","param":"Mood","type":"int","value":3)",
        R"(4|"e":"anim","path":"Rig","param":"Stand","type":"bool","value":true)",
        R"(4|"e":"anim","path":"Rig","param":"Fall","type":"trigger","value":true)",
        R"(4|"e":"anim","path":"Rig","param":"Fall","type":"trigger","value":false)",
        R"(5|"e":"input","what":"press","x":10.5,"y":20.25)",
        R"(5|"e":"input","what":"key","key":97)",
        R"(5|"e":"input","what":"key","key":27)",
        R"(6|"e":"input","what":"release","x":11,"y":21)",
    };
    const std::string text = readFile(path);
    // Comparing whole lists also catches extra lines, so the repeated setActive, setText and
    // setInt calls above are shown to be silent.
    EXPECT_EQ(framesAndEvents(text), want);

    // Clocks: the frame's scaled and unscaled time, exactly as the game read them.
    const auto ls = lines(text);
    ASSERT_EQ(ls.size(), want.size());
    for (size_t i = 0; i < ls.size(); ++i) {
        const auto j = nlohmann::json::parse(ls[i]);
        const auto f = j["f"].get<size_t>();
        // ASSERT and not EXPECT, because clock[f] and unscaled[f] below would read past the end
        // for a frame the script never saw.
        ASSERT_LT(f, clock.size());
        EXPECT_EQ(j["t"].get<float>(), clock[f]) << ls[i];
        EXPECT_EQ(j["ut"].get<float>(), unscaled[f]) << ls[i];
    }
    EXPECT_LT(clock[5] - clock[4], unscaled[5] - unscaled[4]);  // the half-speed clock is what "t" shows
}

TEST(EventTrace, FloatsAreShortestExactAndStringsEscaped) {
    struct Case {
        float v;
        const char* text;
    };
    // The cases are the edges of the format: a signed zero, a value that needs eight digits, the
    // smallest denormal, the largest finite float, and 2 to the power 24 written without an
    // exponent. NaN and infinity have no JSON number form, so they come out as quoted strings.
    const Case cases[] = {{0.0f, "0"},
                          {-0.0f, "-0"},
                          {1.0f / 3.0f, "0.33333334"},
                          {0.1f, "0.1"},
                          {1e-45f, "1e-45"},
                          {3.4028235e38f, "3.4028235e+38"},
                          {16777216.0f, "16777216"},
                          {std::nanf(""), "\"NaN\""},
                          {-INFINITY, "\"-Infinity\""}};
    for (const Case& c : cases) {
        std::string s;
        jsonl::number(s, c.v);
        EXPECT_EQ(s, c.text);
        if (std::isfinite(c.v)) {
            // from_chars leaves its output untouched when it fails, and no case has the value 1,
            // so a failed parse shows up as a mismatch.
            float back = 1;
            std::from_chars(s.data(), s.data() + s.size(), back);
            // Bits are compared because -0.0f == 0.0f is true and would hide a lost sign.
            EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(c.v)) << s;
        }
    }
    std::string s;
    // The length 11 is given because the text ends in a zero byte, which a plain C string would
    // drop: five bytes up to c, two control bytes, a carriage return, a two-byte UTF-8 letter and
    // the zero.
    jsonl::string(s, std::string_view("a\"b\\c\x01\x1f\r\xc3\xa9\0", 11));
    EXPECT_EQ(s, "\"a\\\"b\\\\c\\u0001\\u001f\\r\xc3\xa9\\u0000\"");
    EXPECT_EQ(nlohmann::json::parse(s).get<std::string>(),
              std::string_view("a\"b\\c\x01\x1f\r\xc3\xa9\0", 11));
}

// Runs the arena with a probe and a scripted drag; returns what the game did: its log, the ball's
// final pose to the bit and the label.
std::string runArena(EventTrace* trace) {
    World w{sf::test::testContent()};
    w.log().capture(true);
    if (trace) trace->attach(w);
    w.loadScene("trace/arena.json");
    w.find("Ball")->addComponent<ArenaProbe>();
    w.runFrames(40, kFrame);
    w.input().press({100, 480});
    for (int i = 0; i < 20; ++i) {
        w.frame(kFrame);
        // The move follows the frame, so the first frame sees the press alone. The pointer goes
        // from (100, 480) to (214, 518), and the last move reaches the game in the same frame as
        // the release.
        w.input().move({100.0f + 6.0f * static_cast<float>(i), 480.0f + 2.0f * static_cast<float>(i)});
    }
    w.input().release();
    w.input().tapKey('s');
    w.runFrames(30, kFrame);
    w.input().tapKey('n');
    w.runFrames(60, kFrame);
    std::string out;
    for (const auto& l : w.log().lines()) out += l + "\n";
    const Vec3 p = w.find("Ball")->transform().position();
    const Quat q = w.find("Ball")->transform().rotation();
    char buf[200];
    // %a prints in hexadecimal without rounding, so two poses that differ in the last bit give
    // different text.
    std::snprintf(buf, sizeof buf, "%a %a %a %a %a %a %a\n", p.x, p.y, p.z, q.x, q.y, q.z, q.w);
    out += buf;
    out += w.find("Label")->getComponent<Text>()->text();
    // The caller's trace outlives w, so without this the world's teardown would be traced too.
    if (trace) trace->detach();
    return out;
}

TEST(EventTrace, TracingDoesNotChangeWhatTheGameDoes) {
    TempDir dir;
    const std::string plain = runArena(nullptr);
    std::string traced;
    {
        EventTrace trace(dir.file("t.jsonl"));
        traced = runArena(&trace);
    }
    EXPECT_EQ(traced, plain);
    const std::string t = readFile(dir.file("t.jsonl"));
    // Guards against an empty comparison: the traced run must really have hit the floor and
    // instantiated something.
    EXPECT_NE(t.find("\"line\":\"hit Floor"), std::string::npos);
    EXPECT_NE(t.find("\"e\":\"instantiate\""), std::string::npos);
}

TEST(EventTrace, TeardownIsTracedWhenTheTraceOutlivesTheWorld) {
    TempDir dir;
    const std::string path = dir.file("t.jsonl");
    {
        // Declared before the world so that it is destroyed after it; the probe's last log line is
        // written while the world goes down and needs a live trace.
        EventTrace trace(path);
        World w{sf::test::testContent()};
        trace.attach(w);
        w.loadScene("trace/arena.json");
        w.find("Ball")->addComponent<ArenaProbe>();
        w.frame(kFrame);
        EXPECT_EQ(readFile(path).find("probe start"), std::string::npos);  // buffered until the next frame
        w.runFrames(3, kFrame);
        EXPECT_NE(readFile(path).find("probe start"), std::string::npos);  // flushed once per frame
    }
    const auto ls = lines(readFile(path));
    ASSERT_FALSE(ls.empty());
    // Four frames have run, 0 to 3, so teardown is stamped as frame 4 with four frame times on
    // both clocks: 4 / 60 = 0.06666667.
    EXPECT_EQ(ls.back(), R"({"f":4,"t":0.06666667,"ut":0.06666667,"e":"log","line":"probe gone"})");
}

TEST(EventTrace, DetachedTraceHearsNothingMore) {
    TempDir dir;
    // Here the world outlives the trace, the reverse of the teardown test, so a callback the trace
    // left behind would be called after its death.
    World w{sf::test::testContent()};
    {
        EventTrace trace(dir.file("t.jsonl"));
        trace.attach(w);
        w.log().write("one");
        trace.detach();
        w.log().write("two");
        w.time().setTimeScale(0.5f);
        w.createObject("x").setActive(false);
    }
    w.log().write("three");  // the trace is gone: its sink must stay quiet
    w.frame(kFrame);
    EXPECT_EQ(readFile(dir.file("t.jsonl")), "{\"f\":0,\"t\":0,\"ut\":0,\"e\":\"log\",\"line\":\"one\"}\n");
}

TEST(EventTrace, UnwritableFileIsAClearError) {
    try {
        EventTrace t("/nonexistent-dir/trace.jsonl");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/trace.jsonl"), std::string::npos);
    }
}

}  // namespace
}  // namespace sf::tracetest
