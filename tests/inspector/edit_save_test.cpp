// Saving edits back to the files objects came from, on copies of the content folders: the file changes
// in the edited values only, a fresh load gives the edited object back, and a generated file keeps the
// edit through a run of the content generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "encounter/LevelScript.h"
#include "engine/data/edit_set.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "support/temp_dir.h"
#include "support/test_content.h"

namespace sf {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> lines(const std::string& t) {
    std::vector<std::string> out;
    std::stringstream ss(t);
    for (std::string l; std::getline(ss, l);) out.push_back(l);
    return out;
}

// The lines that differ, as "old => new"; files of different line counts differ everywhere.
std::vector<std::string> changedLines(const std::string& a, const std::string& b) {
    const auto la = lines(a), lb = lines(b);
    if (la.size() != lb.size())
        return {"line count " + std::to_string(la.size()) + " => " + std::to_string(lb.size())};
    std::vector<std::string> out;
    for (size_t i = 0; i < la.size(); ++i)
        if (la[i] != lb[i]) out.push_back(la[i] + " => " + lb[i]);
    return out;
}

// A world over a private copy of a content folder.
struct Scratch {
    test::TempDir dir{"edit_save"};
    std::string content = dir / "content";
    explicit Scratch(const std::string& from) { fs::copy(from, content, fs::copy_options::recursive); }
    std::unique_ptr<World> world() const {
        WorldOptions o;
        o.contentDir = content;
        auto w = std::make_unique<World>(o);
        w->log().capture(true);
        return w;
    }
    std::string text(const std::string& rel) const { return readAll(content + "/" + rel); }
};

GameObject* childNamed(GameObject& parent, const std::string& name, int nth) {
    for (Transform* t : parent.transform().children())
        if (t->gameObject().name == name && nth-- == 0) return &t->gameObject();
    return nullptr;
}

TEST(EditSave, WritesEachEditToItsEntryAndNothingElse) {
    Scratch s(test::testContentDir());
    auto w = s.world();
    w->loadScene("inspector/ragdoll.json");
    const std::string tmpl = s.text("templates/ragdoll.json"), scene = s.text("inspector/ragdoll.json");

    EditSet e;
    // A bone inside the template instance: its entry is in the template.
    GameObject* chest = w->find("chest");
    ASSERT_NE(chest, nullptr);
    chest->getComponent<Rigidbody>()->mass = 25;
    e.component(*chest->getComponent<Rigidbody>(), "mass");
    // The instance's root: placed by the scene's entry, so its position goes there.
    GameObject* doll = w->find("Ragdoll");
    doll->transform().setLocalPosition({1.25f, -0.1f, 0});
    e.object(*doll, "position");
    // Neither an object made by code nor a copy the game placed has a position in a file.
    e.object(w->createObject("Made"), "name");
    GameObject& placed = w->instantiate(w->loadTemplate("templates/ragdoll.json"), Vec3{5, 0, 0}, Quat{});
    placed.transform().setLocalPosition({6, 0, 0});
    e.object(placed, "position");
    const std::string shown = w->dump(*chest);

    const SaveReport r = saveEdits(*w, e);
    EXPECT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_EQ(r.written,
              (std::vector<std::string>{"content/templates/ragdoll.json", "content/inspector/ragdoll.json"}));
    EXPECT_EQ(r.changes, 2);
    ASSERT_EQ(r.notSaved.size(), 2u);
    EXPECT_NE(r.notSaved[0].find("made by the game"), std::string::npos) << r.notSaved[0];
    EXPECT_NE(r.notSaved[1].find("placed by the game"), std::string::npos) << r.notSaved[1];
    EXPECT_TRUE(e.empty()) << "saved and unsavable edits are done with";
    EXPECT_EQ(changedLines(tmpl, s.text("templates/ragdoll.json")),
              (std::vector<std::string>{"       \"mass\": 17.0, =>        \"mass\": 25.0,"}));
    const auto sceneDiff = changedLines(scene, s.text("inspector/ragdoll.json"));
    ASSERT_EQ(sceneDiff.size(), 1u);
    EXPECT_NE(sceneDiff[0].find("\"position\": [1.25, -0.1, 0.0]}"), std::string::npos) << sceneDiff[0];
    EXPECT_FALSE(fs::exists(s.content + "/overrides")) << "hand-made files need no override";

    // What was on screen comes back from the files.
    auto again = s.world();
    again->loadScene("inspector/ragdoll.json");
    EXPECT_EQ(again->dump(*again->find("chest")), shown);
    EXPECT_EQ(again->find("Ragdoll")->transform().localPosition(), (Vec3{1.25f, -0.1f, 0}));

    // The saved objects still match their file, so a second edit saves too.
    chest->getComponent<Rigidbody>()->drag = 0.5f;
    e.component(*chest->getComponent<Rigidbody>(), "drag");
    EXPECT_TRUE(saveEdits(*w, e).errors.empty());
    EXPECT_EQ(changedLines(tmpl, s.text("templates/ragdoll.json")).size(), 2u);
}

TEST(EditSave, LeavesAFileThatChangedOnDiskAndSkipsValuesItAlreadyHas) {
    Scratch s(test::testContentDir());
    auto w = s.world();
    w->loadScene("inspector/ragdoll.json");
    auto* rb = w->find("chest")->getComponent<Rigidbody>();
    EditSet e;
    // Edited back to what the file says: nothing to write.
    rb->mass = 17;
    e.component(*rb, "mass");
    const std::string before = s.text("templates/ragdoll.json");
    SaveReport r = saveEdits(*w, e);
    EXPECT_TRUE(r.written.empty());
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(s.text("templates/ragdoll.json"), before);
    // JSON has no NaN: such a value stays on screen only.
    rb->drag = std::nanf("");
    e.component(*rb, "drag");
    r = saveEdits(*w, e);
    ASSERT_EQ(r.notSaved.size(), 1u);
    EXPECT_NE(r.notSaved[0].find("Rigidbody/drag: not a finite number"), std::string::npos) << r.notSaved[0];
    EXPECT_EQ(s.text("templates/ragdoll.json"), before);

    // Someone else wrote the file meanwhile: its entries may have moved, so it is not overwritten.
    const std::string theirs = before + "\n";
    std::ofstream(s.content + "/templates/ragdoll.json", std::ios::binary) << theirs;
    rb->mass = 30;
    e.component(*rb, "mass");
    r = saveEdits(*w, e);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("content/templates/ragdoll.json: changed on disk"), std::string::npos)
        << r.errors[0];
    EXPECT_EQ(s.text("templates/ragdoll.json"), theirs);
    EXPECT_EQ(e.size(), 1u) << "the edit waits for a retry";
    EXPECT_FALSE(fs::exists(s.content + "/templates/ragdoll.json.saving"));
}

