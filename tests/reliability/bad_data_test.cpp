// Malformed scenes and templates through the program: exit code 1 and one message naming the file
// and the JSON location, never a crash. The loader's own table (tests/engine) covers the many field
// kinds in-process; these are the process path and the cases it has no row for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "reliability/game_process.h"
#include "support/test_content.h"

namespace rel {
namespace {

struct BadScene {
    const char* name;
    const char* scene;  // --scene, relative to content/
    const char* where;  // the file and location the message must name
    const char* what;   // a word of the explanation
};

const BadScene kCases[] = {
    {"HugeNumber", "reliability/huge_number.json",
     "content/reliability/huge_number.json: not valid JSON: line 3, column 20", "overflow"},
    {"NanLiteral", "reliability/nan_literal.json", "content/reliability/nan_literal.json: not valid JSON",
     "line 1, column"},
    {"NanString", "reliability/nan_string.json", "content/reliability/nan_string.json: /objects/0/position/0",
     "number"},
    {"Empty", "reliability/empty.json", "content/reliability/empty.json: not valid JSON", "end of input"},
    {"MissingTemplateFile", "reliability/missing_template.json",
     "content/reliability/missing_template.json: /objects/1/template",
     "no_such_template.json: cannot be read"},
    {"BrokenLevelTemplate", "reliability/broken_level.json",
     "content/reliability/broken_level_template.json: /children/0/components/0/ThrowForce", "number"},
    {"MissingMaterial", "reliability/missing_material.json",
     "content/reliability/missing_material.json: /objects/0/components/0/materials/0",
     "no_such_material.json"},
    {"MissingSound", "reliability/missing_sound.json",
     "content/reliability/missing_sound.json: /objects/0/components/0/clip", "no_such.wav"},
    {"UnknownComponent", "reliability/unknown_component.json",
     "content/reliability/unknown_component.json: /objects/0/components/1/type", "Slapper"},
    {"DanglingReference", "reliability/dangling_reference.json",
     "content/reliability/dangling_reference.json: /objects/0/components/0/CheaterRB", "#ragdoll"},
    {"SceneLeavesContent", "../README.md", "scene: path \"../README.md\"", "leaves content/"},
    {"SceneAbsolute", "/etc/passwd", "scene: path \"/etc/passwd\"", "relative"},
    {"NoSuchScene", "scenes/no_such_scene.json", "content/scenes/no_such_scene.json", "cannot be read"},
};

class BadData : public ::testing::TestWithParam<BadScene> {};

TEST_P(BadData, IsRefusedWithExitOneAndOneLineNamingFileAndLocation) {
    const BadScene& c = GetParam();
    TempDir dir;
    Outcome o = run({{"--headless", "--frames", "5", "--data-dir", dir / "data", "--content-dir",
                      sf::test::testContentDir(), "--scene", c.scene},
                     dir / "log.txt"});
    EXPECT_EQ(o.signal, 0) << o.output;
    EXPECT_EQ(o.exitCode, 1) << o.output;
    const auto lines = linesWith(o.output, c.where);
    ASSERT_EQ(lines.size(), 1u) << o.output;
    EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Table, BadData, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadScene>& i) {
                             return std::string(i.param.name);
                         });

// Files that are no data files, and data that would run the loader out of stack: laid out for each row
// in a content folder of its own, which the game is pointed at.
struct HostileFile {
    const char* name;
    void (*lay)(const TempDir& dir);  // writes under dir/content
    const char* flag;                 // --scene or --replay
    const char* file;                 // its value: relative to content/ for a scene, else under dir
    const char* where;                // the file and location the message must name
    const char* what;                 // a word of the explanation
};

std::string nestedChildren(int depth) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
}

void writeIn(const TempDir& dir, const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir / rel).parent_path());
    writeFile(dir / rel, text);
}

void poolerOf(const TempDir& dir, const std::string& rel, const std::string& pooled) {
    writeIn(
        dir, "content/" + rel,
        R"({"name": "Pooled", "components": [{"type": "ObjectPooler", "Pools": [{"tag": "t", "templateObject": ")" +
            pooled + R"(", "size": 1, "StartT": 0}]}]})");
}

