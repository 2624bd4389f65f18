// Animation: cost of one frame of a 15-bone animated character with a full-body and a look-at
// solver on top, and heap allocations per frame in steady state (expected 0). The baseline is the
// same frame with the bone tree but nothing animating it; a middle row has the animator alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/ik.h"
#include "support/alloc_counter.h"
#include "support/test_content.h"

namespace sf {
namespace {

enum class Setup { BonesOnly, Animator, AnimatorAndIK };

struct Character {
    GameObject* root;
    Animator* anim = nullptr;
    Transform* bones[16] = {};
};

// The bone tree that anim/bench_biped.json (in the tests' content folder) animates (15 bones under the root).
Character build(World& w, Setup s) {
    Character c;
    c.root = &w.createObject("Girl");
    struct B {
        const char* name;
        int parent;  // index into c.bones; 0 is the root
        Vec3 at;
    } tree[] = {{"Hips", 0, {0, 1, 0}},
                {"Spine", 1, {0, 0.2f, 0}},
                {"Chest", 2, {0, 0.2f, 0}},
                {"Neck", 3, {0, 0.25f, 0}},
                {"Head", 4, {0, 0.1f, 0}},
                {"LThigh", 1, {-0.1f, -0.05f, 0}},
                {"LCalf", 6, {0, -0.45f, 0.02f}},
                {"LFoot", 7, {0, -0.45f, 0}},
                {"RThigh", 1, {0.1f, -0.05f, 0}},
                {"RCalf", 9, {0, -0.45f, 0.02f}},
                {"RFoot", 10, {0, -0.45f, 0}},
                {"LArm", 3, {-0.2f, 0.2f, 0}},
                {"LForearm", 12, {-0.25f, 0, -0.02f}},
                {"RArm", 3, {0.2f, 0.2f, 0}},
                {"RForearm", 14, {0.25f, 0, -0.02f}}};
    c.bones[0] = &c.root->transform();
    for (int i = 0; i < 15; ++i) {
        c.bones[i + 1] = &w.createObject(tree[i].name, c.bones[tree[i].parent]).transform();
        c.bones[i + 1]->setLocalPosition(tree[i].at);
    }
    if (s == Setup::BonesOnly) return c;
    c.anim = &c.root->addComponent<Animator>();
    c.anim->controller = loadAnimatorController(w, "anim/bench_biped.json");
    c.anim->setFloat("Speed", 0.5f);  // a two-clip blend every frame
    if (s != Setup::AnimatorAndIK) return c;

    Transform& lHand = w.createObject("LHand", c.bones[13]).transform();
    lHand.setLocalPosition({-0.25f, 0, 0});
    auto target = [&](const char* n, Vec3 p) {
        Transform& t = w.createObject(n).transform();
        t.setPosition(p);
        return &t;
    };
    auto& body = c.root->addComponent<FullBodyBipedIK>();
    body.references.root = c.bones[0];
    body.references.pelvis = c.bones[1];
    body.references.leftThigh = c.bones[6];
    body.references.leftCalf = c.bones[7];
    body.references.leftFoot = c.bones[8];
    body.references.rightThigh = c.bones[9];
    body.references.rightCalf = c.bones[10];
    body.references.rightFoot = c.bones[11];
    body.references.leftUpperArm = c.bones[12];
    body.references.leftForearm = c.bones[13];
    body.references.leftHand = &lHand;
    body.leftFootEffector = {target("LFootTarget", {-0.1f, 0.05f, 0.1f}), 1, 1, {}};
    body.rightFootEffector = {target("RFootTarget", {0.1f, 0.05f, -0.1f}), 1, 1, {}};
    body.leftHandEffector = {target("LHandTarget", {-0.3f, 1.4f, 0.3f}), 1, 0.5f, {}};
    body.weight = 0.8f;
    auto& look = c.root->addComponent<LookAtIK>();
    look.head = c.bones[5];
    look.spine = {{c.bones[2], 0.2f}, {c.bones[3], 0.3f}, {c.bones[4], 0.5f}};
    look.target = target("LookTarget", {1, 1.6f, 2});
    look.weight = 0.9f;
    return c;
}

void frameCost(benchmark::State& state, Setup s) {
    World w{sf::test::testContent()};
    Character c = build(w, s);
    for (int i = 0; i < 240; ++i) w.frame(1 / 60.0f);  // warm-up: bindings, caches, service lists
    long frames = 0;
    const long before = sf::test::allocations();
    for (auto _ : state) {
        // A crossfade to another state and back by exit time every second.
        if (c.anim && frames % 60 == 0) c.anim->setTrigger("Wave");
        w.frame(1 / 60.0f);
        ++frames;
    }
    const long allocs = sf::test::allocations() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(frames));
    if (allocs != 0)
        state.SkipWithError(("steady-state frames allocated " + std::to_string(allocs) + " times").c_str());
}

void BM_Frame_BonesOnly_Baseline(benchmark::State& s) {
    frameCost(s, Setup::BonesOnly);
}
void BM_Frame_Animator15Bones(benchmark::State& s) {
    frameCost(s, Setup::Animator);
}
void BM_Frame_Animator15Bones_FullBodyIK_LookAtIK(benchmark::State& s) {
    frameCost(s, Setup::AnimatorAndIK);
}
BENCHMARK(BM_Frame_BonesOnly_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Animator15Bones)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_Animator15Bones_FullBodyIK_LookAtIK)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sf

BENCHMARK_MAIN();
