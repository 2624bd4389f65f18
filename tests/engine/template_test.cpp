// Templates: fresh trees per instance, references remapped, callbacks inside instantiate, nesting.
#include "test_support.h"

namespace sft {
namespace {

using sf::GameObject;
using Events = std::vector<std::string>;

// Each test gets a fresh EngineTest fixture, and the tests read the shared events() log, so their
// empty-log checks depend on nothing having been recorded earlier.
class Templates : public EngineTest {};

// Instantiates one Prefab twice and checks that every reference field on each root lands on an
// object, component or transform inside that same copy.
TEST_F(Templates, ReferencesInsideATemplatePointAtTheNewCopies) {
    sf::Prefab p = world().loadTemplate("templates/pair.json");
    GameObject& a = world().instantiate(p);
    GameObject& b = world().instantiate(p);
    for (GameObject* root : {&a, &b}) {
        auto* f = root->getComponent<FieldProbe>();
        sf::Transform& arm = *root->transform().find("Arm");
        // Target, Peer and Anchor cover three reference kinds: a GameObject, a component and a
        // Transform. Each is compared by address with what a path search from this root finds.
        EXPECT_EQ(f->Target.get(), &arm.gameObject());
        EXPECT_EQ(f->Peer.get(), arm.gameObject().getComponent<FieldProbe>());
        EXPECT_EQ(f->Anchor.get(), root->transform().find("Arm/Hand"));
    }
    // The loop would also pass if both roots shared one subtree, so the two targets must differ as
    // well.
    EXPECT_NE(a.getComponent<FieldProbe>()->Target.get(), b.getComponent<FieldProbe>()->Target.get());
    // Bound calls are remapped too.
    b.getComponent<FieldProbe>()->OnHit.calls.pop_back();  // leave the published call out here
    // Invoking b's event sets Speed to 5 on b's Arm, while a's Arm keeps 0. A bound call still
    // aimed at the other copy would fail one of the two checks below.
    b.getComponent<FieldProbe>()->OnHit.invoke();
    EXPECT_EQ(b.transform().find("Arm")->gameObject().getComponent<FieldProbe>()->Speed, 5);
    EXPECT_EQ(a.transform().find("Arm")->gameObject().getComponent<FieldProbe>()->Speed, 0);
}

// Counterpart to the remapping test: what lies outside the template is shared by the copies, not
// duplicated.
TEST_F(Templates, ReferencesToOutsideStay) {
    auto& hub = world().createObject("Hub").addComponent<HubProbe>();
    sf::Prefab p = world().loadTemplate("templates/pair.json");
    GameObject& a = world().instantiate(p);
    GameObject& b = world().instantiate(p);
    auto *fa = a.getComponent<FieldProbe>(), *fb = b.getComponent<FieldProbe>();
    // Both copies name the same template file and reach the same scene controller.
    EXPECT_EQ(fa->Spawn.data, fb->Spawn.data);
    EXPECT_EQ(fa->Spawn.path, "templates/leaf.json");
    fa->OnHit.invoke();
    fb->OnHit.invoke();
    // Each copy's OnHit delivers one 9 to the same hub, so two invocations leave {9, 9}.
    EXPECT_EQ(hub.pings, (std::vector<int32_t>{9, 9}));
}

TEST_F(Templates, CreationAndActivationRunInsideInstantiate) {
    sf::Prefab p = world().loadTemplate("templates/pair.json");
    EXPECT_TRUE(events().empty()) << "checking a template runs no game code";
    GameObject& a = world().instantiate(p);
    // The log is already full when instantiate returns. The root completes Awake and OnEnable
    // before its child Arm starts.
    EXPECT_EQ(events(), (Events{"Pair.Awake", "Pair.OnEnable", "Arm.Awake", "Arm.OnEnable"}));
    // Peer was non-null when the root's Awake ran, so references are filled in before the first
    // callback.
    EXPECT_TRUE(a.getComponent<LifecycleRecorder>()->peerSeenInAwake);
}

TEST_F(Templates, InstantiateUnderAParentAtAPose) {
    sf::Prefab p = world().loadTemplate("templates/leaf.json");
    auto& parent = world().createObject("Parent");
    parent.transform().setPosition({10, 0, 0});
    // The pose is in world space even though a parent is passed. With the parent at x = 10, world
    // x = 1 becomes local x = 1 - 10 = -9, while y and z are unchanged.
    GameObject& leaf =
        world().instantiate(p, sf::Vec3{1, 2, 3}, sf::Quat::euler(0, 90, 0), &parent.transform());
    EXPECT_EQ(leaf.transform().parent(), &parent.transform());
    EXPECT_EQ(leaf.transform().position(), (sf::Vec3{1, 2, 3}));
    EXPECT_EQ(leaf.transform().localPosition(), (sf::Vec3{-9, 2, 3}));
    EXPECT_EQ(leaf.transform().rotation(), sf::Quat::euler(0, 90, 0));
}

// The outer root refers both to the nested instance itself (Peer) and to objects deeper inside it
// (Target, Anchor), and all of these must resolve separately for each copy.
TEST_F(Templates, NestedInstancesAreReachedByIdAndChildPath) {
    sf::Prefab p = world().loadTemplate("templates/outer.json");
    GameObject& x = world().instantiate(p);
    GameObject& y = world().instantiate(p);
    for (GameObject* root : {&x, &y}) {
        auto* f = root->getComponent<FieldProbe>();
        sf::Transform* inner = root->transform().find("Inner");
        // ASSERT ends the test here, because the lines below dereference inner.
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->localPosition(), (sf::Vec3{1, 2, 3}));
        EXPECT_EQ(f->Target.get(), &inner->find("Arm")->gameObject());
        EXPECT_EQ(f->Anchor.get(), inner->find("Arm/Hand"));
        EXPECT_EQ(f->Peer.get(), inner->gameObject().getComponent<FieldProbe>());
        // The nested instance's own references stay inside it.
        EXPECT_EQ(inner->gameObject().getComponent<FieldProbe>()->Target.get(),
                  &inner->find("Arm")->gameObject());
    }
    EXPECT_NE(x.getComponent<FieldProbe>()->Target.get(), y.getComponent<FieldProbe>()->Target.get());
}

// The tree holds a Sleeper that wakes during instantiate, and its Peer must already be set by
// then.
TEST_F(Templates, AnInstanceSwitchedOnInDataWakesOnlyAfterTheTreeIsBuilt) {
    sf::Prefab p = world().loadTemplate("templates/wakes_sleeper.json");
    EXPECT_TRUE(events().empty());
    GameObject& root = world().instantiate(p);
    EXPECT_EQ(events(), (Events{"Sleeper.Awake", "Sleeper.OnEnable"}));
    auto* rec = root.transform().find("Sleeper")->gameObject().getComponent<LifecycleRecorder>();
    EXPECT_TRUE(rec->peerSeenInAwake);
}

TEST_F(Templates, InactiveTemplateWakesWhenActivated) {
    // The Prefab is a temporary that is gone after this statement, yet the instance stays usable.
    // Being inactive, it records nothing until setActive(true), which runs Awake and then
    // OnEnable.
    GameObject& s = world().instantiate(world().loadTemplate("templates/sleeper.json"));
    EXPECT_TRUE(events().empty());
    s.setActive(true);
    EXPECT_EQ(events(), (Events{"Sleeper.Awake", "Sleeper.OnEnable"}));
}

TEST_F(Templates, InstantiatingNothingThrows) {
    // A default-constructed Prefab refers to no template, and instantiating it throws instead of
    // returning an object.
    EXPECT_THROW(world().instantiate(sf::Prefab{}), sf::MissingReference);
}

}  // namespace
}  // namespace sft
