/*
 * Runs the gift sequence on a simulated clock: ShowGift plays the box, the prize then appears
 * under ObjectHolder, and Collect sends the result to the gift's own object and closes the holder
 * a little later. The fixture instantiates the gift template and picks up the instance through
 * GiftScript::init, while Receiver records the answers. Since the steps are driven by time, each
 * test must run enough frames before it looks at the prize. One test prepares the prize beforehand
 * and checks that showing and collecting it allocates nothing.
 */
#include <gtest/gtest.h>

#include "platform/physics.h"
#include "platform/render.h"
#include "rewards/GiftScript.h"
#include "support/alloc_counter.h"
#include "support/test_content.h"

namespace sf {

// Stands in for whatever sits on the gift's object and answers its callback.
class Receiver final : public Component {
public:
    std::vector<bool> got;
    void ShowedPrizeOpened(bool b) { got.push_back(b); }
    // Registers the method under its name, because the gift is given its callback as a string.
    static void describe(TypeInfo<Receiver>& t) {
        t.method("ShowedPrizeOpened", &Receiver::ShowedPrizeOpened);
    }
};
SF_COMPONENT(Receiver);

namespace {

struct GiftTest : ::testing::Test {
    World w{sf::test::testContent()};
    GiftScript* gift = nullptr;
    void SetUp() override {
        w.log().capture(true);
        // Instantiating the template is what sets GiftScript::init, so the pointer can be read
        // only afterwards.
        w.instantiate(w.loadTemplate("rewards/gift.json"));
        gift = GiftScript::init.get();
        ASSERT_NE(gift, nullptr);
    }
    // Adding 0.5 rounds to the nearest frame, where a plain cast could lose one: 2.05 s becomes
    // 123 frames.
    void seconds(float s) { w.runFrames(static_cast<int>(s * 60.0f + 0.5f), 1.0f / 60.0f); }
    // Valid only once a prize exists under the holder, whether shown or prepared.
    GameObject& prize() { return gift->ObjectHolder->child(0).gameObject(); }
};

TEST_F(GiftTest, OpensBoxThenShowsTheCentredPrize) {
    gift->ShowGift(w.loadTemplate("rewards/prize.json"), "ShowedPrizeOpened", "your gift", 1);
    EXPECT_EQ(gift->Title->text(), "YOUR GIFT");
    EXPECT_FALSE(gift->Canv->activeSelf());
    EXPECT_TRUE(gift->BoxAnimator->gameObject().activeSelf());
    EXPECT_EQ(gift->ObjectHolder->childCount(), 0u);
    // Long enough for the box to finish and the prize to appear, but the box itself is hidden only
    // later, within the next 0.3 s.
    seconds(2.05f);
    ASSERT_EQ(gift->ObjectHolder->childCount(), 1u);
    Vec3 p = prize().transform().localPosition();
    EXPECT_NEAR(p.y, 0.3f, 1e-5f);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.z, 0);
    EXPECT_TRUE(w.log().contains("dist si "));
    EXPECT_TRUE(gift->Canv->activeSelf());
    EXPECT_TRUE(gift->Prize_Light_Effect->activeSelf());
    EXPECT_TRUE(gift->Confitty->isPlaying());
    seconds(0.3f);
    EXPECT_FALSE(gift->BoxAnimator->gameObject().activeSelf());
}

TEST_F(GiftTest, ScaleAndBodyAreFixedInPlace) {
    struct Case {
        bool fix;
        float caller, want;
    };
    // With UseFixScale the adjustment of 0.5 is applied and the prize ends at 1. Without it the
    // adjustment plays no part and the prize ends at 4. Both rounds use one gift, so the second
    // prize must have taken the first one's place as child 0.
    for (Case c : {Case{false, 2, 4}, Case{true, 2, 2 * 0.5f}}) {
        gift->UseFixScale = c.fix;
        gift->ScaleAdjustment = 0.5f;
        gift->ShowGift(w.loadTemplate("rewards/plain_prize.json"), "x", "t", c.caller);
        seconds(2.1f);
        GameObject& p = prize();
        EXPECT_FLOAT_EQ(p.transform().localScale().x, c.want);
        auto* rb = p.getComponent<Rigidbody>();
        EXPECT_TRUE(rb->isKinematic);
        EXPECT_FALSE(rb->useGravity);
        EXPECT_EQ(rb->constraints, FreezeAll);
        EXPECT_FALSE(w.log().contains("dist si "));  // no renderer: no shift, no line
        seconds(1);
    }
}

TEST_F(GiftTest, CollectBroadcastsToItsOwnObjectThenCloses) {
    gift->ShowGift(w.loadTemplate("rewards/prize.json"), "ShowedPrizeOpened", "your gift", 1);
    seconds(2.5f);
    gift->Collect(true);
    auto* r = gift->gameObject().getComponent<Receiver>();
    EXPECT_EQ(r->got, std::vector<bool>{true});
    EXPECT_FALSE(gift->Canv->activeSelf());
    EXPECT_TRUE(gift->MainPrizeHolder->activeSelf());
    // Collect hides the canvas at once but leaves the holder up for a short while, so closing is
    // checked after 0.6 s.
    seconds(0.6f);
    EXPECT_FALSE(gift->MainPrizeHolder->activeSelf());
    gift->ShowGift(w.loadTemplate("rewards/prize.json"), "NobodyAnswers", "again", 1);
    seconds(2.5f);
    gift->Collect(false);  // no receiver: no error
    EXPECT_EQ(r->got.size(), 1u);
}

// The flow's gift comes every few wins, over a level at rest: its prize is made with the scene.
TEST_F(GiftTest, APreparedPrizeShowsAndClosesWithoutAllocatingAsAFreshOneWould) {
    const Prefab prizeTemplate = w.loadTemplate("rewards/prize.json");
    // Built before counting starts, so that making these strings is not charged to the gift.
    const std::string callback = "ShowedPrizeOpened", title = "+75 coins";
    gift->PreparePrize(prizeTemplate);
    ASSERT_EQ(gift->ObjectHolder->childCount(), 1u);
    EXPECT_FALSE(prize().activeSelf());
    seconds(0.5f);
    // The captured lines are the test's own heap; a counting sink sees the same lines.
    w.log().capture(false);
    int centred = 0;
    // Comparing the whole line checks the logged shift as well as the number of lines. The lambda
    // holds centred by reference and builds no string.
    w.log().addSink([&centred](std::string_view l) { centred += l == "dist si (0.00, 0.30, 0.00)"; });
    gift->gameObject().getComponent<Receiver>()->got.reserve(4);  // the stand-in's own record
    // The second round shows that collecting leaves the prize ready for reuse: still one child,
    // and still no allocation.
    for (int round = 0; round < 2; ++round) {
        const long before = sf::test::allocations();
        gift->ShowGift(prizeTemplate, callback, title, 1);
        seconds(2.05f);
        // Only copied here; the checks wait until the counter has been read.
        const Vec3 p = prize().transform().localPosition();
        gift->Collect(true);
        seconds(0.6f);
        EXPECT_EQ(sf::test::allocations() - before, 0) << "round " << round;
        EXPECT_EQ(gift->ObjectHolder->childCount(), 1u);
        EXPECT_NEAR(p.y, 0.3f, 1e-5f);  // centred as a fresh prize is
        EXPECT_EQ(gift->Title->text(), "+75 COINS");
        EXPECT_FALSE(gift->MainPrizeHolder->activeSelf());
    }
    EXPECT_EQ(centred, 2);
}

TEST_F(GiftTest, BoxTimeIsReadAtTheCall) {
    gift->ShowGift(w.loadTemplate("rewards/prize.json"), "x", "t", 1);
    // The show already running keeps its old time. Had it read the new value of 10, no prize would
    // exist after 2.1 s.
    gift->BoxAnimationTime = 10;
    seconds(2.1f);
    EXPECT_EQ(gift->ObjectHolder->childCount(), 1u);
}

}  // namespace
}  // namespace sf
