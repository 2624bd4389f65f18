// Malformed scenes and templates: a LoadError naming the file and the JSON location, and nothing left behind.
#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace sft {
namespace {

struct BadFile {
    const char* name;
    const char* text;   // a scene, or a template when `asTemplate`
    // Normally a bare JSON pointer into the file being loaded. When the fault lies in a nested
    // template it starts with "content/" and names that inner file as well.
    const char* where;  // the JSON location the message must name
    const char* what;   // a word of the explanation
    bool asTemplate = false;
};

// One object whose first component is a FieldProbe with the given fields.
#define PROBE(fields) \
    R"({"objects": [{"id": "o", "name": "O", "components": [{"type": "FieldProbe", )" fields "}]}]}"

// PROBE joins its argument to the surrounding literals, so PROBE(R"("Speed": "fast")") is a scene
// with one FieldProbe whose Speed is a string, at /objects/0/components/0/Speed. Rows that need
// another layout write the whole scene. Some put valid objects or components before the bad one,
// so that the reported index is not simply 0 and there is something to clean up. The reference
// rows fail later than the type rows, when ids are looked up.
const BadFile kCases[] = {
    {"UnknownComponentType", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
     "/objects/0/components/0/type", "Nope"},
    {"UnknownField",
     R"({"objects": [{"name": "O", "components": [{"type": "EchoProbe"}, {"type": "FieldProbe", "Speeed": 3}]}]})",
     "/objects/0/components/1/Speeed", "unknown field"},
    {"UnknownObjectField", R"({"objects": [{"name": "O", "colour": 3}]})", "/objects/0/colour", "unknown"},
    {"UnknownSceneField", R"({"objects": [], "extra": 1})", "/extra", "unknown field"},
    {"WrongTypeInt", PROBE(R"("Speed": "fast")"), "/objects/0/components/0/Speed", "whole number"},
    {"WrongTypeBool", PROBE(R"("Flag": 1)"), "/objects/0/components/0/Flag", "true or false"},
    {"WrongTypeVector", PROBE(R"("Dir": [1, 2])"), "/objects/0/components/0/Dir", "array of 3"},
    {"WrongTypeInVector", PROBE(R"("Dir": [1, "2", 3])"), "/objects/0/components/0/Dir/1", "number"},
    {"WrongTypeList", PROBE(R"("Counts": [1, 2.5])"), "/objects/0/components/0/Counts/1", "whole number"},
    {"WrongTypeRecord", PROBE(R"("Points": [{"at": [0, 0, 0], "wait": 1}])"),
     "/objects/0/components/0/Points/0/wait", "unknown field"},
    {"EnumNotANumber", PROBE(R"("Mode": "Run")"), "/objects/0/components/0/Mode", "enumeration"},
    {"IntTooBig", PROBE(R"("Speed": 3000000000)"), "/objects/0/components/0/Speed", "32-bit"},
    {"IntTooSmall", PROBE(R"("Speed": -3000000000)"), "/objects/0/components/0/Speed", "32-bit"},
    {"IntHugeUnsigned", PROBE(R"("Speed": 18446744073709551615)"), "/objects/0/components/0/Speed", "32-bit"},
    {"IntHugeWhole", PROBE(R"("Speed": 1e20)"), "/objects/0/components/0/Speed", "32-bit"},
    {"LayerOutOfRange", R"({"objects": [{"layer": 40}]})", "/objects/0/layer", "0..31"},
    {"HugeFloat", PROBE(R"("Power": 1e39)"), "/objects/0/components/0/Power", "32-bit float"},
    {"HugePosition", R"({"objects": [{"position": [0, -1e300, 0]}]})", "/objects/0/position/1",
     "32-bit float"},
    {"MissingReference", PROBE(R"("Target": "#nobody")"), "/objects/0/components/0/Target", "nobody"},
    {"ReferenceNotHash", PROBE(R"("Target": "o")"), "/objects/0/components/0/Target", "#id"},
    {"MissingChildPath", PROBE(R"("Target": "#o/Nope")"), "/objects/0/components/0/Target", "Nope"},
    {"ReferenceOfWrongKind",
     R"({"objects": [{"components": [{"type": "FieldProbe", "Peer": "#e"}]}, {"id": "e", "components": [{"type": "EchoProbe"}]}]})",
     "/objects/0/components/0/Peer", "FieldProbe"},
    {"TemplatePathUp", PROBE(R"("Spawn": "../outside.json")"), "/objects/0/components/0/Spawn",
     "leaves content/"},
    {"TemplatePathUpInside", PROBE(R"("Spawn": "templates/../../outside.json")"),
     "/objects/0/components/0/Spawn", "leaves content/"},
    {"TemplateFileMissing", PROBE(R"("Spawn": "templates/none.json")"), "/objects/0/components/0/Spawn",
     "cannot be read"},
    {"TemplatePathAbsolute", PROBE(R"("Spawn": "/etc/passwd")"), "/objects/0/components/0/Spawn", "relative"},
    {"TemplatePathThroughLink", PROBE(R"("Spawn": "link/outside.json")"), "/objects/0/components/0/Spawn",
     "leaves content/"},
    {"NestedTemplatePathUp", R"({"objects": [{"template": "../outside.json"}]})", "/objects/0/template",
     "leaves content/"},
    {"NestedTemplateThroughLink", R"({"objects": [{"template": "link/outside.json"}]})",
     "/objects/0/template", "leaves content/"},
    {"DuplicateObjectId", R"({"objects": [{"id": "a"}, {"id": "b", "children": [{"id": "a"}]}]})",
     "/objects/1/children/0/id", "twice"},
    {"DuplicateComponentId",
     R"({"objects": [{"id": "a", "components": [{"type": "EchoProbe", "id": "a"}]}]})",
     "/objects/0/components/0/id", "twice"},
    {"BadColourString", PROBE(R"("Tint": "#12345")"), "/objects/0/components/0/Tint", "colour"},
    {"BadColourName", PROBE(R"("Tint": "red")"), "/objects/0/components/0/Tint", "colour"},
    {"BadColourArray", PROBE(R"("Tint": [1, 0])"), "/objects/0/components/0/Tint", "array of 3 to 4"},
    {"GradientMode", PROBE(R"("Fade": {"mode": 2})"), "/objects/0/components/0/Fade/mode", "mode"},
    {"GradientKeyTime", PROBE(R"("Fade": {"colors": [{"time": 1.5, "color": [1, 1, 1]}]})"),
     "/objects/0/components/0/Fade/colors/0", "0..1"},
    {"GradientKeyOrder",
     PROBE(R"("Fade": {"alphas": [{"time": 0.5, "alpha": 1}, {"time": 0.2, "alpha": 0}]})"),
     "/objects/0/components/0/Fade/alphas/1", "order"},
    {"GradientKeyShape", PROBE(R"("Fade": {"colors": [{"time": 0, "colour": [1, 1, 1]}]})"),
     "/objects/0/components/0/Fade/colors/0", "color"},
    {"GradientField", PROBE(R"("Fade": {"keys": []})"), "/objects/0/components/0/Fade/keys", "keys"},
    {"GradientBadColour", PROBE(R"("Fade": {"colors": [{"time": 0, "color": "blue"}]})"),
     "/objects/0/components/0/Fade/colors/0", "colour"},
    {"CallUnknownMethod", PROBE(R"("OnHit": [{"target": "#o", "method": "Explode"}])"),
     "/objects/0/components/0/OnHit/0", "Explode"},
    {"CallUnknownPublishedMethod", PROBE(R"("OnHit": [{"type": "HubProbe", "method": "Explode"}])"),
     "/objects/0/components/0/OnHit/0", "Explode"},
    {"CallUnpublishedType", PROBE(R"("OnHit": [{"type": "EchoProbe", "method": "Hit"}])"),
     "/objects/0/components/0/OnHit/0", "published"},
    {"CallIntGetsString", PROBE(R"("OnHit": [{"target": "#o", "method": "SetSpeed", "arg": "x"}])"),
     "/objects/0/components/0/OnHit/0/arg", "whole number"},
    {"CallFloatGetsBool", PROBE(R"("OnHit": [{"target": "#o", "method": "SetPower", "arg": true}])"),
     "/objects/0/components/0/OnHit/0/arg", "number"},
    {"CallStringMissing", PROBE(R"("OnHit": [{"target": "#o", "method": "Say"}])"),
     "/objects/0/components/0/OnHit/0/arg", "string"},
    {"CallNoArgGetsOne", PROBE(R"("OnHit": [{"target": "#o", "method": "Hit", "arg": 1}])"),
     "/objects/0/components/0/OnHit/0/arg", "no argument"},
    {"CallSetActiveGetsNumber", PROBE(R"("OnHit": [{"target": "#o", "method": "SetActive", "arg": 1}])"),
     "/objects/0/components/0/OnHit/0/arg", "true or false"},
    {"CallMissingTarget", PROBE(R"("OnHit": [{"target": "#gone", "method": "Hit"}])"),
     "/objects/0/components/0/OnHit/0/target", "gone"},
    {"CallBothTargetAndType", PROBE(R"("OnHit": [{"target": "#o", "type": "HubProbe", "method": "Ping"}])"),
     "/objects/0/components/0/OnHit/0", "either"},
    {"LaterObjectFails",
     R"({"objects": [{"name": "Fine", "components": [{"type": "LifecycleRecorder"}], "children": [{"name": "Kid"}]},
                     {"name": "Bad", "children": [{"name": "Worse", "components": [{"type": "FieldProbe", "Speed": true}]}]}]})",
     "/objects/1/children/0/components/0/Speed", "whole number"},
    {"ResolveFailsAfterEverythingIsBuilt",
     R"({"objects": [{"name": "A", "children": [{"name": "B"}]}, {"template": "templates/ok.json"},
                     {"components": [{"type": "FieldProbe", "Target": "#missing"}]}]})",
     "/objects/2/components/0/Target", "missing"},
    {"BrokenNestedTemplate", R"({"objects": [{"name": "A"}, {"template": "templates/broken.json"}]})",
     "content/templates/broken.json: /components/0/Speed", "whole number"},
    {"TemplateIncludesItself", R"({"id": "me", "children": [{"template": "templates/self.json"}]})",
     "/children/0/template", "itself", true},
    {"TemplatesIncludeEachOther", R"({"objects": [{"template": "templates/ping.json"}]})",
     "/children/0/template", "itself"},
    {"NotJson", R"({"objects": [)", "content/", "JSON"},
    {"NotAScene", R"([1, 2])", "/", "objects"},
};
#undef PROBE

// A scratch content folder with good, broken and self-including templates.
class ScratchTemplates : public EngineTest {
protected:
    // Builds the folder that all rows share and points the world at it. The bad file of a row is
    // written later by the test itself, which works because files are read when they are loaded.
    void SetUp() override {
        namespace fs = std::filesystem;
        // Loaded after each refused file to show that the world still works; it holds exactly one
        // root object.
        scratch_.write("scenes/ok_scene.json", R"({"objects": [{"template": "templates/ok.json"}]})");
        // Carries a recorder, so that building it and running its callbacks would show up in the
        // events.
        scratch_.write("templates/ok.json",
                       R"({"name": "Ok", "components": [{"type": "LifecycleRecorder"}]})");
        // Valid JSON with a list where a whole number belongs: the fault appears when the fields
        // are read, not when the text is parsed.
        scratch_.write("templates/broken.json",
                       R"({"name": "Broken", "components": [{"type": "FieldProbe", "Speed": []}]})");
        // The shortest cycle, a template that has itself as a child.
        scratch_.write("templates/self.json",
                       R"({"id": "me", "children": [{"template": "templates/self.json"}]})");
        // A cycle through two files, which a check of the direct parent alone would miss.
        scratch_.write("templates/ping.json",
                       R"({"name": "Ping", "children": [{"template": "templates/pong.json"}]})");
        scratch_.write("templates/pong.json",
                       R"({"name": "Pong", "children": [{"template": "templates/ping.json"}]})");
        // These two name each other through a field instead of a child, so the cycle shows up only
        // once the named template is built.
        scratch_.write("templates/spawn_a.json",
                       R"({"components": [{"type": "FieldProbe", "Spawn": "templates/spawn_b.json"}]})");
        scratch_.write("templates/spawn_b.json",
                       R"({"components": [{"type": "FieldProbe", "Spawn": "templates/spawn_a.json"}]})");
        // Breaks off in the middle, so it fails in the parser before any field is looked at.
        scratch_.write("templates/not_json.json", R"({"name": )");
        // A folder beside content/ whose name starts the same, reached through a link inside content/.
        fs::create_directories(scratch_.root() + "/content-outside");
        // The folder name begins with "content", so a check that merely compares the leading
        // characters of the two paths would take this file for one inside content/.
        std::ofstream(scratch_.root() + "/content-outside/outside.json") << R"({"name": "Outside"})";
        // A file really exists where "../outside.json" leads. The refusal must therefore come from
        // the path rule and not from a failed read.
        std::ofstream(scratch_.root() + "/outside.json") << R"({"name": "Outside"})";
        // The path "link/outside.json" has no ".." in it; that it leaves content/ shows only when
        // the link is followed.
        fs::create_symlink(scratch_.root() + "/content-outside", scratch_.content() + "/link");
        sf::WorldOptions o;
        o.contentDir = scratch_.content();
        // Replaces the world with one that reads from the scratch folder; without it the tests
        // would load from the content folder the world had before.
        reset(o);
    }
    ScratchContent scratch_;
};

class LoaderErrors : public ScratchTemplates, public ::testing::WithParamInterface<BadFile> {};

TEST_P(LoaderErrors, AreRefusedNamingFileAndLocationWithNothingLeftBehind) {
    const BadFile& c = GetParam();
    // The file is named after its row, so the name expected in the message differs from row to
    // row.
    const std::string rel = std::string(c.asTemplate ? "templates/" : "scenes/") + c.name + ".json";
    scratch_.write(rel, c.text);
    std::string msg;
    try {
        if (c.asTemplate)
            world().loadTemplate(rel);
        else
            world().loadScene(rel);
        // Reached only when the load returns normally. The message then stays empty, and the
        // checks below fail too.
        ADD_FAILURE() << "loaded without an error";
    } catch (const sf::LoadError& e) {
        msg = e.what();
    }
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the loaded file, even if the fault lies in a nested one.
    EXPECT_EQ(msg.rfind("content/" + rel + ": ", 0), 0u) << msg;
    std::string where = c.where;
    // The separators on both sides make the location match as a whole: "/objects/0" would
    // otherwise be found inside "/objects/0/layer". A location that names its own file is searched
    // for as it stands.
    if (where.rfind("content/", 0) != 0) where = ": " + where + ": ";
    EXPECT_NE(msg.find(where), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.what), std::string::npos) << msg;
    // The world was empty before the load, so a single object left over would be counted here.
    EXPECT_EQ(world().objectCount(), 0u) << "half-built objects remain";
    // The recorders in some rows would have written their Awake here. An empty list shows that no
    // callback runs until the whole file has been accepted.
    EXPECT_TRUE(events().empty()) << "game code ran for a refused file";
    // The world is still usable.
    EXPECT_EQ(world().loadScene("scenes/ok_scene.json").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, LoaderErrors, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadFile>& i) {
                             // The row name serves as test name and as file name, so it must be
                             // unique and made of letters and digits.
                             return std::string(i.param.name);
                         });

// A template a scene's field names is built for the first time between frames or at its first use,
// whichever comes first; either way its error reads as if the scene had failed at that field.
struct BadNamedTemplate {
    const char* name;
    const char* path;   // the template the scene's field names
    const char* where;  // the inner file and location the message must name
    const char* what;
};

// In the last row the field in spawn_a leads to spawn_b, whose own field leads back to spawn_a.
// The fault is reported in spawn_b, where the circle closes, and the explanation lists the whole
// chain with the first file at both ends.
const BadNamedTemplate kNamed[] = {
    {"Broken", "templates/broken.json", "content/templates/broken.json: /components/0/Speed", "whole number"},
    {"NotJson", "templates/not_json.json", "content/templates/not_json.json: not valid JSON", "end of input"},
    {"SpawnEachOther", "templates/spawn_a.json", "content/templates/spawn_b.json: /components/0/Spawn",
     "templates/spawn_a.json -> templates/spawn_b.json -> templates/spawn_a.json"},
};

class NamedTemplateErrors : public ScratchTemplates, public ::testing::WithParamInterface<BadNamedTemplate> {
protected:
    // Instantiates p, which must fail leaving nothing behind; returns the message.
    std::string refused(const sf::Prefab& p) {
        // Compared with the count before the call and not with zero, because the scene that names
        // the template is already loaded.
        const size_t before = world().objectCount();
        std::string msg;
        try {
            world().instantiate(p);
            // Reached only if the template was built after all; the empty message returned then
            // fails the comparisons in the test as well.
            ADD_FAILURE() << "instantiated without an error";
        } catch (const sf::LoadError& e) {
            msg = e.what();
        }
        EXPECT_EQ(world().objectCount(), before) << "half-built objects remain";
        return msg;
    }
};

// Covers both ways a bad template can be discovered, and shows that the failure is remembered:
// later uses give the same text and the check between frames does not take it up again.
TEST_P(NamedTemplateErrors, AreOneLogLineBetweenFramesAndTheSameErrorAtEveryUse) {
    const BadNamedTemplate& c = GetParam();
    // Splices the template path into a scene with one FieldProbe, so the field at fault is
    // /objects/0/components/0/Spawn in each row.
    scratch_.write("scenes/names.json",
                   std::string(R"({"objects": [{"components": [{"type": "FieldProbe", "Spawn": ")") + c.path +
                       R"("}]}]})");
    // The message opens with the scene and the field that names the template; the inner file and
    // the cause follow after this prefix.
    const std::string prefix =
        std::string("content/scenes/names.json: /objects/0/components/0/Spawn: template ") + c.path +
        " is not usable: ";
    // Each order gets its own world, since a failure found in the first pass would already be
    // known in the second.
    for (bool checkFirst : {true, false}) {
        SCOPED_TRACE(checkFirst ? "checked between frames first" : "used first");
        sf::WorldOptions o;
        o.contentDir = scratch_.content();
        reset(o);
        auto roots = world().loadScene("scenes/names.json");  // loads: the template is not built yet
        ASSERT_EQ(roots.size(), 1u);
        const sf::Prefab& spawn = roots[0]->getComponent<FieldProbe>()->Spawn;
        // The field is set although its template is unusable, so a check of the field alone does
        // not reveal the fault.
        ASSERT_TRUE(spawn);
        std::string first;
        if (checkFirst) {
            // Returns true because there was a template to try. The failure goes to the log as one
            // line instead of being thrown.
            EXPECT_TRUE(world().checkNextTemplate());
            ASSERT_EQ(world().log().lines().size(), 1u);
            first = world().log().lines()[0];
        } else {
            // Here the first use builds the template, so the same text arrives as an exception.
            first = refused(spawn);
        }
        EXPECT_EQ(first.rfind(prefix, 0), 0u) << first;
        EXPECT_NE(first.find(c.where), std::string::npos) << first;
        EXPECT_NE(first.find(c.what), std::string::npos) << first;
        // Nothing is left to try, whether the failure was found by the check or by a use.
        EXPECT_FALSE(world().checkNextTemplate()) << "a known failure is not tried again";
        // The whole text has to match, so a logged line and a thrown message must not differ in
        // wording.
        EXPECT_EQ(refused(spawn), first);
        // One line after the check between frames, and at most one when the template was used
        // first: repeated uses do not fill the log.
        EXPECT_LE(world().log().lines().size(), 1u);
        EXPECT_TRUE(events().empty()) << "game code ran for a refused template";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NamedTemplateErrors, ::testing::ValuesIn(kNamed),
                         [](const ::testing::TestParamInfo<BadNamedTemplate>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace sft
