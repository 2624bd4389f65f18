// Operations called by name: bound call lists from data and broadcasts to one object.
#include "test_support.h"

namespace sft {
namespace {

using sf::GameObject;

// The fixture loads a scene whose Button holds a list of calls in OnHit, and each test raises that
// list or sends a message by name, then reads the probe components that recorded the result. The
// list is shared by the first three tests, so what it does to Target, Hub and Door is the baseline
// for the failure cases.
class BoundCalls : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        world().loadScene("scenes/bound.json");
    }
    sf::CallbackList& buttonCalls() { return world().find("Button")->getComponent<FieldProbe>()->OnHit; }
};

TEST_F(BoundCalls, ReachTargetsInTheFileThePublishedInstanceAndObjects) {
    buttonCalls().invoke();
    auto* target = world().find("Target")->getComponent<FieldProbe>();
    EXPECT_EQ(target->Speed, 7);
    EXPECT_EQ(target->said, "hello");
    EXPECT_EQ(target->Power, 2.0f) << "a whole number passed to a float operation";
    EXPECT_EQ(world().find("Hub")->getComponent<HubProbe>()->pings, (std::vector<int32_t>{3}));
    EXPECT_EQ(world().find("Door"), nullptr) << "SetActive(false) on the object";
}

TEST_F(BoundCalls, ThePublishedInstanceIsLookedUpWhenTheCallIsRaised) {
    GameObject* oldHub = world().find("Hub");
    world().destroy(*oldHub);
    // Destruction takes effect at the end of a frame, so without this frame the old Hub would
    // still answer.
    world().frame(0.02f);
    EXPECT_THROW(buttonCalls().invoke(), sf::MissingReference) << "no instance at all";
    auto& fresh = world().createObject("Hub2").addComponent<HubProbe>();
    // Lookup by name misses a deactivated Door, so finding it here relies on the failed call
    // having stopped the list before SetActive(false).
    world().find("Door")->setActive(true);
    buttonCalls().invoke();
    EXPECT_EQ(fresh.pings, (std::vector<int32_t>{3}));
}

TEST_F(BoundCalls, ACallWhoseTargetIsGoneThrowsMissingReference) {
    world().destroy(*world().find("Target"));
    world().frame(0.02f);
    EXPECT_THROW(buttonCalls().invoke(), sf::MissingReference);
}

TEST_F(BoundCalls, SendMessageReachesEveryComponentWithTheOperationAndIsSilentOtherwise) {
    GameObject& tgt = *world().find("Target");
    tgt.sendMessage("Hit");
    EXPECT_EQ(tgt.getComponent<EchoProbe>()->hits, 1);
    EXPECT_EQ(tgt.getComponent<FieldProbe>()->hits, 1);
    tgt.sendMessage("SetSpeed", sf::Arg(int32_t{4}));
    EXPECT_EQ(tgt.getComponent<FieldProbe>()->Speed, 4);
    tgt.sendMessage("NoSuchOperation");
    world().find("Door")->sendMessage("Hit", sf::Arg(1.5f));
    // An unknown name and a Door without the operation both leave the log empty.
    EXPECT_TRUE(world().log().lines().empty());
}

}  // namespace
}  // namespace sft
