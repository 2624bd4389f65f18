#pragma once
// Headless worlds for the scene behaviours: frame helpers and a probe that bound calls write to.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "support/test_content.h"

namespace sf {

inline void PrintTo(Vec3 v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

// What bound callback lists raised, in order, with whether it happened inside a physics step.
class RelayProbe final : public Component {
public:
    std::vector<std::string> notes;
    std::vector<bool> inStep;
    void Note(std::string what) {
        notes.push_back(std::move(what));
        inStep.push_back(time().inFixedStep());
    }
    int count(const std::string& what) const {
        return static_cast<int>(std::count(notes.begin(), notes.end(), what));
    }
    void clear() {
        notes.clear();
        inStep.clear();
    }
    static void describe(TypeInfo<RelayProbe>& t) { t.method("Note", &RelayProbe::Note); }
};

namespace bhv {

class BehaviourTest : public ::testing::Test {
protected:
    World w{sf::test::testContent()};
    BehaviourTest() { w.log().capture(true); }

    void frames(int n, float dt) { w.runFrames(n, dt); }

    // An inactive object, so that components can be set up before their first activation.
    GameObject& dormant(const std::string& name, Vec3 pos = {}) {
        GameObject& g = w.createObject(name);
        g.transform().setPosition(pos);
        g.setActive(false);
        return g;
    }

    GameObject& obj(const std::string& name) {
        for (auto& o : w.objects())
            if (o->name == name && !o->destroyed()) return *o;
        throw std::runtime_error("no object " + name);
    }
};

}  // namespace bhv
}  // namespace sf
