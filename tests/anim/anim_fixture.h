/*
 * Builds the rig in a new World for each test, steps it by fixed frames and counts log lines.
 */
#pragma once
// A fresh headless world and a small rig (Rig > Arm > Hand) for animator and IK tests.
#include <gtest/gtest.h>

#include "platform/animation.h"
#include "platform/engine.h"
#include "support/test_content.h"

namespace sf::test {

struct AnimFixture : ::testing::Test {
    World w{sf::test::testContent()};
    GameObject* rig = nullptr;
    Transform* arm = nullptr;
    Transform* hand = nullptr;

    // Captured lines are what logLinesWith searches.
    AnimFixture() { w.log().capture(true); }

    // A second call repoints rig, arm and hand at the newer rig.
    Animator& makeRig(const char* controller, const char* name = "Rig") {
        rig = &w.createObject(name);
        arm = &w.createObject("Arm", &rig->transform()).transform();
        hand = &w.createObject("Hand", arm).transform();
        hand->setLocalPosition({0, 1, 0});
        auto& a = rig->addComponent<Animator>();
        a.controller = loadAnimatorController(w, controller);
        return a;
    }
    void frames(int n, float dt = 0.25f) { w.runFrames(n, dt); }
    size_t logLinesWith(std::string_view text) {
        size_t n = 0;
        // A line counts once however often it contains the text.
        for (auto& l : w.log().lines()) n += l.find(text) != std::string::npos;
        return n;
    }
};

}  // namespace sf::test
