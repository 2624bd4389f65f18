// Game math: Euler conventions, the power-meter read-back, blends, rotations, equality, gradients.
#include <cmath>
#include <cstring>

#include "test_support.h"

namespace sft {
namespace {

using sf::Color;
using sf::Gradient;
using sf::Quat;
using sf::Vec3;

// Copies the four bytes out unchanged, so comparing two results is stricter than == on floats:
// 0.0f and -0.0f give different bits. memcpy avoids the undefined behaviour of reading a float
// through an integer pointer.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

class MathTest : public EngineTest {
protected:
    // Creates a further object on every call, so a test calls it once and keeps the reference.
    sf::Transform& t() { return world().createObject("T").transform(); }
};

// `set` goes in as given; `read` is what must come back on each axis after whole turns are taken
// off.
struct EulerCase {
    Vec3 set, read;
};

TEST_F(MathTest, EulerSetReadsBackWrappedIntoZeroTo360) {
    // Worked by hand: 725 - 720 = 5, -10 + 360 = 350, -720.5 + 1080 = 359.5. The fractions are
    // halves and quarters, which floats hold exactly, so wrapping has no excuse for an error.
    const EulerCase cases[] = {
        {{10, 20, 30}, {10, 20, 30}},           {{-90, 0, 0}, {270, 0, 0}},
        {{370, -10, 725}, {10, 350, 5}},        {{-360, 360, 720}, {0, 0, 0}},
        {{359.5f, 0.5f, 0}, {359.5f, 0.5f, 0}}, {{-0.25f, -720.5f, 1080.25f}, {359.75f, 359.5f, 0.25f}},
    };
    auto& tr = t();
    for (const auto& c : cases) {
        tr.setLocalEulerAngles(c.set);
        Vec3 r = tr.localEulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r[i], c.read[i])
                << "axis " << i << " of " << c.set.x << "," << c.set.y << "," << c.set.z;
            // The range is half open: -360, 360 and 720 have to read as 0, not 360.
            EXPECT_TRUE(r[i] >= 0.0f && r[i] < 360.0f);
        }
        // Wrapping the angles must not change the rotation. Quat's == accepts either sign, so a
        // negated quaternion passes too.
        EXPECT_EQ(tr.localRotation(), Quat::euler(c.set));
    }
}

TEST(EulerConvention, AppliedZThenXThenYInALeftHandedWorld) {
    // Yaw 90 turns forward (z) to right (x); pitch 90 turns forward down; roll 90 turns right to up.
    EXPECT_EQ(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right());
    EXPECT_EQ(Quat::euler(90, 0, 0) * Vec3::forward(), Vec3::down());
    EXPECT_EQ(Quat::euler(0, 0, 90) * Vec3::right(), Vec3::up());
    // In a product the rightmost factor acts first on a vector, so this is roll 50, then pitch 40,
    // then yaw 30.
    Quat composed = Quat::euler(0, 30, 0) * Quat::euler(40, 0, 0) * Quat::euler(0, 0, 50);
    EXPECT_EQ(Quat::euler(40, 30, 50), composed);
}

// Rotations are compared, not angles, because several angle triples describe one rotation. At
// pitch 90 or 270 yaw and roll turn about the same line, and a pitch of 179 can come back as
// another triple altogether.
TEST(EulerConvention, QuaternionToEulerToQuaternionIsTheSameRotation) {
    const Vec3 cases[] = {{0, 0, 0},    {10, 20, 30},    {300, 200, 100}, {89, 10, 20},  {90, 45, 0},
                          {270, 10, 0}, {-45, 400, -45}, {179, 181, 359}, {0.01f, 0, 0}, {45, 135, 225}};
    for (Vec3 e : cases) {
        Quat q = Quat::euler(e);
        Vec3 back = q.eulerAngles();
        EXPECT_EQ(Quat::euler(back), q) << e.x << "," << e.y << "," << e.z;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(back[i] >= 0.0f && back[i] < 360.0f);
    }
}

