#pragma once
// A headless world with the flow test scene, driven frame by frame on a fresh settings store.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "flow/GameManager.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "support/temp_dir.h"
#include "support/test_content.h"

namespace sf {

inline void PrintTo(Vec3 v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(Quat q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

// Reads the controller's private level counter.
struct GameManagerTestAccess {
    static int32_t CurrentLevel(const GameManager& g) { return g.CurrentLevel; }
    static void RoadStart(GameManager& g) { g.RoadStart(); }
    static void RemoveAllRoads(GameManager& g) { g.RemoveAllRoads(); }
};

namespace flowtest {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr const char* kScene = "flow/scene.json";

// A folder that outlives one world, so a second world can reopen the same store.
using sf::test::TempDir;

class FlowTest : public ::testing::Test {
protected:
    std::unique_ptr<World> w;

    void SetUp() override { open(); }

    // Loads the scene into a fresh world; nothing has run but creation until the first frame.
    void open(const std::string& dataDir = {}) {
        w.reset();
        WorldOptions o = sf::test::testContent();
        o.dataDir = dataDir;
        w = std::make_unique<World>(o);
        w->log().capture(true);
        w->loadScene(kScene);
    }

    GameManager& gm() { return *GameManager::inst; }
    Settings& store() { return w->settings(); }
    void frames(int n = 1, float dt = kFrame) { w->runFrames(n, dt); }
    int32_t currentLevel() { return GameManagerTestAccess::CurrentLevel(gm()); }

    // By name, active or not, skipping objects already on their way out.
    GameObject& obj(std::string_view name) {
        for (auto& o : w->objects())
            if (o->name == name && !o->destroyed()) return *o;
        throw std::runtime_error("no object " + std::string(name));
    }
    int liveCount(std::string_view name) {
        int n = 0;
        for (auto& o : w->objects()) n += o->name == name && !o->destroyed();
        return n;
    }
    bool active(std::string_view name) { return obj(name).activeSelf(); }
    std::string text(std::string_view name) { return obj(name).getComponent<Text>()->text(); }
    std::string levelName() {
        GameObject* l = gm().levelsSystem.CurrentLevelGo.get();
        return l ? l->name : "";
    }

    // Lines the engine wrote for a fault caught in a callback or routine.
    std::vector<std::string> faults() {
        static const std::regex fault(
            R"(\.(Awake|OnEnable|Start|Update|FixedUpdate|LateUpdate|OnDisable|routine|startRoutine): )");
        std::vector<std::string> out;
        for (auto& l : w->log().lines())
            if (std::regex_search(l, fault)) out.push_back(l);
        return out;
    }
    int logCount(std::string_view part) {
        int n = 0;
        for (auto& l : w->log().lines()) n += l.find(part) != std::string::npos;
        return n;
    }
};

}  // namespace flowtest
}  // namespace sf
