// The ragdoll template on the bench scene: it lands and rests at the game's physics steps, and a
// scripted throw replays bit for bit.
#include <cstring>

#include "physics_fixture.h"

namespace sft {
namespace {

// Loads the bench scene into a world and keeps raw pointers to the ragdoll's parts, so the world
// must outlive it and the parts must not be destroyed while it is in use.
struct Ragdoll {
    std::vector<Rigidbody*> bodies;
    struct Link {
        Transform *own, *connected;
        Vec3 anchor, connectedAnchor;  // local to each
    };
    std::vector<Link> links;
    Rigidbody* pelvis = nullptr;

    explicit Ragdoll(World& w) {
        w.loadScene("scenes/bench_ragdoll.json");
        GameObject* root = w.find("Ragdoll");
        root->getComponentsInChildren(bodies);
        pelvis = w.find("pelvis")->getComponent<Rigidbody>();
        std::vector<CharacterJoint*> joints;
        root->getComponentsInChildren(joints);
        for (CharacterJoint* j : joints) {
            Transform& own = j->transform();
            Transform& con = j->connectedBody->transform();
            // The joint's anchor is taken to world space and then into the connected body's space.
            // At load both sides name the same point, so jointGap() starts at about zero and
            // whatever it shows later is the joint stretching.
            links.push_back(
                {&own, &con, j->anchor, con.inverseTransformPoint(own.transformPoint(j->anchor))});
        }
    }
    // Widest gap between the two sides of any joint.
    float jointGap() const {
        float g = 0;
        for (auto& l : links)
            g = std::max(g, Vec3::distance(l.own->transformPoint(l.anchor),
                                           l.connected->transformPoint(l.connectedAnchor)));
        return g;
    }
    bool finite() const {
        for (auto* b : bodies)
            if (!b->position().isFinite() || !b->rotation().isFinite() || !b->velocity().isFinite())
                return false;
        return true;
    }
};

struct RestCase {
    float step, timeScale;
};

class RagdollRest : public ::testing::TestWithParam<RestCase> {};

TEST_P(RagdollRest, LandsAndComesToRest) {
    const RestCase c = GetParam();
    World w;
    // Capture starts before the scene loads, so messages from loading also count in the log check
    // at the end.
    w.log().capture(true);
    Ragdoll r(w);
    ASSERT_EQ(r.bodies.size(), 11u);
    ASSERT_EQ(r.links.size(), 10u);
    w.time().setTimeScale(c.timeScale);
    w.time().setFixedDeltaTime(c.step);
    r.pelvis->addForce({0, 25, 25}, ForceMode::Impulse);
    // Time scale shrinks the frame, so it is divided out first: 0.0016 / 0.8 = 0.002 s of frame
    // time advances the simulation by one 0.0016 s step.
    const float frame = c.step / c.timeScale;
    float peak = 0, maxGap = 0, restAt = -1;
    while (w.time().timeExact() < 20.0) {
        w.frame(frame);
        // Checked before the maxima below, because std::max(peak, NaN) keeps the old value and
        // would hide a broken pose.
        ASSERT_TRUE(r.finite()) << "at t=" << w.time().time();
        peak = std::max(peak, r.pelvis->position().y);
        maxGap = std::max(maxGap, r.jointGap());
        // The first 0.1 s is skipped so that a slow start does not pass for rest. If the pelvis
        // never slows down, restAt stays -1 and the assertion after the loop fails.
        if (w.time().time() > 0.1f && r.pelvis->velocity().magnitude() <= 0.05f) {
            restAt = w.time().time();
            break;
        }
    }
    // 25 N·s over 70 kg lifts it by millimetres: it tips forward and falls.
    EXPECT_GT(peak, 1.0f);
    ASSERT_GT(restAt, 0) << "no rest within 20 s";
    EXPECT_LT(r.pelvis->position().y, 0.4f);  // lying on the ground
    EXPECT_GT(r.pelvis->position().z, 0.1f);  // forward of where it stood
    std::printf("rest at %.3f s, pelvis at (%.3f %.3f %.3f), widest joint gap %.4f\n", restAt,
                r.pelvis->position().x, r.pelvis->position().y, r.pelvis->position().z, maxGap);
    EXPECT_LT(maxGap, 0.05f) << "a joint came apart";
    // The game then settles at 0.02: a true rest stays put and falls asleep.
    const Vec3 at = r.pelvis->position();
    w.time().setTimeScale(1);
    w.time().setFixedDeltaTime(0.02f);
    // Another 15 s. A body that only paused at the moment of the check above would drift or stay
    // awake here.
    for (int i = 0; i < 750; ++i) w.frame(0.02f);
    EXPECT_LT(Vec3::distance(at, r.pelvis->position()), 0.05f);
    EXPECT_TRUE(r.pelvis->isSleeping());
    EXPECT_TRUE(r.finite());
    for (auto& line : w.log().lines()) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(Physics, RagdollRest,
                         ::testing::Values(RestCase{0.0016f, 0.8f}, RestCase{0.02f, 1.0f}),
                         [](const auto& i) {
                             return i.param.step < 0.01f ? std::string("fast_step")
                                                         : std::string("normal_step");
                         });

// Runs the throw in a new world and folds the position and rotation of every body, after every
// frame, into one number. A difference in the middle of the run therefore counts even if the final
// poses agree.
uint64_t scriptedThrowHash() {
    World w;
    Ragdoll r(w);
    w.time().setTimeScale(0.8f);
    w.time().setFixedDeltaTime(0.0016f);
    r.pelvis->addForce({0, 25, 25}, ForceMode::Impulse);
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float f) {
        uint32_t u;
        // Copies the float's exact bits, so even 0 and -0 count as different. The shifts then feed
        // the bytes in lowest first.
        std::memcpy(&u, &f, 4);
        for (int k = 0; k < 4; ++k) h = (h ^ ((u >> (8 * k)) & 0xff)) * 1099511628211ull;
    };
    for (int i = 0; i < 1500; ++i) {
        if (i >= 100 && i < 300) r.pelvis->addForce({40, 0, 0});  // a sideways drag
        // From here a frame brings 0.002 * 0.8 = 0.0016 s against a step of 0.002 s, so about four
        // steps run in five frames. This puts the carrying over of leftover time into the replay
        // too.
        if (i == 900) w.time().setFixedDeltaTime(0.002f);
        w.frame(0.002f);
        for (auto* b : r.bodies) {
            Vec3 p = b->position();
            Quat q = b->rotation();
            for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
        }
    }
    return h;
}

TEST(PhysicsDeterminism, ScriptedThrowReplaysBitForBit) {
    // Two runs in one process must agree on any machine, which shows that nothing carries over
    // between worlds. The recorded value below catches a change that alters both runs alike.
    const uint64_t a = scriptedThrowHash(), b = scriptedThrowHash();
    EXPECT_EQ(a, b);
    // Recorded with g++ 12 and Debian's Bullet 3.24 on x86-64; another machine or compiler may differ.
    constexpr uint64_t kGolden = 8100284856115768716ull;
    EXPECT_EQ(a, kGolden) << "golden hash changed: " << a;
}

}  // namespace
}  // namespace sft
