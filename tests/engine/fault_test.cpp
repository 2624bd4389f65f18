// Faults inside callbacks cost one log line and the rest of that callback, never the frame.
#include "test_support.h"

namespace sft {
namespace {

class Faulty : public sf::Component {
public:
    sf::Ref<sf::GameObject> Target;
    static void describe(sf::TypeInfo<Faulty>& t) { t.field("Target", &Faulty::Target); }
    bool reachedEnd = false;

protected:
    void Update() override {
        events().push_back("Faulty.before");
        (void)Target->name;
        reachedEnd = true;
    }
    void LateUpdate() override { (void)transform().child(3); }
};
SF_COMPONENT(Faulty);

class Faults : public EngineTest {};

TEST_F(Faults, AMissingReferenceInUpdateLogsOneLineAndTheFrameGoesOn) {
    auto& level = world().createObject("Level");
    auto& guy = world().createObject("Guy", &level.transform());
    world().createObject("Before").addComponent<LifecycleRecorder>();
    auto& f = guy.addComponent<Faulty>();
    world().createObject("After").addComponent<LifecycleRecorder>();
    world().time().setFixedDeltaTime(1.0f);
    events().clear();
    world().frame(0.02f);
    EXPECT_FALSE(f.reachedEnd);
    const std::vector<std::string> want{"Level/Guy: Faulty.Update: missing reference to GameObject",
                                        "Level/Guy: Faulty.LateUpdate: child index 3 out of range on Guy"};
    EXPECT_EQ(world().log().lines(), want);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"Before.Start", "After.Start", "Before.Update", "Faulty.before",
                                        "After.Update", "Before.LateUpdate", "After.LateUpdate"}));
    world().log().clearLines();
    world().frame(0.02f);
    EXPECT_EQ(world().log().lines().size(), 2u) << "one line per fault, every time";
}

}  // namespace
}  // namespace sft
