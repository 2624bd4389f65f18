/*
 * Gives trace tests whole-file text helpers and two components that make frames and input visible
 * in the world. Script hands each Update to a replaceable function, while ArenaProbe reads input
 * in Update and turns it into forces, stored settings, clock changes and log lines. ArenaProbe
 * needs a Rigidbody on its own object to take the forces. Start has to load the spark template
 * before the first contact, because OnCollisionEnter spawns from it.
 */
#pragma once
// Shared by the trace tests: temporary folders, file reading, a per-frame script and the arena probe.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/trace/event_trace.h"
#include "engine/trace/input_recording.h"
#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/joystick.h"
#include "platform/physics.h"
#include "platform/settings.h"
#include "platform/text3d.h"
#include "platform/ui.h"
#include "support/temp_dir.h"

namespace sf::tracetest {

constexpr float kFrame = 1.0f / 60.0f;

using sf::test::TempDir;

// Binary mode keeps the bytes exactly as stored, so traces can be compared as they are. A file
// that cannot be opened gives an empty string, the same as an empty file.
inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces existing content; the stream closes on return, so the file can be read straight away.
inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A final newline adds no empty last entry, but blank lines inside the text are kept: "a\n\nb\n"
// gives "a", "", "b".
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

// Runs a function in every per-frame callback, with the frame number.
class Script : public Component {
public:
    std::function<void(int64_t)> step;
    void Update() override {
        if (step) step(time().frameCount());
    }
};

// On the arena's ball: taps outside the UI kick it, drags steer it, keys change the clock and the
// store, contacts spawn sparks that expire. Everything it does shows in the trace.
class ArenaProbe : public Component {
public:
    Prefab spark;
    int taps = 0;
    Vec2 dragFrom;
    bool dragging = false;

protected:
    void Start() override {
        spark = world().loadTemplate("trace/spark.json");
        debugLog("probe start");
    }
    void Update() override {
        Input& in = input();
        auto* body = getComponent<Rigidbody>();
        if (in.pointerDown() && !in.pointerOverUI()) {
            // The count lives in the member, so deleting the stored key does not restart it: after
            // three taps and a 'd', the next tap stores 4.
            settings().setInt("taps", ++taps);
            body->addForce({0, 6, 0}, ForceMode::Impulse);
            Haptics::of(world()).play(Haptics::LightImpact);
            dragFrom = in.pointerPosition();
            dragging = true;
        }
        if (dragging && in.pointerHeld()) {
            // The offset is measured from the press point, not the last frame, so holding still
            // keeps pushing. 100 units to the right give a force of 5 on x; screen y steers along
            // world z.
            const Vec2 d = in.pointerPosition() - dragFrom;
            body->addForce({d.x * 0.05f, 0, d.y * 0.05f});
        }
        if (dragging && in.pointerUp()) {
            dragging = false;
            settings().setFloat("lastX", transform().position().x);
            char buf[64];
            // Nine significant digits are enough to tell any two different floats apart in the
            // text.
            std::snprintf(buf, sizeof buf, "x=%.9g", static_cast<double>(transform().position().x));
            if (auto* label = world().find("Label")) label->getComponent<Text>()->setText(buf);
        }
        if (in.keyDown('s')) time().setTimeScale(0.2f);
        if (in.keyDown('n')) time().setTimeScale(1.0f);
        if (in.keyDown('f')) time().setFixedDeltaTime(0.01f);
        if (in.keyDown('d')) settings().deleteKey("taps");
        if (in.keyDown('r')) settings().deleteAll();
        if (in.keyDown('e'))
            if (auto* j = world().find("Joystick")) {
                auto* c = j->getComponent<Joystick>();
                c->setEnabled(!c->enabled());
            }
        if (time().frameCount() % 30 == 0) {
            const Vec3 p = transform().position();
            char buf[96];
            std::snprintf(buf, sizeof buf, "ball %.9g %.9g %.9g", static_cast<double>(p.x),
                          static_cast<double>(p.y), static_cast<double>(p.z));
            debugLog(buf);
        }
    }
    void OnCollisionEnter(const Collision& c) override {
        char buf[96];
        std::snprintf(buf, sizeof buf, "hit %s at %.9g", c.gameObject->name.c_str(),
                      static_cast<double>(transform().position().y));
        debugLog(buf);
        GameObject& s = world().instantiate(spark, transform().position(), Quat::identity());
        startRoutine(expire(Ref<GameObject>(s)));
    }
    void OnDestroy() override { debugLog("probe gone"); }

private:
    // The Ref is tested after the wait because the spark may already have been destroyed during
    // the quarter second.
    Routine expire(Ref<GameObject> s) {
        co_await wait::seconds(0.25f);
        if (s) world().destroy(*s);
    }
};

}  // namespace sf::tracetest
