#pragma once
// The game as a player meets it: the slapfly program run as a subprocess on a fresh data folder,
// and the main scene played in-process by tapping its controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "encounter/LevelScript.h"
#include "flow/GameManager.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "platform/ui.h"

namespace sfe {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary directory, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "slapfly-e2e-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const char* name) const { return (path / name).string(); }
};

inline std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunResult {
    int code = -1;
    std::string out, err;
};

// Runs the game with `args` (already safe to pass to the shell: fixed options and temporary paths).
inline RunResult runGame(const std::string& args, const TempDir& scratch,
                         const char* env = "SDL_AUDIODRIVER=dummy") {
    const std::string out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    const std::string cmd =
        std::string("env ") + env + " '" + SLAPFLY_BINARY + "' " + args + " >'" + out + "' 2>'" + err + "'";
    RunResult r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// The main scene played in-process: what the player can tap, and taps.
inline sf::GameObject* visibleIn(sf::World& w, const char* name) {
    sf::UISystem::of(w).layout();
    sf::GameObject* go = w.find(name);
    if (!go) return nullptr;
    sf::Vec2 lo, size;
    sf::RectTransform::of(*go)->screenRect(lo, size);
    for (sf::GameObject* hit = sf::UISystem::of(w).hitTest({lo.x + size.x / 2, lo.y + size.y / 2}); hit;
         hit = hit->transform().parent() ? &hit->transform().parent()->gameObject() : nullptr)
        if (hit == go) return go;
    return nullptr;
}

// Runs 60 fps frames until `done` holds or `seconds` of frames have run.
template <class F>
bool waitIn(sf::World& w, F&& done, float seconds = 60) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        if (done()) return true;
        w.frame(1 / 60.0f);
    }
    return done();
}

inline void tapIn(sf::World& w, const char* name) {
    ASSERT_TRUE(waitIn(w, [&] { return visibleIn(w, name) != nullptr; })) << name << " never showed";
    sf::Vec2 lo, size;
    sf::RectTransform::of(*visibleIn(w, name))->screenRect(lo, size);
    w.input().press({lo.x + size.x / 2, lo.y + size.y / 2});
    w.input().release();
    w.frame(1 / 60.0f);
}

// The main scene in-process on a store of its own, with the player's view of it.
class MainSceneTest : public ::testing::Test {
protected:
    std::unique_ptr<TempDir> data = std::make_unique<TempDir>();
    std::unique_ptr<sf::World> w;

    // The main scene on the store in `data`; `level` >= 0 is saved as the counter before it starts.
    void open(int level = -1) {
        w.reset();
        sf::WorldOptions o;
        o.dataDir = data->path.string();
        w = std::make_unique<sf::World>(o);
        w->log().capture(true);
        w->loadScene("scenes/main.json");
        if (level >= 0) w->settings().setInt("Level", level);
        w->runFrames(3, 1 / 60.0f);
    }
    sf::GameManager& gm() { return *sf::GameManager::inst; }
    sf::LevelScript& level() { return *sf::LevelScript::init; }
    sf::GameObject* visible(const char* name) { return visibleIn(*w, name); }
    template <class F>
    bool waitFor(F&& done, float seconds = 60) {
        return waitIn(*w, done, seconds);
    }
    void tap(const char* name) { tapIn(*w, name); }
    bool shown(const char* name) {
        sf::GameObject* o = w->find(name);
        return o && o->activeInHierarchy();
    }
};

}  // namespace sfe