// The power meter reads the needle's x angle and maps it with raw = a * K + 10.
constexpr float K = -0.0333333f;
// `raw` is the expected single-precision result. For 270 the product with K is about -8.9999914,
// which leaves 1.0000086 after adding 10.
struct NeedleCase {
    float angle, raw;
    double sevenDecimals;  // the same figure rounded to seven decimals
};
// 300 gives exactly 10 * 2^-20 in single precision, which the design rounds to 0.0000095.
constexpr NeedleCase kNeedle[] = {{270, 1.0000086f, 1.0000086},
                                  {297, 0.1000099f, 0.1000099},
                                  {300, 9.5367432e-06f, 0.0000095},
                                  {90, 7.0000029f, 7.0000029},
                                  {359, -1.9666557f, -1.9666557}};

TEST_F(MathTest, PowerMeterSamplesAreExactThroughEulerAngles) {
    // Pins the float that K rounds to; with a neighbouring value the figures in the table would no
    // longer apply.
    ASSERT_EQ(static_cast<double>(K), -0.03333330154418945);
    auto& tr = t();
    for (auto c : kNeedle) {
        tr.setLocalEulerAngles({c.angle, 0, 0});
        float a = tr.localEulerAngles().x;
        // One float step at 300 is about 3e-5, which K turns into 1e-6 of raw, a tenth of the
        // 9.5e-6 expected there. So the angle has to match bit for bit.
        EXPECT_EQ(bits(a), bits(c.angle)) << c.angle;
        const float raw = a * K + 10;
        EXPECT_FLOAT_EQ(raw, c.raw) << c.angle;
        // 5e-8 is half a unit in the seventh decimal, the most that rounding to that place can
        // move a value.
        EXPECT_NEAR(raw, c.sevenDecimals, 5e-8) << c.angle;
    }
}

// No angles are handed over here, so the read-back has to come out of the quaternion and still hit
// the same bits. Wrapped to -180..180, the samples are pitches from -90 to 90 (270 is -90, 297 is
// -63), so none needs a flip of yaw and roll.
TEST_F(MathTest, PowerMeterSamplesHoldForARotationSetAsAQuaternion) {
    auto& tr = t();
    for (auto c : kNeedle) {
        tr.setLocalRotation(Quat::euler(c.angle, 0, 0));
        float a = tr.localEulerAngles().x;
        EXPECT_EQ(bits(a), bits(c.angle)) << c.angle;
        const float raw = a * K + 10;
        EXPECT_FLOAT_EQ(raw, c.raw) << c.angle;
        EXPECT_NEAR(raw, c.sevenDecimals, 5e-8) << c.angle;
    }
}

TEST_F(MathTest, ARotationNotSetThroughEulerIsReadFromTheQuaternion) {
    auto& tr = t();
    tr.setLocalEulerAngles({10, 0, 0});
    tr.rotate({20, 0, 0});
    // Both turns are about x, so 10 + 20 = 30; a remembered 10 would fail. The tolerance allows
    // for angles worked out from a quaternion.
    EXPECT_NEAR(tr.localEulerAngles().x, 30.0f, 1e-4f);
    tr.setLocalEulerAngles({-30, 0, 0});
    tr.setLocalPosition({1, 2, 3});  // moving keeps the angles as set
    EXPECT_EQ(tr.localEulerAngles().x, 330.0f);
}

TEST(Blend, ScalarAndVectorLerpClampTheFraction) {
    EXPECT_EQ(sf::mathf::lerp(2, 4, 0.5f), 3.0f);
    EXPECT_EQ(sf::mathf::lerp(2, 4, -1), 2.0f);
    EXPECT_EQ(sf::mathf::lerp(2, 4, 2), 4.0f);
    // Only the unclamped form goes past the end: 2 + (4 - 2) * 2 = 6, where the clamped one stops
    // at 4.
    EXPECT_EQ(sf::mathf::lerpUnclamped(2, 4, 2), 6.0f);
    EXPECT_EQ(Vec3::lerp({0, 0, 0}, {2, 4, 6}, 0.5f), (Vec3{1, 2, 3}));
    EXPECT_EQ(Vec3::lerp({0, 0, 0}, {2, 4, 6}, 3), (Vec3{2, 4, 6}));
    EXPECT_EQ(Color::lerp({0, 0, 0, 0}, {1, 1, 1, 1}, -2), (Color{0, 0, 0, 0}));
}

