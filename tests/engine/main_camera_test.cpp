// World::mainCamera: the enabled camera tagged MainCamera with the lowest depth, else the first
// enabled camera in object order; it keeps a list of cameras instead of searching the scene.
#include <gtest/gtest.h>

#include "platform/engine.h"

namespace {

using namespace sf;

std::string mainName(World& w) {
    Camera* c = w.mainCamera();
    return c ? c->gameObject().name : "none";
}

TEST(MainCamera, FollowsTagsDepthStateAndObjectOrder) {
    World w;
    EXPECT_EQ(mainName(w), "none");
    GameObject& early = w.createObject("Early");  // gets its camera last
    GameObject& side = w.createObject("Side");
    side.addComponent<Camera>();
    EXPECT_EQ(mainName(w), "Side");

    GameObject& a = w.createObject("MainA");
    a.tag = "MainCamera";
    a.addComponent<Camera>().depth = 5;
    GameObject& b = w.createObject("MainB");
    b.tag = "MainCamera";
    Camera& bc = b.addComponent<Camera>();
    bc.depth = 1;
    EXPECT_EQ(mainName(w), "MainB");
    bc.depth = 9;  // fields are read on each call
    EXPECT_EQ(mainName(w), "MainA");
    bc.depth = 1;
    bc.setEnabled(false);
    EXPECT_EQ(mainName(w), "MainA");
    a.setActive(false);
    EXPECT_EQ(mainName(w), "Side");  // no tagged one left: the first enabled camera

    early.addComponent<Camera>();
    EXPECT_EQ(mainName(w), "Early");  // object order, not the order cameras were added
    w.destroy(early);
    w.frame(0.02f);
    EXPECT_EQ(mainName(w), "Side");
    w.destroy(*side.getComponent<Camera>());
    w.frame(0.02f);
    EXPECT_EQ(mainName(w), "none");

    GameObject& inst = w.createObject("Late");
    inst.tag = "MainCamera";
    inst.addComponent<Camera>().depth = 3;
    bc.setEnabled(true);
    EXPECT_EQ(mainName(w), "MainB");
    b.tag = "Untagged";  // a tag changed by code counts at once
    EXPECT_EQ(mainName(w), "Late");
}

}  // namespace
