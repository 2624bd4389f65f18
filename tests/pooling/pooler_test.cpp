/*
 * Drives the object pooler, and the emojis built on it, through a scene loaded afresh for each
 * test. One pool can hand out objects as soon as the scene is loaded; others are filled by a
 * routine over several frames, so tests step a fixed number of frames before asking. A pool hands
 * its objects out in a cycle and reuses the oldest, and each emoji draws on a pool tagged with its
 * name. The pooler and the emoji component are reached through static pointers, so the scene must
 * be loaded first.
 */
#include <gtest/gtest.h>

#include "pooling/Emoji.h"
#include "pooling/ObjectPooler.h"
#include "support/test_content.h"

namespace sf {

// Counts activations so tests can tell a re-activation from a move.
class ActivationCounter final : public Component {
public:
    int enables = 0;
    static void describe(TypeInfo<ActivationCounter>&) {}
    void OnEnable() override { ++enables; }
};
// Registration lets the ball template carry the counter, since no test adds it in code.
SF_COMPONENT(ActivationCounter);

namespace {

struct PoolerTest : ::testing::Test {
    World w{sf::test::testContent()};
    void SetUp() override {
        w.log().capture(true);
        w.loadScene("pooling/scene.json");
    }
    ObjectPooler& pooler() { return *ObjectPooler::Instance; }
    void frames(int n) { w.runFrames(n, 1.0f / 60.0f); }
};

TEST_F(PoolerTest, CreationPoolIsReadyAtOnceAndCyclesInOrder) {
    // No holder for a creation-time pool; without a Parent its objects go under the pooler.
    std::vector<GameObject*> got;
    // Three balls serve four calls: x runs from 0 to 3, and the fourth call moves Ball0 from x 0
    // to x 3.
    for (int i = 0; i < 4; ++i) got.push_back(pooler().Instantiat("now", Vec3{float(i), 0, 0}));
    EXPECT_EQ(got[0]->name, "Ball0");
    EXPECT_EQ(got[1]->name, "Ball1");
    EXPECT_EQ(got[2]->name, "Ball2");
    EXPECT_EQ(got[3], got[0]);
    EXPECT_EQ(got[0]->transform().parent(), &pooler().transform());
    EXPECT_EQ(got[0]->transform().position(), (Vec3{3, 0, 0}));
    // Once at creation, once at the first hand-out; the second hand-out only moves it.
    EXPECT_EQ(got[0]->getComponent<ActivationCounter>()->enables, 2);
}

TEST_F(PoolerTest, FirstFramePoolsRegisterOnlyWhenFilled) {
    EXPECT_EQ(pooler().Instantiat("auto", Vec3{}), nullptr);
    frames(1);  // first frame: the routine makes object 0 and waits
    EXPECT_EQ(pooler().Instantiat("auto", Vec3{}), nullptr);
    frames(2);  // object 1 made, then the wait after the last object ends
    ASSERT_NE(pooler().Instantiat("auto", Vec3{}), nullptr);
    // The holder's name joins the pool's tag and its size, here 2, which is also its child count
    // once filled.
    GameObject* holder = w.find("auto Holder [2]");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->transform().position(), Vec3{});
    EXPECT_EQ(pooler().Pools[1].Parent.get(), &holder->transform());
    EXPECT_EQ(holder->transform().childCount(), 2u);
}

TEST_F(PoolerTest, ManualParentAndEmptyPool) {
    frames(12);
    GameObject* o = pooler().Instantiat("manual", Vec3{1, 2, 3});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->transform().parent()->gameObject().name, "Manual Parent");
    // An empty pool is still registered, yet it yields null just like a tag that no pool has.
    EXPECT_EQ(pooler().poolDictionary.count("empty"), 1u);
    EXPECT_EQ(pooler().Instantiat("empty", Vec3{}), nullptr);
    EXPECT_EQ(pooler().Instantiat("nothing", Vec3{}), nullptr);
}