// Runs the content generator over `content`; its exit status, its output in `out`.
int generator(const std::string& content, const std::string& args, std::string& out) {
    const std::string cmd = "cd '" SLAPFLY_TEST_DIR "/..' && SLAPFLY_CONTENT='" + content +
                            "' python3 -m tools.content " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[512];
    out.clear();
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    return pclose(p);
}

TEST(EditSave, AGeneratedFileKeepsTheEditThroughTheGenerator) {
    if (std::system("python3 -c 1 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    Scratch s(SLAPFLY_CONTENT_DIR);
    const std::string rel = "templates/levels/bench_park.json";
    auto w = s.world();
    GameObject& level = w->instantiate(w->loadTemplate(rel));
    EditSet e;
    // A field of the root's script, and an object without an id whose name its sibling shares.
    auto* script = level.getComponent<LevelScript>();
    ASSERT_NE(script, nullptr);
    script->ThrowForce = 2345.5f;
    e.component(*script, "ThrowForce");
    GameObject* bench = childNamed(level, "Bench", 1);
    ASSERT_NE(bench, nullptr);
    bench->transform().setLocalPosition({0.5f, 0, 7});
    e.object(*bench, "position");
    const std::string before = s.text(rel);
    const SaveReport r = saveEdits(*w, e);
    EXPECT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_EQ(r.written, (std::vector<std::string>{"content/" + rel, "content/overrides/" + rel}));
    EXPECT_EQ(changedLines(before, s.text(rel)).size(), 4u)
        << "ThrowForce and the three numbers of a position";

    std::string out;
    EXPECT_EQ(generator(s.content, "--check", out), 0) << out;
    const std::string saved = s.text(rel);
    EXPECT_EQ(generator(s.content, "", out), 0) << out;
    EXPECT_EQ(s.text(rel), saved) << "a re-run keeps the edit";
    auto again = s.world();
    GameObject& level2 = again->instantiate(again->loadTemplate(rel));
    EXPECT_EQ(level2.getComponent<LevelScript>()->ThrowForce, 2345.5f);
    EXPECT_EQ(childNamed(level2, "Bench", 1)->transform().localPosition(), (Vec3{0.5f, 0, 7}));
    EXPECT_NE(childNamed(level2, "Bench", 0)->transform().localPosition(), (Vec3{0.5f, 0, 7}));

    // An override naming an object the generator no longer makes stops the run, naming both.
    std::ofstream(s.content + "/overrides/" + rel) << R"({"#gone": {"name": "x"}})";
    EXPECT_NE(generator(s.content, "--check", out), 0);
    EXPECT_NE(out.find("overrides/" + rel), std::string::npos) << out;
    EXPECT_NE(out.find("#gone"), std::string::npos) << out;
}

}  // namespace
}  // namespace sf
