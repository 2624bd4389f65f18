// Faults inside callbacks cost one log line and the rest of that callback, never the frame.
#include "test_support.h"

namespace sft {
namespace {

// Fails twice in each frame: Update goes through a reference that is not set, and LateUpdate asks
// for a child that does not exist. The first fault can be traced to a described field, the second
// cannot, and the log treats the two differently.
class Faulty : public sf::Component {
public:
    sf::Ref<sf::GameObject> Target;
    static void describe(sf::TypeInfo<Faulty>& t) { t.field("Target", &Faulty::Target); }
    // Set after the bad access, so it stays false as long as the fault really cuts Update short.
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
    // A child object, so that the expected lines show the whole path, Level/Guy, in front of the
    // component name.
    auto& guy = world().createObject("Guy", &level.transform());
    // Recorders are created on both sides of the faulty object; their events show that callbacks
    // before and after the fault still run.
    world().createObject("Before").addComponent<LifecycleRecorder>();
    auto& f = guy.addComponent<Faulty>();
    world().createObject("After").addComponent<LifecycleRecorder>();
    // One-second steps keep FixedUpdate out of the expected events: two frames of 0.02 add up to
    // only 0.04.
    world().time().setFixedDeltaTime(1.0f);
    // Drops the creation callbacks recorded while the components were added.
    events().clear();
    world().frame(0.02f);
    EXPECT_FALSE(f.reachedEnd);
    const std::vector<std::string> want{"Level/Guy: Faulty.Update: Faulty.Target is not set",
                                        "Level/Guy: Faulty.LateUpdate: child index 3 out of range on Guy"};
    EXPECT_EQ(world().log().lines(), want);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"Before.Start", "After.Start", "Before.Update", "Faulty.before",
                                        "After.Update", "Before.LateUpdate", "After.LateUpdate"}));
    world().log().clearLines();
    world().frame(0.02f);
    EXPECT_FALSE(f.reachedEnd);
    // Update fails again in this frame, but its field was named in the first one, so LateUpdate's
    // line is the only one left.
    EXPECT_EQ(world().log().lines(), std::vector<std::string>{want[1]})
        << "a named field once, the rest every time";
}

// A nested record with its own description, which lets a message give the full path
// Holder.UI.Image.
struct Panel {
    sf::Ref<sf::Transform> Image;
    static void describe(sf::Fields<Panel>& f) { f.field("Image", &Panel::Image); }
};

// Uses one of its references, chosen by `use`, every frame.
class Holder : public sf::Component {
public:
    inline static sf::Ref<Holder> inst;
    Panel UI;
    std::vector<sf::Ref<sf::GameObject>> Items;
    sf::Ref<sf::GameObject> Target;
    // 0 to 3 pick one faulty access in Update; another value, such as -1, matches no case and
    // leaves Update without a fault.
    int use = 0;
    static void describe(sf::TypeInfo<Holder>& t) {
        t.field("UI", &Holder::UI).field("Items", &Holder::Items).field("Target", &Holder::Target);
        t.published(inst);
    }

protected:
    void Awake() override { inst = this; }
    void Update() override {
        // A local lies outside the described fields, so a fault through it can name the referenced
        // type but no field.
        const sf::Ref<sf::GameObject> copy = Target;
        switch (use) {
            case 0:
                (void)UI.Image->position();
                break;
            case 1:
                (void)Items[1]->name;
                break;
            case 2:
                (void)Target->name;
                break;
            case 3:
                (void)copy->name;
                break;
        }
    }
};
SF_COMPONENT(Holder);

// Reaches the published instance's field without a check, as game code does.
class Reacher : public sf::Component {
public:
    static void describe(sf::TypeInfo<Reacher>&) {}

protected:
    void Update() override { (void)Holder::inst->UI.Image->position(); }
};
SF_COMPONENT(Reacher);

TEST_F(Faults, AMissingReferenceInADataFieldIsNamedOnce) {
    struct Case {
        int use;
        bool reacher;
        const char* line;
        size_t lines;  // over three frames
    };
    const Case cases[] = {
        {0, false, "H: Holder.Update: Holder.UI.Image is not set", 1},
        {1, false, "H: Holder.Update: Holder.Items[1] is not set", 1},
        {2, false, "H: Holder.Update: Holder.Target points to a destroyed object", 1},
        {3, false, "H: Holder.Update: missing reference to GameObject", 3},  // a copy: no field to name
        {-1, true, "R: Reacher.Update: Holder.UI.Image is not set", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset({});
        // The object is destroyed, and a frame run to carry that out, before the Holder gets the
        // reference. The row for Target therefore reports a destroyed object, not an unset field.
        sf::Ref<sf::GameObject> gone = &world().createObject("Gone");
        world().destroy(*gone);
        world().frame(0.02f);
        auto& h = world().createObject("H").addComponent<Holder>();
        h.use = c.use;
        // Both elements are unset but index 1 is in range, so the fault is the empty reference and
        // not the index.
        h.Items.resize(2);
        h.Target = gone;
        // The Holder is needed in this row too, although its own Update does nothing: its Awake
        // sets the instance that Reacher goes through.
        if (c.reacher) world().createObject("R").addComponent<Reacher>();
        for (int i = 0; i < 3; ++i) world().frame(0.02f);
        ASSERT_FALSE(world().log().lines().empty());
        EXPECT_EQ(world().log().lines().front(), c.line);
        EXPECT_EQ(world().log().lines().size(), c.lines) << ::testing::PrintToString(world().log().lines());
    }
}

}  // namespace
}  // namespace sft