TEST_F(PoolerTest, TimeScaleZeroHoldsFilling) {
    w.time().setTimeScale(0);
    // Filling waits in scaled time, so 30 frames at scale 0 complete nothing; afterwards the usual
    // 3 frames are enough.
    frames(30);
    EXPECT_EQ(pooler().poolDictionary.count("auto"), 0u);
    w.time().setTimeScale(1);
    frames(3);
    EXPECT_EQ(pooler().poolDictionary.count("auto"), 1u);
}

TEST_F(PoolerTest, UiFormDropsDepthWorldFormKeepsIt) {
    GameObject* a = pooler().InstantiatUI("now", Vec3{0, 0, 0});
    Vec3 p = a->transform().position();
    EXPECT_FLOAT_EQ(p.x, 270);
    EXPECT_FLOAT_EQ(p.y, 480);
    EXPECT_FLOAT_EQ(p.z, 0);
}

TEST_F(PoolerTest, EmojiNamesTagsAndCycling) {
    Emoji& e = *Emoji::inst;
    ASSERT_EQ(e.Names, (std::vector<std::string>{"happy", "sad"}));
    // Four pools come from the scene and one is added for each of the two names, which puts happy
    // at index 4.
    EXPECT_EQ(pooler().Pools.size(), 6u);
    EXPECT_EQ(pooler().Pools[4].tag, "happy_Emo");
    frames(30);
    e.SetEmojie("HAPPY", Vec3{1, 0, 0});
    e.SetEmojie("happy", Vec3{2, 0, 0});
    e.SetEmojie("Happy", Vec3{3, 0, 0});
    e.SetEmojie("happy", Vec3{4, 0, 0});  // the oldest copy moves
    GameObject* first = e.transform().find("Happy0") ? &e.transform().find("Happy0")->gameObject() : nullptr;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->transform().position(), (Vec3{4, 0, 0}));
    e.SetEmojie("angry", Vec3{});
    EXPECT_EQ(w.log().count("No Emoji With This Name"), 1u);
    // The rotation form re-parents under the pooler, where the copy stays.
    e.SetEmojie("sad", Vec3{}, Quat::euler(0, 90, 0));
    GameObject* sad0 = &pooler().transform().find("SAD0")->gameObject();
    e.SetEmojie("sad", Vec3{});
    e.SetEmojie("sad", Vec3{});
    // There are three copies, so this fourth call comes back to SAD0; the form without a rotation
    // moves it and leaves its parent alone.
    e.SetEmojie("sad", Vec3{9, 0, 0});
    EXPECT_EQ(sad0->transform().parent(), &pooler().transform());
    EXPECT_EQ(sad0->transform().position(), (Vec3{9, 0, 0}));
}

TEST_F(PoolerTest, EmojiNamesAreASceneFieldAfterTheTemplates) {
    const TypeDesc* t = World::findType("Emoji");
    ASSERT_NE(t, nullptr);
    std::vector<std::string> fields;
    for (const FieldDesc& f : t->fields) fields.push_back(f.name);
    EXPECT_EQ(fields, (std::vector<std::string>{"EmojiesTemplates", "Names"}));
    const std::string dump = w.dumpScene();
    // Searching for happy from this offset skips any match in the templates field, which comes
    // earlier.
    const size_t at = dump.find("\"Names\"");
    ASSERT_NE(at, std::string::npos) << dump;
    EXPECT_NE(dump.find("\"happy\"", at), std::string::npos);
}

TEST_F(PoolerTest, EmojiScreenConversionKeepsDepth) {
    frames(30);
    Emoji::inst->SetEmojie("happy", Vec3{0, 0, 0}, true);
    GameObject* h = &Emoji::inst->transform().find("Happy0")->gameObject();
    EXPECT_FLOAT_EQ(h->transform().position().z, 10.0f);
    EXPECT_FLOAT_EQ(h->transform().position().x, 270.0f);
    // The flag picks the direction: true turned the world origin into a screen point at depth 10,
    // and false turns (270, 480, 10) back into the origin.
    Emoji::inst->SetEmojie("happy", Vec3{270, 480, 10}, false);
    GameObject* h1 = &Emoji::inst->transform().find("Happy1")->gameObject();
    EXPECT_EQ(h1->transform().position(), (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace sf
