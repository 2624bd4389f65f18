/*
 * Runs animators on small rigs in fixed time steps and checks state names, poses, log lines and
 * clip events against values worked out from the test controllers. A typical test builds a rig,
 * runs one frame to enter the entry state, writes parameters and then runs the frames that a
 * transition needs. Frames last 0.25 s unless a test passes another step, so frame counts double
 * as times. Tests that compare several cases build a new World for each, so no parameter or clock
 * setting leaks over. The last two write content to a temporary folder to check loading and its
 * error messages.
 */
#include <filesystem>
#include <fstream>

#include "anim/anim_fixture.h"
#include "support/test_content.h"

namespace sf::test {
namespace {

// Receives clip events by name.
struct StepCounter final : Component {
    int calls = 0, last = 0;
    void Step(int v) {
        ++calls;
        last = v;
    }
    // Registers the method under the text name by which an event finds it.
    static void describe(TypeInfo<StepCounter>& t) { t.method("Step", &StepCounter::Step); }
};
SF_COMPONENT(StepCounter);

using AnimatorTest = AnimFixture;

TEST_F(AnimatorTest, BoolCrossfadeIsHalfwayAtHalfItsDurationThenSettles) {
    Animator& a = makeRig("anim/test_rig.json");
    frames(1);
    EXPECT_EQ(a.currentStateName(), "Idle");
    EXPECT_EQ(hand->localPosition(), Vec3(0, 1, 0));

    a.setBool("Stand", true);
    // The frame that sees the new parameter already advances the crossfade, so two frames give 2 x
    // 0.25 = 0.5 s.
    frames(2);  // a 1 s crossfade, 0.5 s in
    ASSERT_TRUE(a.isInTransition());
    EXPECT_EQ(a.nextStateName(), "Stand");
    EXPECT_FLOAT_EQ(a.transitionProgress(), 0.5f);
    // Idle holds the hand at y 1 and Stand at y 3, so halfway is 2.
    EXPECT_NEAR(hand->localPosition().y, 2.0f, 1e-5f);
    // Both ends are checked: 45 degrees from each of two rotations 90 degrees apart leaves only
    // the midpoint of the arc between them.
    EXPECT_NEAR(Quat::angle(arm->localRotation(), Quat::identity()), 45.0f, 1e-3f);
    EXPECT_NEAR(Quat::angle(arm->localRotation(), Quat::euler(90, 0, 0)), 45.0f, 1e-3f);

    frames(2);
    EXPECT_FALSE(a.isInTransition());
    EXPECT_EQ(a.currentStateName(), "Stand");
    // Compared exactly, because a finished transition must show the clip's own value and not the
    // rounding of a blend.
    EXPECT_EQ(arm->localEulerAngles().x, 90.0f);
    EXPECT_EQ(hand->localPosition(), Vec3(0, 3, 0));

    a.setBool("Stand", false);  // a cut back
    // One frame is enough here, as this transition has no blend to wait for.
    frames(1);
    EXPECT_EQ(a.currentStateName(), "Idle");
    EXPECT_EQ(hand->localPosition(), Vec3(0, 1, 0));
}

TEST_F(AnimatorTest, CrossfadeInterruptedMidwayBlendsOnFromTheFrozenPose) {
    Animator& a = makeRig("anim/test_rig.json");
    frames(1);
    a.setBool("Stand", true);
    frames(2);  // halfway from Idle to Stand: arm 45 degrees about x, hand at y 2
    // Taken before crossFade and before another frame runs, so it is the pose the new blend has to
    // start from.
    const Quat frozen = arm->localRotation();
    a.crossFade("Run", 1);
    // 0.5 s into the new 1 s blend. The hand goes from its frozen y 2 toward 1, hence 1.5.
    frames(2);
    EXPECT_EQ(a.nextStateName(), "Run");
    EXPECT_NEAR(hand->localPosition().y, 1.5f, 1e-5f);  // Run leaves the hand to its default, y 1
    const float toFrozen = Quat::angle(arm->localRotation(), frozen);
    const float toRun = Quat::angle(arm->localRotation(), Quat::euler(0, 0, 40));
    // The midpoint between the frozen rotation and Run's is equally far from both. A blend that
    // started from Idle or Stand instead would not pass this.
    EXPECT_NEAR(toFrozen, toRun, 1e-2f);
    frames(2);
    EXPECT_EQ(a.currentStateName(), "Run");
    EXPECT_EQ(arm->localEulerAngles().z, 40.0f);
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionItFires) {
    Animator& a = makeRig("anim/test_rig.json");
    frames(1);
    a.setTrigger("Fall");
    // A trigger reads as a bool that is true while it waits to be used.
    EXPECT_TRUE(a.getBool("Fall"));
    frames(1);
    EXPECT_EQ(a.currentStateName(), "Fall");
    EXPECT_FALSE(a.getBool("Fall"));
    // The frame that takes the transition also plays the new state for its full 0.25 s.
    EXPECT_NEAR(rig->transform().localPosition().y, -0.5f, 1e-6f);  // 0.25 s into a 0.5 s fall

    frames(3);  // the fall ends by exit time and does not come back
    EXPECT_EQ(a.currentStateName(), "Idle");
    EXPECT_EQ(rig->transform().localPosition(), Vec3(0, 0, 0));
    // A further second in Idle shows that the used trigger does not fire again.
    frames(4);
    EXPECT_EQ(a.currentStateName(), "Idle");

    // A trigger no transition could take stays set until reset.
    a.setTrigger("Fall");
    frames(1);
    a.setTrigger("Fall");  // already falling: "any" does not re-enter its own state
    frames(1);
    // The first trigger was consumed on entering Fall. This second one is still waiting, since
    // nothing could take it from there.
    EXPECT_TRUE(a.getBool("Fall"));
    // The reset has to come before the fall ends, or the waiting trigger would start another fall
    // from Idle.
    a.resetTrigger("Fall");
    frames(6);
    EXPECT_EQ(a.currentStateName(), "Idle");
}

TEST_F(AnimatorTest, FloatAndIntConditions) {
    struct Case {
        const char* param;
        float value;
        const char* state;
    } cases[] = {{"Speed", 0.6f, "Run"}, {"Speed", 0.5f, "Idle"}, {"Mood", 3, "Sulk"}, {"Mood", 2, "Idle"}};
    for (const Case& c : cases) {
        World fresh{sf::test::testContent()};
        GameObject& go = fresh.createObject("Rig");
        fresh.createObject("Arm", &go.transform());
        auto& a = go.addComponent<Animator>();
        a.controller = loadAnimatorController(fresh, "anim/test_rig.json");
        // Mood is an int parameter and a setter of the wrong type has no effect, so the table's
        // float is converted and sent through setInt.
        if (std::string_view(c.param) == "Mood")
            a.setInt(c.param, static_cast<int32_t>(c.value));
        else
            a.setFloat(c.param, c.value);
        // Parameters set before the first frame are already tested in that frame.
        fresh.frame(0.25f);
        EXPECT_EQ(a.currentStateName(), c.state) << c.param << " = " << c.value;
    }
}

TEST_F(AnimatorTest, LoopingClipWrapsWhileOneShotHoldsItsLastKey) {
    Animator& needle = makeRig("anim/needle.json", "Needle");
    // From here on arm belongs to Sulky; the needle is reached through its own reference.
    Animator& sulk = makeRig("anim/test_rig.json", "Sulky");
    sulk.setInt("Mood", 3);
    frames(5);  // 1.25 s
    // normalizedTime keeps counting across loops: 1.25 s of a 1 s clip is 1.25, not 0.25.
    EXPECT_FLOAT_EQ(needle.normalizedTime(), 1.25f);
    const Transform& nt = needle.transform();
    // The pose does wrap. 0.25 s is halfway up the 0.5 s rise from 270 to 297.3, which gives
    // 283.65.
    EXPECT_EQ(nt.localEulerAngles().x, 270.0f + (297.3f - 270.0f) * 0.5f);

    frames(8);
    EXPECT_EQ(sulk.currentStateName(), "Sulk");
    // Time runs on past the end of the one-shot clip while the scale stays at its last key.
    EXPECT_GT(sulk.normalizedTime(), 1.0f);
    EXPECT_EQ(arm->localScale(), Vec3(2, 2, 2));
}

TEST_F(AnimatorTest, EulerKeysReadBackExactlyAndLerpInSinglePrecision) {
    Animator& a = makeRig("anim/needle.json", "Needle");
    Transform& t = a.transform();
    const float lo = 270.0f, hi = 297.3f;
    for (int k = 1; k <= 16; ++k) {
        // 0.0625 is a power of two, so sixteen steps add up to 1 s with no rounding drift.
        frames(1, 0.0625f);
        // The modulo follows the loop: step 16 is time 0 again.
        const float time = static_cast<float>(k % 16) * 0.0625f;
        float want;
        // Times that fall on a key expect the key's value itself, since lo + (hi - lo) need not
        // round to exactly hi.
        if (time == 0.0f)
            want = lo;
        else if (time == 0.5f)
            want = hi;
        else if (time < 0.5f)
            want = lo + (hi - lo) * (time / 0.5f);
        else
            want = hi + (lo - hi) * ((time - 0.5f) / 0.5f);
        ASSERT_EQ(t.localEulerAngles().x, want) << "at " << time << " s";
        EXPECT_EQ(t.localEulerAngles().y, 0.0f);
    }
}

TEST_F(AnimatorTest, SpeedZeroAndTimeScaleZeroFreezeUnlessUnscaled) {
    struct Case {
        float speed, timeScale;
        AnimatorUpdateMode mode;
        bool advances;
    } cases[] = {{0, 1, AnimatorUpdateMode::Normal, false},
                 {1, 0, AnimatorUpdateMode::Normal, false},
                 {1, 0, AnimatorUpdateMode::UnscaledTime, true},
                 {0.5f, 1, AnimatorUpdateMode::Normal, true}};
    for (const Case& c : cases) {
        World fresh{sf::test::testContent()};
        auto& a = fresh.createObject("Needle").addComponent<Animator>();
        a.controller = loadAnimatorController(fresh, "anim/needle.json");
        a.updateMode = c.mode;
        // Starts the needle off its first key, so a frozen needle can be told from one that was
        // reset.
        fresh.frame(0.125f);
        const float x = a.transform().localEulerAngles().x, nt = a.normalizedTime();
        a.speed = c.speed;
        fresh.time().setTimeScale(c.timeScale);
        // At most 0.375 s further, to 0.5 s. That stays on the rising half, where no angle
        // repeats, so a needle that moved cannot show its old angle by chance.
        fresh.runFrames(3, 0.125f);
        EXPECT_EQ(a.normalizedTime() != nt, c.advances) << "speed " << c.speed << " scale " << c.timeScale;
        EXPECT_EQ(a.transform().localEulerAngles().x != x, c.advances);
    }
}

TEST_F(AnimatorTest, UnknownOrMistypedParameterIsLoggedOncePerNamePerAnimator) {
    Animator& a = makeRig("anim/test_rig.json");
    Animator& b = makeRig("anim/test_rig.json", "Other");
    for (int i = 0; i < 3; ++i) {
        a.setBool("Nope", true);
        a.setTrigger("Nope");
        a.setFloat("Stand", 1);  // a bool
    }
    b.setBool("Nope", true);
    frames(2);
    // One line for each animator, although the first one made six bad calls with this name through
    // two different setters.
    EXPECT_EQ(logLinesWith("\"Nope\""), 2u);
    // The first rig's own lines: one for "Nope" and one for "Stand".
    EXPECT_EQ(logLinesWith("'Rig'"), 2u);
    EXPECT_EQ(logLinesWith("\"Stand\" is a bool, not a float"), 1u);
    // The mistyped write was dropped, so the bool kept its value and started no transition.
    EXPECT_FALSE(a.getBool("Stand"));
    EXPECT_EQ(a.currentStateName(), "Idle");
}

TEST_F(AnimatorTest, ParameterHookSeesEveryWrite) {
    struct Rec {
        std::vector<std::string> seen;
    } rec;
    Animator::setParameterHook(
        w,
        [](void* ctx, const Animator& a, std::string_view name, AnimatorParameterType, float v) {
            static_cast<Rec*>(ctx)->seen.push_back(a.gameObject().name + ":" + std::string(name) + "=" +
                                                   std::to_string(v));
        },
        &rec);
    // The hook keeps a pointer to rec, so no parameter of this world may be written once rec is
    // gone.
    Animator& a = makeRig("anim/test_rig.json");
    a.setBool("Stand", true);
    a.setTrigger("Fall");
    a.setFloat("Unknown", 2.5f);
    a.resetTrigger("Fall");
    // No frame has run, so the hook is called from within the setters. It sees unknown names too,
    // and a trigger shows as 1 when set and 0 when reset.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"Rig:Stand=1.000000", "Rig:Fall=1.000000",
                                                  "Rig:Unknown=2.500000", "Rig:Fall=0.000000"}));
}

