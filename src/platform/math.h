/*
 * Supplies the small value types and scalar helpers used for positions, rotations, colours and
 * camera matrices. The scalar functions come first because the vector and colour types build on
 * them, above all on clamp01 for their clamped blends. Short operations are inline and return new
 * values, while compound assignments change their own object; longer ones are only declared here.
 * Nothing holds shared state, so calls need no setup or order. Vector and rotation equality is
 * approximate, while colour equality is exact.
 */
#pragma once
// Single-precision game math. Left-handed: x right, y up, z forward. Euler angles in degrees,
// applied z, then x, then y.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sf {

namespace mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// A NaN fails both comparisons and comes back unchanged, so clamping does not clean up bad input.
inline float clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
// Arguments must be all int or all float: a mixed call such as clamp(1.5f, 0, 1) is ambiguous
// between the two overloads and does not compile.
inline int clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float clamp01(float v) {
    return clamp(v, 0.0f, 1.0f);
}
inline float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
// A t outside 0..1 extrapolates: from 0 to 10 with t = 1.5 gives 15, where lerp stops at 10.
inline float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// Returns target itself once it is within reach, so repeated calls settle without overshooting: 0
// toward 10 by 3 gives 3, 6, 9, 10. A negative maxDelta moves away from the target.
inline float moveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Zero counts as positive, so the result is 1 or -1 and never 0.
inline float sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}
// Wraps into [0, length).
inline float repeat(float t, float length) {
    // Rounding down with floor, not toward zero, is what brings negatives into range: -30 with
    // length 360 has floor -1 and gives 330. length must not be zero, as it is a divisor.
    return clamp(t - std::floor(t / length) * length, 0.0f, length);
}
// Signed shortest turn from a to b, above -180 and up to 180. From 350 to 10 the wrapped
// difference is 20; from 10 to 350 it is 340, which becomes -20.
inline float deltaAngle(float a, float b) {
    float d = repeat(b - a, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}
inline bool approximately(float a, float b) {
    // The tolerance grows with the larger magnitude, about 0.001 at 1000. Near zero that would
    // shrink to nothing, so a fixed floor of roughly 9.5e-7 takes over.
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8);
}
inline float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    // The cubic 3t² - 2t³ has zero slope at both ends, so motion eases in and out: t = 0.25
    // becomes 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    // Weighting both ends, instead of adding a scaled difference to from, gives exactly from at 0
    // and to at 1.
    return to * t + from * (1.0f - t);
}
// Classic 2D Perlin noise in about [0, 1], as designers' shake curves expect.
float perlinNoise(float x, float y);
}  // namespace mathf

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vec2 normalized() const {
        float m = magnitude();
        // Vectors of length 1e-5 or less give zero instead of a division by almost nothing, so the
        // result is not always of unit length.
        return m > 1e-5f ? *this / m : Vec2{};
    }
    // Equal means closer than 1e-5. This is not transitive, so it does not suit hashing or
    // ordering.
    bool operator==(Vec2 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    static float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static Vec2 lerp(Vec2 a, Vec2 b, float t) {
        t = mathf::clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vec2 clampMagnitude(Vec2 v, float max) {
        float m = v.magnitude();
        // With max at zero or above, the division runs only when m is greater than zero.
        return m > max ? v * (max / m) : v;
    }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Any index other than 0 or 1 selects z; there is no range check.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vec3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : Vec3{};
    }
    // Points are equal when their squared distance is below 1e-10.
    bool operator==(Vec3 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(Vec3 o) const { return !(*this == o); }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 down() { return {0, -1, 0}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 left() { return {-1, 0, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 back() { return {0, 0, -1}; }
    static float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Operand order sets the sign: cross(right, up) is forward, and cross(up, right) is back.
    static Vec3 cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }
    static Vec3 lerp(Vec3 a, Vec3 b, float t) { return lerpUnclamped(a, b, mathf::clamp01(t)); }
    static Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vec3 moveTowards(Vec3 cur, Vec3 target, float maxDelta) {
        Vec3 d = target - cur;
        float sq = d.sqrMagnitude();
        // The zero test avoids dividing by a zero length below. The sign test is needed because
        // squaring hides a negative maxDelta: -5 would otherwise count as a reach of 5 instead of
        // a step away.
        if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
        float m = std::sqrt(sq);
        return cur + d / m * maxDelta;
    }
    static float angle(Vec3 a, Vec3 b);  // degrees
    static Vec3 project(Vec3 v, Vec3 onNormal);
    static Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) { return v - project(v, planeNormal); }
};
// Lets the scalar stand on the left, which the member operator cannot accept.
inline Vec3 operator*(float s, Vec3 v) {
    return v * s;
}

// A default rotation is identity, not all zeros. Operations such as inverse() and the comparisons
// assume unit length.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat identity() { return {0, 0, 0, 1}; }

    // Rotation by Euler angles in degrees: z first, then x, then y.
    static Quat euler(Vec3 deg);
    static Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
    // Euler angles in degrees, each in [0, 360).
    Vec3 eulerAngles() const;
    static Quat angleAxis(float deg, Vec3 axis);
    // Forward along `forward`, up as close to `up` as possible. A zero forward gives identity.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
    static Quat fromToRotation(Vec3 from, Vec3 to);

    // Order matters: with the usual q·v·q⁻¹ rotation, the right operand turns the vector first.
    // The product is not renormalised, so rounding error builds up over long chains.
    Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vec3 operator*(Vec3 v) const;
    // Negating the vector part inverts only at unit length; otherwise q * q.inverse() has w equal
    // to the squared length, not 1.
    Quat inverse() const { return {-x, -y, -z, w}; }  // unit quaternions
    Quat normalized() const;
    static float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Equal when their dot exceeds 0.999999 (either sign).
    bool operator==(Quat o) const { return std::fabs(dot(*this, o)) > 0.999999f; }
    // For unit quaternions the threshold is a turn of about 0.16 degrees, so smaller changes go
    // unnoticed here.
    bool operator!=(Quat o) const { return !(*this == o); }
    // Degrees: 2 acos(min(|dot|, 1)).
    static float angle(Quat a, Quat b);
    // Normalised lerp, fraction clamped to 0..1, along the shorter arc.
    static Quat lerp(Quat a, Quat b, float t);
    static Quat slerp(Quat a, Quat b, float t);
    static Quat rotateTowards(Quat from, Quat to, float maxDegrees);
    bool isFinite() const {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
    }
};

struct Color {
    // Color{} is fully transparent, but Color(0, 0, 0) is opaque black because the constructor's
    // alpha defaults to 1.
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static Color lerp(Color a, Color b, float t) {
        t = mathf::clamp01(t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    // Compares components exactly, so a blended colour may differ from a constant by rounding
    // alone.
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A designer's colour gradient: colour keys and alpha keys, blended or fixed.
struct Gradient {
    struct ColorKey {
        Color color;
        float time = 0;
    };
    struct AlphaKey {
        float alpha = 1;
        float time = 0;
    };
    enum class Mode : int32_t { Blend = 0, Fixed = 1 };
    // Colour and alpha keys are separate lists, so their counts and times need not match.
    std::vector<ColorKey> colorKeys;
    std::vector<AlphaKey> alphaKeys;
    Mode mode = Mode::Blend;
    // No keys evaluate as opaque white; times outside the keys clamp to the end keys.
    Color evaluate(float t) const;
};

// The engine's text form of a vector, as log lines show it: "(x.xx, y.yy, z.zz)".
std::string toString(Vec2 v);
std::string toString(Vec3 v);

// Column-major 4x4 matrix for the camera and drawing.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 identity() { return {}; }
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    static Mat4 perspective(float fovYDeg, float aspect, float zNear,
                            float zFar);  // left-handed, clip z in -1..1
    static Mat4 orthographic(float halfHeight, float aspect, float zNear, float zFar);
    Mat4 operator*(const Mat4& o) const;
    Vec3 multiplyPoint(Vec3 p) const;  // with perspective divide
    Vec3 multiplyPoint3x4(Vec3 p) const;
    Vec3 multiplyVector(Vec3 v) const;
    Mat4 inverse() const;
    // Takes the row first although columns are stored together: at(1, 3) is m[13], the y
    // translation in a column-vector transform. Indices are not checked.
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

}  // namespace sf
