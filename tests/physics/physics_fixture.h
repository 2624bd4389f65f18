/*
 * Gives the physics tests a world of their own, short ways to fill it with bodies, and a component
 * that turns contact callbacks into text. A test builds its objects, adds recorders where it wants
 * to listen, calls steps() to run the simulation, then compares the recorded strings or reads the
 * bodies. Each test gets a fresh world, so objects, settings and captured log lines do not pass
 * from one test to the next.
 */
#pragma once
// Headless worlds driven step by step with a chosen fixed step, over the real Bullet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace sft {

using namespace sf;

// Writes every contact callback it hears as "Kind:Phase:other".
class ContactRecorder : public Component {
public:
    std::vector<std::string> events;
    std::string last() const { return events.empty() ? "" : events.back(); }
    int count(const std::string& e) const {
        int n = 0;
        // Adds 1 for each exact match, so the phase and the other object's name must both agree.
        for (auto& x : events) n += x == e;
        return n;
    }
    Vec3 lastNormal, lastImpulse;
    Ref<Rigidbody> lastRigidbody;

protected:
    void OnTriggerEnter(Collider& c) override { events.push_back("Trigger:Enter:" + c.gameObject().name); }
    void OnTriggerStay(Collider& c) override { events.push_back("Trigger:Stay:" + c.gameObject().name); }
    void OnTriggerExit(Collider& c) override { events.push_back("Trigger:Exit:" + c.gameObject().name); }
    void OnCollisionEnter(const Collision& c) override { note("Enter", c); }
    void OnCollisionStay(const Collision& c) override { note("Stay", c); }
    void OnCollisionExit(const Collision& c) override { note("Exit", c); }

private:
    void note(const char* phase, const Collision& c) {
        events.push_back(std::string("Collision:") + phase + ":" + c.gameObject->name);
        // A callback without contact points leaves the earlier normal in place, while the impulse
        // and the rigidbody below are overwritten in every phase.
        if (c.contactCount > 0) lastNormal = c.getContact(0).normal;
        lastImpulse = c.impulse;
        lastRigidbody = c.rigidbody;
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    World w;
    PhysicsTest() { w.log().capture(true); }

    // Runs n frames of exactly one fixed step h each.
    void steps(int n, float h = 0.02f) {
        // The step and the frame get the same length, so no time is left over and each frame runs
        // one step. The setting stays in the world until the next call.
        w.time().setFixedDeltaTime(h);
        for (int i = 0; i < n; ++i) w.frame(h);
    }

    GameObject& object(const std::string& name, Vec3 pos, Transform* parent = nullptr) {
        GameObject& g = w.createObject(name, parent);
        // The position is in world space even under a parent: a child placed at y 2.5 under a
        // parent at y 3 ends up with a local y of -0.5.
        g.transform().setPosition(pos);
        return g;
    }
    GameObject& staticBox(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false,
                          int32_t layer = 0) {
        GameObject& g = object(name, pos);
        g.layer = layer;
        auto& b = g.addComponent<BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        return g;
    }
    GameObject& ground() {
        GameObject& g = object("Ground", {0, 0, 0});
        // The plane's surface lies at y 0, so a ball of radius 0.5 placed at y 0.5 starts out just
        // touching it.
        g.addComponent<PlaneCollider>();
        return g;
    }
    Rigidbody& ball(const std::string& name, Vec3 pos, float radius = 0.5f, float mass = 1,
                    int32_t layer = 0) {
        GameObject& g = object(name, pos);
        g.layer = layer;
        g.addComponent<SphereCollider>().radius = radius;
        auto& rb = g.addComponent<Rigidbody>();
        rb.mass = mass;
        // Returns the body, not the object; callers reach the object and its other components
        // through gameObject().
        return rb;
    }
};

}  // namespace sft