TEST_F(AnimatorTest, ClipEventsCallMethodsOnTheObjectOncePerLoop) {
    makeRig("anim/test_rig.json");
    auto& counter = rig->addComponent<StepCounter>();
    frames(1);
    EXPECT_EQ(counter.calls, 0);
    frames(1);  // 0.5 s: the event's time
    EXPECT_EQ(counter.calls, 1);
    // 2 is the argument the clip's event carries.
    EXPECT_EQ(counter.last, 2);
    // Now 1.5 s in all: the event at 0.5 s of the second loop has passed, and each loop has called
    // once.
    frames(4);
    EXPECT_EQ(counter.calls, 2);
}

TEST_F(AnimatorTest, ReenablingRestartsAtEntryUnlessStateIsKept) {
    for (bool keep : {false, true}) {
        World fresh{sf::test::testContent()};
        GameObject& go = fresh.createObject("Rig");
        fresh.createObject("Arm", &go.transform());
        auto& a = go.addComponent<Animator>();
        a.controller = loadAnimatorController(fresh, "anim/test_rig.json");
        a.keepAnimatorStateOnDisable = keep;
        a.setBool("Stand", true);
        // 1.5 s, enough to complete the 1 s crossfade before the object is switched off.
        fresh.runFrames(6, 0.25f);
        ASSERT_EQ(a.currentStateName(), "Stand");
        go.setActive(false);
        go.setActive(true);
        fresh.frame(0.25f);
        EXPECT_EQ(a.currentStateName(), keep ? "Stand" : "Idle") << "keep " << keep;
        // Parameters follow the same rule as the state. Were the bool to survive a restart, the
        // animator would head for Stand again.
        EXPECT_EQ(a.getBool("Stand"), keep);
    }
}