TEST(Blend, MoveTowardsStopsAtTheTarget) {
    EXPECT_EQ(sf::mathf::moveTowards(0, 10, 3), 3.0f);
    // The step is a largest distance, not a fixed move: 9 + 3 would overshoot, so the result is
    // the target itself. Likewise {0, 3, 4} is 5 away and a step of 6 lands on it.
    EXPECT_EQ(sf::mathf::moveTowards(9, 10, 3), 10.0f);
    EXPECT_EQ(sf::mathf::moveTowards(0, -10, 3), -3.0f);
    EXPECT_EQ(Vec3::moveTowards({0, 0, 0}, {0, 0, 10}, 4), (Vec3{0, 0, 4}));
    EXPECT_EQ(Vec3::moveTowards({0, 0, 0}, {0, 3, 4}, 6), (Vec3{0, 3, 4}));
}

TEST(Rotation, NlerpIsNormalisedClampedAndTakesTheShortArc) {
    Quat a = Quat::identity(), b = Quat::euler(0, 90, 0);
    Quat half = Quat::lerp(a, b, 0.5f);
    // The root of a quaternion's dot with itself is its length. A plain halfway blend of these two
    // would be only about 0.92 long, so this fails if the normalising is lost.
    EXPECT_NEAR(std::sqrt(Quat::dot(half, half)), 1.0f, 1e-6f);
    EXPECT_EQ(half, Quat::euler(0, 45, 0));
    EXPECT_EQ(Quat::lerp(a, b, 5), b);
    EXPECT_EQ(Quat::lerp(a, b, -5), a);
    Quat negB{-b.x, -b.y, -b.z, -b.w};  // same rotation, other hemisphere
    // Blending towards negB without flipping its sign first would go the long way round and end at
    // yaw 225 instead of 45.
    EXPECT_EQ(Quat::lerp(a, negB, 0.5f), Quat::euler(0, 45, 0));
}

TEST(Rotation, SlerpKeepsConstantAngularSpeed) {
    Quat a = Quat::identity(), b = Quat::euler(0, 120, 0);
    // A quarter of 120 degrees is 30. A normalised straight blend would give only about 27.8 here,
    // so this tells the two apart.
    EXPECT_NEAR(Quat::angle(a, Quat::slerp(a, b, 0.25f)), 30.0f, 1e-3f);
    EXPECT_NEAR(Quat::angle(a, Quat::slerp(a, b, 0.5f)), 60.0f, 1e-3f);
    EXPECT_EQ(Quat::slerp(a, b, 2), b);
}

TEST(Rotation, LookRotationPointsForwardAndKeepsUp) {
    for (Vec3 f : {Vec3{1, 0, 0}, Vec3{0, 0, -1}, Vec3{1, 1, 1}, Vec3{-3, 0.5f, 2}}) {
        Quat q = Quat::lookRotation(f);
        EXPECT_EQ(q * Vec3::forward(), f.normalized());
        // With no roll the right axis stays level, and the next check rules out the upside-down
        // answer, which is level as well.
        EXPECT_NEAR((q * Vec3::right()).y, 0.0f, 1e-6f) << "no roll";
        EXPECT_GT((q * Vec3::up()).y, 0.0f);
    }
    // A zero vector has no direction, so the result is defined as no rotation.
    EXPECT_EQ(Quat::lookRotation({0, 0, 0}), Quat::identity());
    // Forward is parallel to world up here, so a cross product of the two is zero and normalising
    // it blindly would give NaN.
    Quat straightUp = Quat::lookRotation({0, 1, 0});
    EXPECT_EQ(straightUp * Vec3::forward(), Vec3::up());
    EXPECT_TRUE(straightUp.isFinite());
}

