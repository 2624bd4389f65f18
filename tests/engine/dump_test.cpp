// A dumped scene loads back with the same field values.
#include <filesystem>

#include "test_support.h"

namespace sft {
namespace {

class Dump : public EngineTest {};

TEST_F(Dump, LoadingADumpGivesTheSameFieldValues) {
    world().loadScene("scenes/dump.json");
    const std::string first = world().dumpScene();

    ScratchContent scratch;
    scratch.copyRepoTestContent();
    scratch.write("scenes/dumped.json", first);
    sf::WorldOptions o;
    o.contentDir = scratch.content();
    sf::World again(o);
    again.log().capture(true);
    ASSERT_NO_THROW(again.loadScene("scenes/dumped.json"));
    EXPECT_EQ(again.dumpScene(), first);

    // Spot checks on the reloaded world, against the source file's values.
    sf::GameObject* hub = nullptr;
    sf::GameObject* probeObj = nullptr;
    for (auto& obj : again.objects()) {
        if (obj->name == "Hub") hub = obj.get();
        if (obj->name == "Probe") probeObj = obj.get();
    }
    ASSERT_TRUE(hub && probeObj);
    EXPECT_EQ(hub->transform().localEulerAngles().x, 297.0f);
    EXPECT_EQ(hub->tag, "Finish");
    EXPECT_FALSE(probeObj->activeSelf());
    auto* p = probeObj->getComponent<FieldProbe>();
    EXPECT_FALSE(p->enabled());
    EXPECT_EQ(p->Power, 0.1f);
    EXPECT_EQ(p->Text, "hi \"there\"");
    EXPECT_EQ(p->Rot, sf::Quat::euler(30, 40, 50));
    EXPECT_EQ(p->Tint, (sf::Color{1, 128 / 255.0f, 0, 1}));
    EXPECT_EQ(p->Mode, ProbeMode::Fly);
    EXPECT_EQ(p->Points.size(), 2u);
    // References land on the right copy of the template.
    EXPECT_EQ(p->Target->name, "A");
    EXPECT_EQ(p->Peer->gameObject().name, "B");
    EXPECT_EQ(p->Anchor->gameObject().path(), "A/Arm/Hand");
    auto* a = p->Target->getComponent<FieldProbe>();
    EXPECT_EQ(a->Target->transform().parent(), &p->Target->transform());
}

}  // namespace
}  // namespace sft
