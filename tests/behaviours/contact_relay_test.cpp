// Contact relay and ray probe: tag and kind filters, begin/continue/end, levels, layers, phases.
#include "behaviours/CollisionDetect.h"
#include "behaviours/raycastDetect.h"
#include "behaviours_fixture.h"
#include "platform/render.h"

namespace sf::bhv {
namespace {

// Serves as both the physics step and the frame length in steps(), so a frame there holds one
// step, and CastsInTheChosenPhase gets three steps from a frame of 3 * kStep.
constexpr float kStep = 0.02f;

// Counts the engine's own continue notifications for the ground, to compare with the relay.
class StayCounter final : public Component {
public:
    int groundStays = 0;

protected:
    // compareTag's bool is added as 0 or 1, so contacts with other tags leave the count unchanged.
    void OnCollisionStay(const Collision& c) override { groundStays += c.gameObject->compareTag("Ground"); }
};

// The relays in the scene write their notes to the ball's own probe, and the counter is added to
// the same ball, so both see the same contacts and their counts can be compared exactly.
class ContactRelayTest : public BehaviourTest {
protected:
    RelayProbe* probe = nullptr;
    GameObject* ball = nullptr;
    StayCounter* stays = nullptr;
    void SetUp() override {
        w.time().setFixedDeltaTime(kStep);
        w.loadScene("behaviours/contacts.json");
        // obj() throws when the name is missing, so a scene without a ball fails here and not on a
        // null pointer later.
        ball = &obj("Ball");
        probe = ball->getComponent<RelayProbe>();
        stays = &ball->addComponent<StayCounter>();
    }
    void steps(int n) { frames(n, kStep); }
};

TEST_F(ContactRelayTest, RelaysOnlyItsKindOfContactWithListedTags) {
    steps(30);  // the ball lands on the floor inside the trigger zone and rests there
    // Guards the C.Stay comparison below, which would also hold as 0 == 0 if the ball never
    // reached the floor.
    ASSERT_GT(stays->groundStays, 0);
    struct Row {
        const char* note;
        int count;
    } rows[] = {
        {"C.Enter", 1},
        {"T.Enter", 1},
        {"Twice.Enter", 2},  // "Ground" listed twice: raised twice for one contact
        {"TriggerOnGround.Enter", 0},
        {"TriggerOnGround.Stay", 0},  // a trigger relay ignores collision contacts entirely
        {"CollisionInZone.Enter", 0},
        {"CollisionInZone.Stay", 0},  // and the reverse
        {"NoTags.Enter", 0},
        {"C.Exit", 0},
        {"T.Exit", 0},
    };
    // The rows with 0 matter as much as the others: a relay with no tags listed stays silent, and
    // a resting ball has ended neither contact.
    for (const Row& r : rows) EXPECT_EQ(probe->count(r.note), r.count) << r.note;
    // One relay note for each engine notification. T.Stay is only checked to be above zero,
    // because StayCounter counts collision contacts and has no figure for triggers.
    EXPECT_EQ(probe->count("C.Stay"), stays->groundStays);
    EXPECT_GT(probe->count("T.Stay"), 0);
    // Note() pushes to both vectors together, so index i names the note whose phase is checked.
    for (size_t i = 0; i < probe->inStep.size(); ++i) EXPECT_TRUE(probe->inStep[i]) << probe->notes[i];

    // Lifted out of reach: both contacts end, once each, and continue notifications stop.
    ball->getComponent<Rigidbody>()->isKinematic = true;
    // The ball is kinematic by now, so it stays at this height instead of falling back into the
    // zone during the steps below.
    ball->transform().setPosition({0, 40, 0});
    steps(3);
    EXPECT_EQ(probe->count("C.Exit"), 1);
    EXPECT_EQ(probe->count("T.Exit"), 1);
    // Taken after the three steps in which the contacts end, so the five further steps must add
    // nothing at all.
    const int staysBefore = probe->count("C.Stay");
    steps(5);
    EXPECT_EQ(probe->count("C.Stay"), staysBefore);
    EXPECT_TRUE(w.log().lines().empty());
}

// The members are public because the setup functions in the LevelCase table are plain lambdas
// outside the class that reach them through a RayProbeTest reference.
class RayProbeTest : public BehaviourTest {
public:
    RelayProbe* probe = nullptr;
    raycastDetect* ray = nullptr;
    GameObject* wall = nullptr;
    void SetUp() override {
        w.time().setFixedDeltaTime(kStep);
        w.loadScene("behaviours/ray.json");
        GameObject& caster = obj("Caster");
        probe = caster.getComponent<RelayProbe>();
        ray = caster.getComponent<raycastDetect>();
        wall = &obj("Wall");
    }
    // Adds an obstacle that is wide in x and y but only half a unit deep along z, the axis the ray
    // runs on, so its z position decides what it hides.
    GameObject& box(const std::string& name, Vec3 at, const std::string& tag, int32_t layer = 0) {
        GameObject& g = w.createObject(name);
        g.transform().setPosition(at);
        g.tag = tag;
        g.layer = layer;
        g.addComponent<BoxCollider>().size = {4, 4, 0.5f};
        return g;
    }
};

struct LevelCase {
    const char* name;
    // A plain function pointer, so a setup lambda can't capture anything and must work through its
    // argument.
    void (*setup)(RayProbeTest&);
    // Totals, not per-cast values: three casts that each match two list entries give 3 * 2 = 6.
    int on, out;  // over three frames of one cast each
};

class RayLevelTest : public RayProbeTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(RayLevelTest, RaisesALevelOnEveryCast) {
    // Runs after SetUp has loaded the scene and before the first frame, so the change applies to
    // all three casts.
    GetParam().setup(*this);
    frames(3, 1.0f / 60.0f);
    EXPECT_EQ(probe->count("On"), GetParam().on);
    EXPECT_EQ(probe->count("Out"), GetParam().out);
    EXPECT_TRUE(w.log().lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RayLevelTest,
    ::testing::Values(LevelCase{"TaggedWallInReach", [](RayProbeTest&) {}, 3, 0},
                      LevelCase{"TagListedTwice",
                                [](RayProbeTest& t) {
                                    // The wall's tag is listed twice and raises the call once for
                                    // each matching entry, which gives 6 and not 3.
                                    t.ray->Targets = {"Enemy", "Coin", "Enemy"};
                                },
                                6, 0},
                      LevelCase{"NoTagsListed", [](RayProbeTest& t) { t.ray->Targets.clear(); }, 0, 3},
                      LevelCase{"UntaggedBoxInFrontHidesTheWall",
                                [](RayProbeTest& t) {
                                    // Only the nearest hit is judged. The crate at z = 2 stops the
                                    // ray, and its tag isn't listed, so the cast counts as a miss
                                    // although a tagged wall stands behind it.
                                    t.box("Crate", {0, 0, 2}, "Untagged");
                                },
                                0, 3},
                      LevelCase{"WallOutOfReach", [](RayProbeTest& t) { t.ray->Distance = 4; }, 0, 3},
                      LevelCase{"ZeroDistance", [](RayProbeTest& t) { t.ray->Distance = 0; }, 0, 3},
                      LevelCase{"EmptyLayerMask", [](RayProbeTest& t) { t.ray->LayerMask = 0; }, 0, 3},
                      LevelCase{"MaskWithoutTheWallsLayer",
                                [](RayProbeTest& t) {
                                    t.wall->layer = 8;
                                    // Every bit but bit 8, which leaves out just the layer the
                                    // wall was moved to.
                                    t.ray->LayerMask = ~(1 << 8);
                                },
                                0, 3},
                      LevelCase{"MaskOfTheWallsLayerSeesPastACrate",
                                [](RayProbeTest& t) {
                                    t.box("Crate", {0, 0, 2}, "Untagged", 3);
                                    t.wall->layer = 8;
                                    // Only bit 8 is set, so the crate on layer 3 is no obstacle
                                    // here, unlike the unmasked crate case above.
                                    t.ray->LayerMask = 1 << 8;
                                },
                                3, 0},
                      LevelCase{"FacingAway",
                                [](RayProbeTest& t) {
                                    t.ray->transform().setEulerAngles({0, 180, 0});
                                },
                                0, 3}),
    [](const ::testing::TestParamInfo<LevelCase>& i) { return std::string(i.param.name); });

// Moves the wall into the ray during its per-frame callback, after the every-frame caster has cast.
class WallMover final : public Component {
public:
    // Must be set before the first frame, since Update uses it without a check.
    Ref<Transform> wall;

protected:
    void Update() override { wall->setPosition({0, 0, 5}); }
};

// The wall starts each case at z = 50, out of reach, and the mover brings it to z = 5 during the
// frame. A cast before that move notes "Out" and a cast after it notes "On", so the last note
// tells the phase.
TEST_F(RayProbeTest, CastsInTheChosenPhase) {
    struct Case {
        CastType type;
        int casts;       // over one frame of three physics steps
        bool seesMoved;  // whether the cast comes after the per-frame callbacks
        bool inStep;
    } cases[] = {
        {CastType::EveryFrame, 1, false, false},
        {CastType::PhysicsStep, 3, false, true},
        {CastType::LateFrame, 1, true, false},
    };
    auto& mover = w.createObject("Mover").addComponent<WallMover>();
    mover.wall = &wall->transform();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ray->casttype = c.type;
        // Needed for each case, because the mover left the wall at z = 5 in the one before.
        wall->transform().setPosition({0, 0, 50});
        probe->clear();
        w.frame(3 * kStep);
        // Must stop the test on a mismatch: with no notes, the back() calls below would read an
        // empty vector.
        ASSERT_EQ(static_cast<int>(probe->notes.size()), c.casts);
        EXPECT_EQ(probe->notes.back(), c.seesMoved ? "On" : "Out");
        EXPECT_EQ(probe->inStep.back(), c.inStep);
    }
}

// Copies this frame's debug segments after every late callback, before they are cleared.
struct DebugSnapshot final : Service {
    explicit DebugSnapshot(World& w_) : w(w_) {}
    World& w;
    std::vector<DebugLines::Segment> seen;
    void afterLate() override {
        // Cleared first, so a frame that draws nothing leaves an empty list and not the lines of
        // an earlier frame.
        seen.clear();
        if (auto* d = w.findService<DebugLines>()) seen = d->lines();
    }
};

TEST_F(RayProbeTest, DebugLineFollowsTheRayForOneFrame) {
    auto& snap = w.service<DebugSnapshot>();
    ray->transform().setPosition({1, 2, 0});
    const struct {
        Debuging kind;
        Color color;
        size_t lines;
    } cases[] = {{Debuging::RedLine, {1, 0, 0, 1}, 1},
                 {Debuging::GreenLine, {0, 1, 0, 1}, 1},
                 {Debuging::BlueLine, {0, 0, 1, 1}, 1},
                 {Debuging::none, {}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ray->DebugRay = c.kind;
        w.frame(1.0f / 60.0f);
        ASSERT_EQ(snap.seen.size(), c.lines);
        // The row without a line has an empty snapshot, so there is no seen[0] to look at.
        if (!c.lines) continue;
        EXPECT_EQ(snap.seen[0].from, (Vec3{1, 2, 0}));
        // The ray's start moved along +z by its reach of 10.
        EXPECT_EQ(snap.seen[0].to, (Vec3{1, 2, 10}));
        EXPECT_TRUE(snap.seen[0].color == c.color);
    }
    EXPECT_TRUE(w.findService<DebugLines>()->lines().empty());  // gone once the frame is over
}

}  // namespace
}  // namespace sf::bhv