TEST(Rotation, AngleIsTwiceTheArcCosineOfTheAbsoluteDot) {
    EXPECT_NEAR(Quat::angle(Quat::identity(), Quat::euler(0, 90, 0)), 90.0f, 1e-4f);
    // The dot with yaw 270 is cos 135, about -0.707. Its absolute value gives 45 degrees, doubled
    // to 90; without it the answer would be 270.
    EXPECT_NEAR(Quat::angle(Quat::identity(), Quat::euler(0, 270, 0)), 90.0f, 1e-4f);
    EXPECT_EQ(Quat::angle(Quat::euler(10, 20, 30), Quat::euler(10, 20, 30)), 0.0f);
    EXPECT_NEAR(Vec3::angle({1, 0, 0}, {0, 0, 1}), 90.0f, 1e-5f);
    EXPECT_EQ(Vec3::angle({0, 0, 0}, {0, 0, 1}), 0.0f);
}

TEST(Equality, PointsAndRotationsUseTheirThresholds) {
    // Squared distance below 1e-10: a distance of 9e-6 is equal, 1.1e-5 is not.
    EXPECT_TRUE((Vec3{1, 2, 3}) == (Vec3{1, 2, 3.000009f}));
    // 1.1e-5 squared is 1.21e-10, over the limit, while 9e-6 squared is 8.1e-11, under it.
    EXPECT_FALSE((Vec3{1, 2, 3}) == (Vec3{1, 2, 3.000011f}));
    EXPECT_TRUE((Vec3{0, 0, 0}) == (Vec3{9e-6f, 0, 0}));
    EXPECT_FALSE((Vec3{0, 0, 0}) == (Vec3{1.1e-5f, 0, 0}));
    // dot > 0.999999, either sign: 0.1 degree apart is equal, 0.2 degree is not.
    Quat q = Quat::euler(10, 20, 30);
    // The dot is the cosine of half the angle: about 0.9999996 for 0.1 degree and 0.9999985 for
    // 0.2, either side of 0.999999.
    EXPECT_TRUE(q == q * Quat::euler(0, 0.1f, 0));
    EXPECT_FALSE(q == q * Quat::euler(0, 0.2f, 0));
    EXPECT_TRUE(q == (Quat{-q.x, -q.y, -q.z, -q.w}));
}

TEST(GradientEval, BlendInterpolatesAndClampsOutsideTheKeys) {
    Gradient g;
    g.colorKeys = {{Color{1, 0, 0}, 0.2f}, {Color{0, 0, 1}, 0.6f}};
    g.alphaKeys = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    // 0.4 is halfway between the colour keys at 0.2 and 0.6. The alpha track runs from 1 to 0 over
    // the whole range and gives 0.6.
    Color mid = g.evaluate(0.4f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
    EXPECT_FLOAT_EQ(mid.a, 0.6f);  // alpha keys are their own track
    EXPECT_EQ(g.evaluate(-1.0f), (Color{1, 0, 0, 1}));
    // Before the first colour key the colour holds at red while alpha is already blending, 1 - 0.1
    // = 0.9.
    EXPECT_EQ(g.evaluate(0.1f), (Color{1, 0, 0, 0.9f}));
    EXPECT_EQ(g.evaluate(2.0f), (Color{0, 0, 1, 0}));
}

TEST(GradientEval, FixedTakesTheNextKeyWithoutBlending) {
    Gradient g;
    g.mode = Gradient::Mode::Fixed;
    g.colorKeys = {{Color{1, 0, 0}, 0.0f}, {Color{0, 1, 0}, 0.5f}, {Color{0, 0, 1}, 1.0f}};
    g.alphaKeys = {{0.2f, 0.0f}, {0.8f, 0.5f}};
    // 0.25 takes both tracks' keys at 0.5, and a time exactly on a key takes that key. At 0.75
    // alpha has no later key, so its last one, 0.8, holds.
    EXPECT_EQ(g.evaluate(0.25f), (Color{0, 1, 0, 0.8f}));
    EXPECT_EQ(g.evaluate(0.5f), (Color{0, 1, 0, 0.8f}));
    EXPECT_EQ(g.evaluate(0.75f), (Color{0, 0, 1, 0.8f}));
    EXPECT_EQ(g.evaluate(0.0f), (Color{1, 0, 0, 0.2f}));
}

TEST(GradientEval, NoKeysIsOpaqueWhite) {
    EXPECT_EQ(Gradient{}.evaluate(0.3f), Color::white());
}

}  // namespace
}  // namespace sft