void sceneOf(const TempDir& dir, const std::string& tpl) {
    writeIn(dir, "content/scenes/s.json", R"({"objects": [{"template": ")" + tpl + R"("}]})");
}

const HostileFile kHostile[] = {
    {"ChildrenNestedFiftyThousandDeep",
     [](const TempDir& d) { writeIn(d, "content/scenes/deep.json", nestedChildren(50000)); }, "--scene",
     "scenes/deep.json", "content/scenes/deep.json: /objects/0/children/0/children/0/", "nested more than"},
    {"TemplatePoolsItself",
     [](const TempDir& d) {
         poolerOf(d, "templates/self.json", "templates/self.json");
         sceneOf(d, "templates/self.json");
     },
     "--scene", "scenes/s.json", "content/scenes/s.json: /objects/0/template",
     "templates/self.json -> templates/self.json"},
    {"TemplatesPoolEachOther",
     [](const TempDir& d) {
         poolerOf(d, "templates/a.json", "templates/b.json");
         poolerOf(d, "templates/b.json", "templates/a.json");
         sceneOf(d, "templates/a.json");
     },
     "--scene", "scenes/s.json", "content/scenes/s.json: /objects/0/template",
     "templates/a.json -> templates/b.json -> templates/a.json"},
    {"SceneIsADirectory",
     [](const TempDir& d) { std::filesystem::create_directories(d / "content/scenes/s.json"); }, "--scene",
     "scenes/s.json", "content/scenes/s.json", "is a directory"},
    {"SceneIsAPipe",
     [](const TempDir& d) {
         std::filesystem::create_directories(d / "content/scenes");
         ASSERT_EQ(mkfifo((d / "content/scenes/s.json").c_str(), 0644), 0);
     },
     "--scene", "scenes/s.json", "content/scenes/s.json", "not a regular file"},
    {"NestedTemplateIsAPipe",
     [](const TempDir& d) {
         std::filesystem::create_directories(d / "content/templates");
         ASSERT_EQ(mkfifo((d / "content/templates/t.json").c_str(), 0644), 0);
         sceneOf(d, "templates/t.json");
     },
     "--scene", "scenes/s.json", "content/scenes/s.json: /objects/0/template", "not a regular file"},
    {"ReplayOfDevZero", [](const TempDir&) {}, "--replay", "/dev/zero", "/dev/zero", "not a regular file"},
    {"ReplayIsADirectory", [](const TempDir& d) { std::filesystem::create_directories(d / "rec"); },
     "--replay", "rec", "rec: is a directory", "input recording"},
    {"ReplayIsAPipe", [](const TempDir& d) { ASSERT_EQ(mkfifo((d / "rec").c_str(), 0644), 0); }, "--replay",
     "rec", "rec: is not a regular file", "input recording"},
};

class HostileFiles : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileFiles, AreRefusedPromptlyWithExitOneAndOneLineNamingThem) {
    const HostileFile& c = GetParam();
    TempDir dir;
    std::filesystem::create_directories(dir / "content");
    c.lay(dir);
    std::vector<std::string> args = {"--headless",    "--frames",     "5", "--data-dir", dir / "data",
                                     "--content-dir", dir / "content"};
    if (std::string(c.flag) == "--scene") {
        args.insert(args.end(), {"--scene", c.file});
    } else {
        // The game's own content, and the recording under test.
        args.resize(args.size() - 2);
        args.insert(args.end(), {c.flag, c.file[0] == '/' ? std::string(c.file) : dir / c.file});
    }
    // A hang is the fault under test: a short deadline, well above the run's own second or two.
    Outcome o = run({args, dir / "log.txt"}, 30);
    EXPECT_FALSE(o.timedOut) << o.output;
    EXPECT_EQ(o.signal, 0) << o.output;
    EXPECT_EQ(o.exitCode, 1) << o.output;
    const auto lines = linesWith(o.output, c.where);
    ASSERT_EQ(lines.size(), 1u) << o.output;
    EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<HostileFile>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace rel
