#pragma once
// A headless world with the encounter fixture scene (game flow, pools, sounds, shop) whose flow
// controller instantiates the walking level (counter 0) or the bench level (counter 1), driven frame
// by frame on a fresh settings store, with the sounds and animator parameters it raised on record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encounter/LevelScript.h"
#include "engine/audio/mixer.h"
#include "flow/GameManager.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "support/temp_dir.h"
#include "support/test_content.h"
#include "upgrades/UpgradeSystem.h"

namespace sf {

inline void PrintTo(Vec3 v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// Starts the waiting-for-rest routine on its own, to pay out a ragdoll placed by the test.
struct LevelScriptTestAccess {
    static void WaitForStopMoving(LevelScript& l) { l.startRoutine(l.WaitForStopMoving()); }
};

namespace enctest {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr const char* kScene = "encounter/scene.json";
inline constexpr int kWalkLevel = 0, kBenchLevel = 1;

// A folder that outlives one world, so a second world can reopen the same store.
using sf::test::TempDir;

struct Played {
    std::string name;
    float at;  // scaled clock when it was raised
};

class EncounterTest : public ::testing::Test {
protected:
    std::unique_ptr<World> w;
    std::vector<Played> sounds;
    std::vector<Played> params;  // "Object.Parameter" as set, with the clock

    void TearDown() override { w.reset(); }

    // Loads the scene; `level` is the flow controller's saved counter; nothing has run but creation.
    void open(int level = kWalkLevel, const std::string& dataDir = {}) {
        w.reset();
        sounds.clear();
        params.clear();
        WorldOptions o = sf::test::testContent();
        o.dataDir = dataDir;
        w = std::make_unique<World>(o);
        w->log().capture(true);
        auto& mixer = w->service<AudioMixer>();
        mixer.onPlayCtx = this;
        mixer.onPlay = [](void* ctx, const std::string& clip, float, float) {
            auto* self = static_cast<EncounterTest*>(ctx);
            self->sounds.push_back({clip, self->w->time().time()});
        };
        Animator::setParameterHook(
            *w,
            [](void* ctx, const Animator& a, std::string_view name, AnimatorParameterType, float value) {
                auto* self = static_cast<EncounterTest*>(ctx);
                if (value != 0)
                    self->params.push_back(
                        {a.gameObject().name + "." + std::string(name), self->w->time().time()});
            },
            this);
        w->loadScene(kScene);
        if (level != 0) w->settings().setInt("Level", level);
    }

    // The flow controller instantiates the level on its first frame; the level starts on the second.
    void begin(int level = kWalkLevel) {
        open(level);
        frames(2);
    }

    LevelScript& ls() { return *LevelScript::init; }
    GameManager& gm() { return *GameManager::inst; }
    UpgradeSystem& shop() { return *UpgradeSystem::init; }
    Settings& store() { return w->settings(); }
    float now() { return w->time().time(); }
    void frames(int n = 1, float dt = kFrame) { w->runFrames(n, dt); }
    // Runs frames until `done` holds after one (false when `maxFrames` ran out).
    template <class F>
    bool frameUntil(F done, int maxFrames = 6000, float dt = kFrame) {
        for (int i = 0; i < maxFrames; ++i) {
            frames(1, dt);
            if (done()) return true;
        }
        return false;
    }

    // By name, active or not, skipping objects on their way out.
    GameObject& obj(std::string_view name) {
        for (auto& o : w->objects())
            if (o->name == name && !o->destroyed()) return *o;
        throw std::runtime_error("no object " + std::string(name));
    }
    // Under the current level only.
    GameObject& levelObj(std::string_view path) {
        Transform* t = gm().levelsSystem.CurrentLevelGo->transform().find(path);
        if (!t) throw std::runtime_error("no level object " + std::string(path));
        return t->gameObject();
    }
    std::string uiText(std::string_view name) { return obj(name).getComponent<Text>()->text(); }

    // A tap that begins and ends between two frames, at a screen point (pixels, origin lower left).
    void tap(Vec2 p) {
        w->input().press(p);
        w->input().release();
    }
    static constexpr Vec2 kCentre{270, 480};

    int logCount(std::string_view exact) { return static_cast<int>(w->log().count(exact)); }
    // Lines the engine wrote for a fault caught in a callback or routine ("Path: Type.where: what").
    std::vector<std::string> faults() {
        static const std::regex fault(R"(: [A-Za-z_]+\.[A-Za-z_]+: )");
        std::vector<std::string> out;
        for (auto& l : w->log().lines())
            if (std::regex_search(l, fault)) out.push_back(l);
        return out;
    }
    float firstParam(std::string_view name) {
        for (auto& p : params)
            if (p.name == name) return p.at;
        return -1;
    }
    int paramCount(std::string_view name) {
        int n = 0;
        for (auto& p : params) n += p.name == name;
        return n;
    }
    float firstSound(std::string_view name) {
        for (auto& s : sounds)
            if (s.name == name) return s.at;
        return -1;
    }
};

}  // namespace enctest
}  // namespace sf
