// Contact events as plain arrays: begin, stay and end of each pair of colliders, read straight
// from the physics service with no component listening.
#include <algorithm>
#include <utility>

#include "engine/physics/physics_system.h"
#include "physics_fixture.h"

namespace sft {
namespace {

using Key = std::pair<ColliderKey, ColliderKey>;
using Keys = std::vector<Key>;

Keys keysOf(const ContactEvents& ev, ContactPhase ph) {
    const auto& list = ph == ContactPhase::Begin  ? ev.begins()
                       : ph == ContactPhase::Stay ? ev.stays()
                                                  : ev.ends();
    Keys out;
    for (const ContactEvent& e : list) out.push_back({ev.pairOf(ph, e).a, ev.pairOf(ph, e).b});
    return out;
}

// One step's manifolds, given as key pairs in the order Bullet might report them.
void step(ContactEvents& ev, const Keys& manifolds) {
    ev.beginStep();
    for (auto [a, b] : manifolds) {
        ContactPair p{};
        p.a = a;
        p.b = b;
        p.first = ev.pointCount();
        p.count = 1;
        ev.addPoint({});
        ev.addPair(p);
    }
    ev.endStep();
}

TEST(ContactEvents, BeginStayEndAcrossSteps) {
    const ColliderKey a = colliderKey(0, 1), b = colliderKey(1, 1), c = colliderKey(2, 1);
    const ColliderKey bAgain = colliderKey(1, 2);  // slot 1 reused by another collider
    struct Step {
        Keys manifolds, begins, stays, ends;
    };
    const Step steps[] = {
        {{}, {}, {}, {}},
        {{{b, c}, {a, b}}, {{a, b}, {b, c}}, {}, {}},          // reported out of order
        {{{a, b}, {b, c}, {a, b}}, {}, {{a, b}, {b, c}}, {}},  // two manifolds, one event
        {{{b, c}}, {}, {{b, c}}, {{a, b}}},                    // a and b part
        {{{a, bAgain}}, {{a, bAgain}}, {}, {{b, c}}},          // a new registration begins afresh
        {{}, {}, {}, {{a, bAgain}}},
    };
    ContactEvents ev;
    for (size_t i = 0; i < std::size(steps); ++i) {
        step(ev, steps[i].manifolds);
        EXPECT_EQ(keysOf(ev, ContactPhase::Begin), steps[i].begins) << "step " << i;
        EXPECT_EQ(keysOf(ev, ContactPhase::Stay), steps[i].stays) << "step " << i;
        EXPECT_EQ(keysOf(ev, ContactPhase::End), steps[i].ends) << "step " << i;
    }
}

TEST(ContactEvents, RepeatedManifoldsOfOnePairFormOneRun) {
    const ColliderKey a = colliderKey(3, 1), b = colliderKey(5, 1);
    ContactEvents ev;
    step(ev, {{a, b}, {colliderKey(0, 1), a}, {a, b}});
    ASSERT_EQ(ev.begins().size(), 2u);
    const ContactEvent& e = ev.begins()[1];
    EXPECT_EQ(e.last - e.first, 2);
    for (int32_t m = e.first; m < e.last; ++m) EXPECT_EQ(ev.current()[m].b, b);
}

// Through a world: the service's arrays after each step, with no contact callbacks anywhere.
class ContactEventsWorld : public PhysicsTest {
protected:
    const ContactEvents& events() { return w.service<PhysicsSystem>().contacts(); }
    Keys keys(ContactPhase ph) { return keysOf(events(), ph); }
};

TEST_F(ContactEventsWorld, BeginOnFirstTouchThenStayThenEndOnSeparation) {
    ground();
    Rigidbody& rb = ball("Ball", {0, 1.5f, 0});
    int begunAt = -1;
    for (int i = 0; i < 60 && begunAt < 0; ++i) {
        steps(1);
        if (!events().begins().empty())
            begunAt = i;
        else
            EXPECT_TRUE(events().stays().empty() && events().ends().empty()) << "before touching, step " << i;
    }
    ASSERT_GE(begunAt, 1) << "the ball starts a metre up";
    const Keys pair = keys(ContactPhase::Begin);
    ASSERT_EQ(pair.size(), 1u);
    const ContactPair& p = events().pairOf(ContactPhase::Begin, events().begins()[0]);
    EXPECT_FALSE(p.trigger);
    EXPECT_TRUE(p.cb == rb.gameObject().getComponent<SphereCollider>());  // the ground took the lower slot
    ASSERT_GT(p.count, 0);
    EXPECT_NEAR(events().points()[p.first].normal.y, -1, 1e-3f);  // from b towards a
    for (int i = 0; i < 10; ++i) {
        steps(1);
        EXPECT_EQ(keys(ContactPhase::Stay), pair) << i;
        EXPECT_TRUE(events().begins().empty() && events().ends().empty()) << i;
    }
    rb.transform().setPosition({0, 5, 0});
    steps(1);
    EXPECT_EQ(keys(ContactPhase::End), pair);
    EXPECT_TRUE(events().stays().empty());
    steps(1);
    EXPECT_TRUE(events().ends().empty());  // an end is reported once
}

TEST_F(ContactEventsWorld, PairsComeInKeyOrderWhateverTheCreationOrder) {
    ground();
    // Later objects take later slots; Bullet reports the manifolds in an order of its own.
    for (int i = 0; i < 6; ++i) ball("Ball" + std::to_string(i), {2.0f * (5 - i), 0.5f, 0});
    steps(3);
    const Keys k = keys(ContactPhase::Stay);
    ASSERT_EQ(k.size(), 6u);
    EXPECT_TRUE(std::is_sorted(k.begin(), k.end()));
    for (auto [a, b] : k) EXPECT_LT(a, b);
    EXPECT_EQ(std::adjacent_find(k.begin(), k.end()), k.end());
}

TEST_F(ContactEventsWorld, DestroyedBodyPairsEnd) {
    ground();
    Rigidbody& doomed = ball("Doomed", {0, 0.5f, 0});
    ball("Kept", {3, 0.5f, 0});
    steps(3);
    const Keys before = keys(ContactPhase::Stay);
    ASSERT_EQ(before.size(), 2u);
    const int32_t slot = w.service<PhysicsSystem>().idOf(*doomed.gameObject().getComponent<SphereCollider>());
    auto hasSlot = [&](const Key& k) { return slotOf(k.first) == slot || slotOf(k.second) == slot; };
    const Key doomedPair = *std::find_if(before.begin(), before.end(), hasSlot);
    const Key keptPair = *std::find_if_not(before.begin(), before.end(), hasSlot);
    w.destroy(doomed.gameObject());
    steps(1);  // it goes at the end of this frame, after the frame's step
    EXPECT_EQ(keys(ContactPhase::Stay), before);
    steps(1);
    EXPECT_EQ(keys(ContactPhase::End), Keys{doomedPair});
    EXPECT_EQ(keys(ContactPhase::Stay), Keys{keptPair});
    steps(1);
    EXPECT_TRUE(events().ends().empty());
    // The freed slot is reused with a new generation: the newcomer's pair begins, nothing carries over.
    ball("New", {-3, 0.5f, 0});
    steps(1);
    const Keys begun = keys(ContactPhase::Begin);
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_TRUE(hasSlot(begun[0]));
    EXPECT_NE(begun[0], doomedPair);
}

}  // namespace
}  // namespace sft
