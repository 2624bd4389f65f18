// Malformed scenes and templates through the program: exit code 1 and one message naming the file
// and the JSON location, never a crash. The loader's own table (tests/engine) covers the many field
// kinds in-process; these are the process path and the cases it has no row for.
#include <gtest/gtest.h>

#include "reliability/game_process.h"

namespace rel {
namespace {

struct BadScene {
    const char* name;
    const char* scene;  // --scene, relative to content/
    const char* where;  // the file and location the message must name
    const char* what;   // a word of the explanation
};

const BadScene kCases[] = {
    {"HugeNumber", "test/reliability/huge_number.json",
     "content/test/reliability/huge_number.json: not valid JSON: line 3, column 20", "overflow"},
    {"NanLiteral", "test/reliability/nan_literal.json",
     "content/test/reliability/nan_literal.json: not valid JSON", "line 1, column"},
    {"NanString", "test/reliability/nan_string.json",
     "content/test/reliability/nan_string.json: /objects/0/position/0", "number"},
    {"Empty", "test/reliability/empty.json", "content/test/reliability/empty.json: not valid JSON",
     "end of input"},
    {"MissingTemplateFile", "test/reliability/missing_template.json",
     "content/test/reliability/missing_template.json: /objects/1/template",
     "no_such_template.json: cannot be read"},
    {"BrokenLevelTemplate", "test/reliability/broken_level.json",
     "content/test/reliability/broken_level_template.json: /children/0/components/0/ThrowForce", "number"},
    {"MissingMaterial", "test/reliability/missing_material.json",
     "content/test/reliability/missing_material.json: /objects/0/components/0/materials/0",
     "no_such_material.json"},
    {"MissingSound", "test/reliability/missing_sound.json",
     "content/test/reliability/missing_sound.json: /objects/0/components/0/clip", "no_such.wav"},
    {"UnknownComponent", "test/reliability/unknown_component.json",
     "content/test/reliability/unknown_component.json: /objects/0/components/1/type", "Slapper"},
    {"DanglingReference", "test/reliability/dangling_reference.json",
     "content/test/reliability/dangling_reference.json: /objects/0/components/0/CheaterRB", "#ragdoll"},
    {"SceneLeavesContent", "../README.md", "scene: path \"../README.md\"", "leaves content/"},
    {"SceneAbsolute", "/etc/passwd", "scene: path \"/etc/passwd\"", "relative"},
    {"NoSuchScene", "scenes/no_such_scene.json", "content/scenes/no_such_scene.json", "cannot be read"},
};

class BadData : public ::testing::TestWithParam<BadScene> {};

TEST_P(BadData, IsRefusedWithExitOneAndOneLineNamingFileAndLocation) {
    const BadScene& c = GetParam();
    TempDir dir;
    Outcome o = run(
        {{"--headless", "--frames", "5", "--data-dir", dir / "data", "--scene", c.scene}, dir / "log.txt"});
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

}  // namespace
}  // namespace rel
