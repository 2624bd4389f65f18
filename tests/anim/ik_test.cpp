/*
 * Builds tiny bone rigs in a fresh World, steps whole frames and reads the bones back to check two
 * inverse kinematics components, one for limbs and pelvis and one for turning a head. The helpers
 * makeLeg and makeLooker wire a rig to a target, and the tests then set targets, weights and
 * limits before the frame that solves them. Expected poses come from geometry, from a reference
 * solve or from an animated value, so a result that leaks from one frame into the next shows up.
 * The last test loads the same components from scene JSON and checks fields and references without
 * running a frame.
 */
#include "platform/ik.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "anim/anim_fixture.h"
#include "platform/character.h"

namespace sf::test {
namespace {

// A straight leg hanging from a body: thigh at y 2, knee 1 below, foot 1 below that.
struct Leg {
    GameObject* body;
    Transform *thigh, *calf, *foot, *target;
    FullBodyBipedIK* ik;
};

// Only the left leg is wired up. At rest the foot sits at the world origin, 2 - 1 - 1 = 0, which
// later tests use as the animated pose.
Leg makeLeg(World& w) {
    Leg l;
    l.body = &w.createObject("Body");
    l.thigh = &w.createObject("Thigh", &l.body->transform()).transform();
    l.thigh->setLocalPosition({0, 2, 0});
    l.calf = &w.createObject("Calf", l.thigh).transform();
    l.calf->setLocalPosition({0, -1, 0});
    l.foot = &w.createObject("Foot", l.calf).transform();
    l.foot->setLocalPosition({0, -1, 0});
    // The target has no parent, so moving the body or pelvis can't drag it along.
    l.target = &w.createObject("Target").transform();
    l.ik = &l.body->addComponent<FullBodyBipedIK>();
    l.ik->references.leftThigh = l.thigh;
    l.ik->references.leftCalf = l.calf;
    l.ik->references.leftFoot = l.foot;
    l.ik->leftFootEffector.target = l.target;
    l.ik->leftFootEffector.positionWeight = 1;
    return l;
}

TEST(FullBodyBipedIK, ReachesAReachableTargetKeepingBoneLengths) {
    World w;
    Leg l = makeLeg(w);
    // The thigh is at y 2, so this target is sqrt(1.4² + 0.8²), about 1.61, away. That is less
    // than the leg's length of 2, so the knee has to bend.
    l.target->setPosition({0, 0.6f, 0.8f});
    w.frame(1 / 60.f);
    EXPECT_LT(Vec3::distance(l.foot->position(), l.target->position()), 1e-3f);
    EXPECT_NEAR(Vec3::distance(l.thigh->position(), l.calf->position()), 1.0f, 1e-4f);
    EXPECT_NEAR(Vec3::distance(l.calf->position(), l.foot->position()), 1.0f, 1e-4f);
    EXPECT_GT(l.calf->position().z, 0.0f);  // a straight leg bends its knee forward

    // This is 7 below the thigh with only 2 of leg, so the foot can get no nearer than full
    // stretch.
    l.target->setPosition({0, -5, 0});  // out of reach: the leg points straight at it
    w.frame(1 / 60.f);
    EXPECT_NEAR(Vec3::distance(l.thigh->position(), l.foot->position()), 2.0f, 1e-3f);
    EXPECT_LT(Vec3::angle(l.foot->position() - l.thigh->position(), Vec3::down()), 0.5f);
}

TEST(FullBodyBipedIK, WeightBlendsSolvedOverAnimatedAndIsClamped) {
    // A separate world solves the pose once at the component's default weight; the rows with
    // fraction 1 must reproduce it.
    World ref;
    Leg solvedLeg = makeLeg(ref);
    solvedLeg.target->setPosition({0.5f, 0.8f, 0.6f});
    ref.frame(1 / 60.f);
    const Quat animated = Quat::identity(), solved = solvedLeg.thigh->localRotation();
    // Guards the test itself: if the solve barely turned the thigh, the animated and solved poses
    // would be alike and any blend would pass.
    ASSERT_GT(Quat::angle(animated, solved), 10.0f);

    // Weights outside 0 to 1 act as the nearer end, so 1.7 gives the full solve and -2 none. NAN
    // must count as 0 and not spread into the rotations.
    struct Case {
        float weight, fraction;
    } cases[] = {{0, 0}, {0.5f, 0.5f}, {1, 1}, {1.7f, 1}, {-2, 0}, {NAN, 0}};
    for (const Case& c : cases) {
        World w;
        Leg l = makeLeg(w);
        l.target->setPosition({0.5f, 0.8f, 0.6f});
        l.ik->weight = c.weight;
        // If each frame blended from the previous result, weight 0.5 would reach about 0.97 of the
        // solve after five frames instead of staying at 0.5.
        w.runFrames(5, 1 / 60.f);  // the same every frame: no creep from last frame's result
        const Quat want = Quat::lerp(animated, solved, c.fraction);
        EXPECT_LT(Quat::angle(l.thigh->localRotation(), want), 0.05f) << "weight " << c.weight;
    }
}

TEST(FullBodyBipedIK, DisablingPutsTheAnimatedPoseBack) {
    World w;
    Leg l = makeLeg(w);
    l.target->setPosition({0.5f, 0.8f, 0.6f});
    w.frame(1 / 60.f);
    ASSERT_GT(Quat::angle(l.thigh->localRotation(), Quat::identity()), 10.0f);
    // No frame runs between this call and the check, so disabling itself has to restore the bones.
    l.ik->setEnabled(false);
    EXPECT_EQ(l.foot->position(), Vec3(0, 0, 0));
    l.ik->setEnabled(true);
    // Enabled again at weight 0, the component runs but must leave the foot at its rest position.
    l.ik->weight = 0;
    w.frame(1 / 60.f);
    EXPECT_EQ(l.foot->position(), Vec3(0, 0, 0));
}

TEST(FullBodyBipedIK, BodyEffectorMovesThePelvisAndFeetStayOnTheirTargets) {
    World w;
    Leg l = makeLeg(w);
    Transform& pelvis = w.createObject("Pelvis", &l.body->transform()).transform();
    // The pelvis is at the body's origin, so the thigh stays at y 2 after changing parent.
    l.thigh->setParent(&pelvis);
    l.ik->references.pelvis = &pelvis;
    Transform& bodyTarget = w.createObject("BodyTarget").transform();
    // Carrying the thigh to (0, 1.5, 0.3) leaves it about 1.53 from the planted foot, still within
    // reach. The pelvis must move before the leg is solved, or the foot would be pulled off its
    // target.
    bodyTarget.setPosition({0, -0.5f, 0.3f});
    l.ik->bodyEffector.target = &bodyTarget;
    l.ik->bodyEffector.positionWeight = 1;
    l.target->setPosition({0, 0, 0});  // the foot stays planted
    w.frame(1 / 60.f);
    EXPECT_EQ(pelvis.position(), Vec3(0, -0.5f, 0.3f));
    EXPECT_LT(Vec3::distance(l.foot->position(), Vec3(0, 0, 0)), 1e-3f);
}

// Rig > Neck (spine) > Head, facing +z.
struct Looker {
    Transform *neck, *head, *target;
    LookAtIK* ik;
};
// The head ends up at y 1.7, so targets at that height need a pure sideways turn. With withSpine
// the neck joins in at weight 0.5.
Looker makeLooker(World& w, bool withSpine) {
    Looker k;
    GameObject& rig = w.createObject("Looker");
    k.neck = &w.createObject("Neck", &rig.transform()).transform();
    k.neck->setLocalPosition({0, 1.5f, 0});
    k.head = &w.createObject("Head", k.neck).transform();
    k.head->setLocalPosition({0, 0.2f, 0});
    k.target = &w.createObject("Target").transform();
    k.ik = &rig.addComponent<LookAtIK>();
    k.ik->head = k.head;
    k.ik->target = k.target;
    if (withSpine) k.ik->spine.push_back({k.neck, 0.5f});
    return k;
}

TEST(LookAtIK, TurnsTheHeadTowardTheTarget) {
    for (bool spine : {false, true}) {
        World w;
        Looker k = makeLooker(w, spine);
        k.target->setPosition({2, 1.7f, 2});
        w.frame(1 / 60.f);
        // The head has to end on the target even when the neck has already taken part of the turn.
        EXPECT_LT(Vec3::angle(k.head->forward(), k.target->position() - k.head->position()), 0.1f)
            << "spine " << spine;
        if (spine) {
            EXPECT_GT(Quat::angle(k.neck->localRotation(), Quat::identity()), 5.0f);
        }
    }
}

TEST(LookAtIK, WeightAndClampLimitTheTurn) {
    // The target behind is 135 degrees from the facing, so a clamp of 90 stops the head there.
    // With a clamp of 30, the 45 degree target is cut to 30.
    struct Case {
        float weight, clamp;
        Vec3 target;
        float turned;  // degrees from the animated facing
    } cases[] = {
        {1, 90, {1, 1.7f, 1}, 45},                                     // fully on a target 45 degrees right
        {0.5f, 90, {1, 1.7f, 1}, 22.5f},                               // halfway
        {3, 90, {1, 1.7f, 1}, 45},                                     // past 1 acts as 1
        {0, 90, {1, 1.7f, 1}, 0},        {1, 90, {-1, 1.7f, -1}, 90},  // behind: no more than the clamp
        {1, 30, {1, 1.7f, 1}, 30},
    };
    for (const Case& c : cases) {
        World w;
        Looker k = makeLooker(w, false);
        k.ik->weight = c.weight;
        k.ik->clampAngle = c.clamp;
        k.target->setPosition(c.target);
        // Three frames expose build-up: a half-weight turn applied on top of itself would reach
        // about 39 degrees, not 22.5.
        w.runFrames(3, 1 / 60.f);
        EXPECT_NEAR(Vec3::angle(k.head->forward(), Vec3::forward()), c.turned, 0.05f)
            << "weight " << c.weight << " clamp " << c.clamp;
    }
}

TEST(LookAtIK, RunsOnTopOfTheAnimatedPoseAndLeavesItExactAtWeightZero) {
    World w;
    GameObject& rig = w.createObject("Needle");
    auto& a = rig.addComponent<Animator>();
    a.controller = loadAnimatorController(w, "anim/needle.json");
    auto& ik = rig.addComponent<LookAtIK>();
    // The head is the same transform the Animator writes, so the result depends on the look-at
    // running after the animation.
    ik.head = &rig.transform();
    ik.position = {0, 0, 10};
    // A pitch near 270 points far away from +z, so the limit is opened fully to keep it out of
    // this test.
    ik.clampAngle = 180;
    ik.weight = 0;
    w.frame(0.125f);
    EXPECT_EQ(rig.transform().localEulerAngles().x, 270.0f + (297.3f - 270.0f) * 0.25f);
    ik.weight = 1;
    w.frame(0.125f);
    EXPECT_LT(Vec3::angle(rig.transform().forward(), Vec3::forward()), 0.1f);
    ik.weight = 0;
    w.frame(0.125f);
    // The frame spent looking at the point must leave no trace: after three steps the pitch is 270
    // + 27.3 × 0.75 = 290.475, straight from the clip.
    EXPECT_EQ(rig.transform().localEulerAngles().x, 270.0f + (297.3f - 270.0f) * 0.75f);
}

TEST(AnimationComponents, LoadFromSceneDataWithTheirFieldNames) {
    const auto dir = std::filesystem::temp_directory_path() / "slapfly-ik-scene";
    std::filesystem::create_directories(dir / "scenes");
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // the scene is read. "#t" is used before its object appears in the list, so references can't
    // depend on declaration order.
    std::ofstream(dir / "scenes/rig.json") << R"({"objects": [
      {"id": "girl", "name": "Girl", "components": [
        {"type": "LookAtIK", "weight": 0.25, "head": "#girl/Neck/Head", "target": "#t", "clampAngle": 60,
         "spine": [{"transform": "#girl/Neck", "weight": 0.3}], "axis": [0, 0, 1]},
        {"type": "FullBodyBipedIK", "weight": 2, "references": {"leftThigh": "#girl/Neck", "leftCalf": "#girl/Neck/Head"},
         "leftHandEffector": {"target": "#t", "positionWeight": 1, "rotationWeight": 0.5}},
        {"type": "CharacterMovement", "movementSpeed": 3, "jumpSpeed": 4, "cameraTransform": "#t"}],
       "children": [{"name": "Neck", "children": [{"name": "Head"}]}]},
      {"id": "t", "name": "Target", "position": [1, 1, 1]}]})";
    WorldOptions o;
    o.contentDir = dir.string();
    World w(o);
    w.loadScene("scenes/rig.json");
    GameObject* girl = w.find("Girl");
    ASSERT_TRUE(girl);
    auto* look = girl->getComponent<LookAtIK>();
    auto* body = girl->getComponent<FullBodyBipedIK>();
    auto* mover = girl->getComponent<CharacterMovement>();
    ASSERT_TRUE(look && body && mover);
    EXPECT_EQ(look->weight, 0.25f);
    EXPECT_EQ(look->head.get(), girl->transform().find("Neck/Head"));
    ASSERT_EQ(look->spine.size(), 1u);
    EXPECT_EQ(look->spine[0].weight, 0.3f);
    EXPECT_EQ(body->weight, 2.0f);  // kept as written; clamped only where it is used
    EXPECT_EQ(body->references.leftCalf.get(), girl->transform().find("Neck/Head"));
    EXPECT_EQ(body->leftHandEffector.rotationWeight, 0.5f);
    EXPECT_EQ(mover->jumpSpeed, 4.0f);
    EXPECT_TRUE(mover->cameraTransform);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sf::test
