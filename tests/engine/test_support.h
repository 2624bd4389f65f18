#pragma once
// Shared pieces of the engine tests: a recording component, data-carrying probes and a scratch content
// folder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "support/test_content.h"

namespace sft {

// Every recorded "Object.Callback" line, in order; cleared by EngineTest.
std::vector<std::string>& events();

// Appends "Name.Callback" for each engine callback; `hook` lets a test act inside one.
class LifecycleRecorder : public sf::Component {
public:
    std::function<void(LifecycleRecorder&, const std::string&)> hook;
    sf::Ref<sf::GameObject> Peer;
    bool peerSeenInAwake = false;
    static void describe(sf::TypeInfo<LifecycleRecorder>& t);
    void note(const std::string& cb);

protected:
    void Awake() override;
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void FixedUpdate() override { note("FixedUpdate"); }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
};

struct Waypoint {
    sf::Vec3 at;
    float pause = 0;
    static void describe(sf::Fields<Waypoint>& f) {
        f.field("at", &Waypoint::at).field("pause", &Waypoint::pause);
    }
};

enum class ProbeMode : int32_t { Idle = 0, Run = 1, Fly = 2 };

// Carries one field of every kind the loader knows, plus operations callable by name.
class FieldProbe : public sf::Component {
public:
    int32_t Speed = 0;
    float Power = 0;
    bool Flag = false;
    std::string Text;
    sf::Vec2 Size;
    sf::Vec3 Dir;
    sf::Quat Rot;
    sf::Color Tint;
    sf::Gradient Fade;
    ProbeMode Mode = ProbeMode::Idle;
    sf::Ref<sf::GameObject> Target;
    sf::Ref<FieldProbe> Peer;
    sf::Ref<sf::Transform> Anchor;
    sf::Prefab Spawn;
    sf::CallbackList OnHit;
    std::vector<int32_t> Counts;
    std::vector<Waypoint> Points;

    int hits = 0;
    std::string said;
    void Hit() {
        ++hits;
        events().push_back(gameObject().name + ".Hit");
    }
    void SetSpeed(int32_t v) { Speed = v; }
    void SetPower(float v) { Power = v; }
    void SetFlag(bool v) { Flag = v; }
    void Say(const std::string& s) { said = s; }
    static void describe(sf::TypeInfo<FieldProbe>& t);
};

// Another type answering "Hit", for broadcasts.
class EchoProbe : public sf::Component {
public:
    int hits = 0;
    void Hit() { ++hits; }
    static void describe(sf::TypeInfo<EchoProbe>& t) { t.method("Hit", &EchoProbe::Hit); }
};

// A controller with a single published instance, set on creation.
class HubProbe : public sf::Component {
public:
    inline static sf::Ref<HubProbe> inst;
    std::vector<int32_t> pings;
    void Ping(int32_t v) { pings.push_back(v); }
    static void describe(sf::TypeInfo<HubProbe>& t) { t.method("Ping", &HubProbe::Ping).published(inst); }

protected:
    void Awake() override { inst = this; }
};

// A plain component that only owns routines started by the tests.
class RoutineHost : public sf::Component {
public:
    static void describe(sf::TypeInfo<RoutineHost>&) {}
};

// A content folder of its own, removed afterwards; for files a test writes on the spot.
class ScratchContent {
public:
    ScratchContent();
    ~ScratchContent();
    const std::string& root() const { return root_; }  // the folder that holds content/
    std::string content() const { return root_ + "/content"; }
    void write(const std::string& rel, const std::string& text) const;  // rel is under content/
    // Copies the tests' own content folder in, so its templates resolve here too.
    void copyRepoTestContent() const;

private:
    std::string root_;
};

// A fresh headless world per test, with the log captured and the event list cleared.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { reset(sf::test::testContent()); }
    void reset(sf::WorldOptions o) {
        w.reset();
        events().clear();
        w = std::make_unique<sf::World>(std::move(o));
        w->log().capture(true);
    }
    sf::World& world() { return *w; }
    std::unique_ptr<sf::World> w;
};

}  // namespace sft