TEST_F(AnimatorTest, MissingBoneIsLoggedOnceAndTheRestStillAnimates) {
    GameObject& go = w.createObject("Rig");
    Transform& a1 = w.createObject("Arm", &go.transform()).transform();  // no Hand below
    auto& a = go.addComponent<Animator>();
    a.controller = loadAnimatorController(w, "anim/test_rig.json");
    a.setBool("Stand", true);
    // Six frames of animating without the bone still log one line, and 1.5 s lets the arm reach
    // its full 90 degrees.
    frames(6);
    EXPECT_EQ(logLinesWith("no bone \"Arm/Hand\""), 1u);
    EXPECT_EQ(a1.localEulerAngles().x, 90.0f);
}

TEST_F(AnimatorTest, ControllerLoadsFromSceneData) {
    const auto dir = std::filesystem::temp_directory_path() / "slapfly-anim-scene";
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "anim");
    // Overwriting allows for a folder left behind by a run that stopped before its cleanup.
    std::filesystem::copy_file(std::string(SLAPFLY_CONTENT_DIR) + "/anim/needle.json",
                               dir / "anim/needle.json", std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir / "scenes/meter.json")
        << R"({"objects": [{"id": "n", "name": "TimerNeedle", "components": [
        {"type": "Animator", "controller": "anim/needle.json", "speed": 2}]}]})";
    std::ofstream(dir / "scenes/bad.json") << R"({"objects": [{"name": "X", "components": [
        {"type": "Animator", "controller": "anim/none.json"}]}]})";
    WorldOptions o;
    o.contentDir = dir.string();
    World sw(o);
    sw.loadScene("scenes/meter.json");
    GameObject* n = sw.find("TimerNeedle");
    ASSERT_TRUE(n);
    sw.frame(0.125f);
    // The scene's speed of 2 turns 0.125 s into 0.25 of the 1 s clip.
    EXPECT_EQ(n->getComponent<Animator>()->normalizedTime(), 0.25f);
    EXPECT_EQ(n->transform().localEulerAngles().x, 270.0f + (297.3f - 270.0f) * 0.5f);
    try {
        sw.loadScene("scenes/bad.json");
        FAIL() << "missing controller accepted";
    } catch (const LoadError& e) {
        // The message must give the scene file, then the place inside it, and it shows the path
        // under "content/" and not the real temporary folder.
        EXPECT_NE(std::string(e.what()).find("content/scenes/bad.json: /objects/0/components/0/controller"),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("anim/none.json"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(AnimatorTest, BadControllerFilesNameFileAndLocation) {
    const auto dir = std::filesystem::temp_directory_path() / "slapfly-anim-bad";
    std::filesystem::create_directories(dir / "anim");
    WorldOptions o;
    o.contentDir = dir.string();
    World bw(o);
    // A valid clip, so that in the case using it the entry name is the only thing wrong.
    const std::string clip =
        R"({"name": "C", "tracks": [{"bone": "A", "property": "rotation", "keys": [{"time": 0, "value": [0,0,0]}]}]})";
    struct Case {
        std::string json;
        const char* expect;
    } cases[] = {
        {"{", "not valid JSON"},
        {R"({"states": []})", "/states: a controller needs at least one state"},
        {R"({"states": [{"name": "A"}], "stats": 1})", "/stats: unknown field \"stats\""},
        {R"({"states": [{"name": "A", "clip": "Nope"}]})", "/states/0/clip: no clip named \"Nope\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})",
         "/transitions/0/to: no state named \"B\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
         "/transitions/0: a transition needs conditions"},
        {R"({"parameters": [{"name": "S", "type": "float"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "S", "mode": "if"}]}]})",
         "/transitions/0/conditions/0/mode: parameter \"S\" is a float"},
        {R"({"parameters": [{"name": "S", "type": "vector"}], "states": [{"name": "A"}]})",
         "/parameters/0/type: expected float"},
        {R"({"clips": [{"name": "C", "tracks": [{"bone": "A", "property": "rotation",
             "keys": [{"time": 0.5, "value": [0,0,0]}, {"time": 0.2, "value": [1,0,0]}]}]}], "states": [{"name": "A"}]})",
         "/clips/0/tracks/0/keys/1/time: key times must increase"},
        {R"({"clips": [{"name": "C", "tracks": [{"bone": "A", "property": "rotation", "keys": [{"time": 0, "value": [0,0]}]}]}],
             "states": [{"name": "A"}]})",
         "/clips/0/tracks/0/keys/0/value: expected an array of 3 numbers"},
        {R"({"clips": [)" + clip + R"(], "states": [{"name": "A", "clip": "C"}], "entry": "Z"})",
         "/entry: no state named \"Z\""},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "anim/bad" + std::to_string(i++) + ".json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the loader opens the file.
        std::ofstream(dir / name) << c.json;
        try {
            loadAnimatorController(bw, name);
            // Unlike FAIL, this does not leave the test, so the remaining cases and the cleanup
            // still run.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const LoadError& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("content/" + name), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
        }
    }
    EXPECT_THROW(loadAnimatorController(bw, "../outside.json"), LoadError);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sf::test
