/*
 * Scalar, vector, quaternion, colour gradient and 4x4 matrix maths. Angles are taken and returned
 * in degrees and worked in radians inside. Rotations are unit quaternions, which turning a vector
 * depends on, so the functions that blend or derive them normalize their result. Matrices are
 * stored column by column, with the translation in m[12] to m[14], and multiply a point standing
 * on their right.
 */
#include "platform/math.h"

#include <algorithm>
#include <cstdio>

namespace sf {

namespace {
// fmod keeps the sign of its input, so -90 stays -90 and is lifted to 270. The last test is for a
// tiny negative value, which rounds to exactly 360 once 360 is added.
float wrap360(float v) {
    v = std::fmod(v, 360.0f);
    if (v < 0.0f) v += 360.0f;
    if (v >= 360.0f) v -= 360.0f;
    return v;
}
}  // namespace

// Gradient noise: each corner of the unit cell around the point gives a slope value, the four are
// blended, and the sum is moved from -1..1 to 0..1. At whole coordinates the offset from the
// corner is zero, so the result is 0.5. The pattern repeats every 256 units.
float mathf::perlinNoise(float x, float y) {
    static const uint8_t perm[256] = {
        151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
        69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
        94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
        171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
        60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
        1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
        164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
        255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
        119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
        19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
        238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
        181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
        222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
    // The mask keeps indexes inside the table: p(xi) + yi + 1 can reach 511.
    auto p = [](int i) { return perm[i & 255]; };
    // This curve is flat at 0 and 1 in both first and second derivative, so neighbouring cells
    // join without a visible crease; fade(0.5) is 0.5.
    auto fade = [](float t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    // The low three bits of the hash choose one of eight directions, four diagonal and four along
    // an axis; the result is its dot product with the offset from the corner.
    auto grad = [](int h, float gx, float gy) {
        switch (h & 7) {
            case 0:
                return gx + gy;
            case 1:
                return -gx + gy;
            case 2:
                return gx - gy;
            case 3:
                return -gx - gy;
            case 4:
                return gx;
            case 5:
                return -gx;
            case 6:
                return gy;
            default:
                return -gy;
        }
    };
    float fx = std::floor(x), fy = std::floor(y);
    // Masking wraps negative cells too: x = -0.25 floors to -1, which becomes cell 255 with a
    // fraction of 0.75.
    int xi = static_cast<int>(fx) & 255, yi = static_cast<int>(fy) & 255;
    x -= fx;
    y -= fy;
    float u = fade(x), v = fade(y);
    int aa = p(p(xi) + yi), ab = p(p(xi) + yi + 1), ba = p(p(xi + 1) + yi), bb = p(p(xi + 1) + yi + 1);
    float l1 = mathf::lerpUnclamped(grad(aa, x, y), grad(ba, x - 1, y), u);
    float l2 = mathf::lerpUnclamped(grad(ab, x, y - 1), grad(bb, x - 1, y - 1), u);
    return mathf::clamp01((mathf::lerpUnclamped(l1, l2, v) + 1.0f) * 0.5f);
}

std::string toString(Vec2 v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y));
    return buf;
}

std::string toString(Vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}

// Vectors too short to have a direction give 0. The clamp is needed because rounding can push the
// cosine just past 1, where acos returns NaN.
float Vec3::angle(Vec3 a, Vec3 b) {
    float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
    if (d < 1e-15f) return 0.0f;
    return std::acos(mathf::clamp(dot(a, b) / d, -1.0f, 1.0f)) * mathf::Rad2Deg;
}

// `n` need not be unit length, as dividing by its squared length cancels it: (3, 4, 0) on (2, 0,
// 0) is (2, 0, 0) * 6 / 4 = (3, 0, 0). A near-zero `n` gives the zero vector.
Vec3 Vec3::project(Vec3 v, Vec3 n) {
    float sq = n.sqrMagnitude();
    if (sq < 1e-15f) return {};
    return n * (dot(v, n) / sq);
}

Quat Quat::euler(Vec3 deg) {
    auto axis = [](float d, int i) {
        float h = d * mathf::Deg2Rad * 0.5f;
        Quat q{0, 0, 0, std::cos(h)};
        (i == 0 ? q.x : i == 1 ? q.y : q.z) = std::sin(h);
        return q;
    };
    // The rightmost factor acts first, so a vector turns about z, then x, then y. eulerAngles()
    // undoes exactly this order, and the two must change together.
    return axis(deg.y, 1) * axis(deg.x, 0) * axis(deg.z, 2);
}

Vec3 Quat::eulerAngles() const {
    // Worked in double so that authored angles come back as they were written.
    double qx = x, qy = y, qz = z, qw = w;
    double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (n < 1e-12) return {};
    qx /= n;
    qy /= n;
    qz /= n;
    qw /= n;
    // For the order used by euler() this matrix element is -sin(x). The y and z angles then come
    // from pairs of elements that share the factor cos(x), which atan2 cancels.
    double r12 = 2.0 * (qy * qz - qw * qx);
    double rx, ry, rz;
    // Near x = 90 or -90 degrees cos(x) vanishes and y and z turn about the same axis, so only
    // their combination is known. All of it goes to y: euler(90, 30, 10) reads back as about (90,
    // 20, 0).
    if (std::fabs(r12) > 0.9999995) {
        rx = r12 > 0 ? -M_PI / 2 : M_PI / 2;
        double r00 = 1.0 - 2.0 * (qy * qy + qz * qz);
        double r20 = 2.0 * (qx * qz - qw * qy);
        ry = std::atan2(-r20, r00);
        rz = 0.0;
    } else {
        rx = std::asin(-r12);
        ry = std::atan2(2.0 * (qx * qz + qw * qy), 1.0 - 2.0 * (qx * qx + qy * qy));
        rz = std::atan2(2.0 * (qx * qy + qw * qz), 1.0 - 2.0 * (qx * qx + qz * qz));
    }
    constexpr double k = 180.0 / M_PI;
    return {wrap360(static_cast<float>(rx * k)), wrap360(static_cast<float>(ry * k)),
            wrap360(static_cast<float>(rz * k))};
}

Quat Quat::angleAxis(float deg, Vec3 axis) {
    Vec3 a = axis.normalized();
    // Half the angle, because a quaternion is applied on both sides of the vector and so turns it
    // twice. 180 degrees about y gives (0, 1, 0, 0).
    float h = deg * mathf::Deg2Rad * 0.5f, s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n < 1e-12f) return identity();
    return {x / n, y / n, z / n, w / n};
}

// The product q * v * conjugate(q) reduced to two cross products, which holds only for a unit
// quaternion. For 90 degrees about z and v = (1, 0, 0), t is (0, 1.414, 0), and the sum (1, 0, 0)
// + (0, 1, 0) + (-1, 0, 0) gives (0, 1, 0).
Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Vec3::cross(u, v) * 2.0f;
    return v + t * w + Vec3::cross(u, t);
}

// Builds three perpendicular unit axes with z along `forward`, then turns that matrix into a
// quaternion. `up` only settles the roll and need not be perpendicular to `forward`. A zero
// `forward` gives the identity.
Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrMagnitude() < 1e-10f) return identity();
    Vec3 r = Vec3::cross(up, f);
    if (r.sqrMagnitude() < 1e-10f) {
        // Looking straight along up: pick any right that is perpendicular.
        r = Vec3::cross(std::fabs(f.x) < 0.9f ? Vec3::right() : Vec3::forward(), f);
        // World up is preferred as the substitute; the right chosen above stands only when `f` is
        // itself vertical.
        r = Vec3::cross(Vec3::up(), f).sqrMagnitude() > 1e-10f ? Vec3::cross(Vec3::up(), f) : r;
    }
    r = r.normalized();
    Vec3 u = Vec3::cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
    // Each branch takes its square root for the component that is safely away from zero, and s is
    // four times that component, so the divisions stay accurate. A half turn about y has a trace
    // of -1 and w = 0; it takes the m11 branch, where s = 4 and y = 1.
    float tr = m00 + m11 + m22;
    Quat q;
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    float d = Vec3::dot(a, b);
    if (d > 0.999999f) return identity();
    // Opposite vectors have a zero cross product, so any perpendicular axis serves for the half
    // turn. The second cross covers `a` lying along right.
    if (d < -0.999999f) {
        Vec3 axis = Vec3::cross(Vec3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vec3::cross(Vec3::up(), a);
        return angleAxis(180.0f, axis);
    }
    // The cross product has length sin(angle) and w is 1 + cos(angle), which is the half-angle
    // quaternion times a common factor; normalizing removes it. At 90 degrees w becomes 1 / 1.414
    // = 0.707.
    Vec3 c = Vec3::cross(a, b);
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

// q and -q are the same rotation, so the sign of the dot product is dropped and the result lies in
// 0 to 180.
float Quat::angle(Quat a, Quat b) {
    float d = std::fmin(std::fabs(dot(a, b)), 1.0f);
    return 2.0f * std::acos(d) * mathf::Rad2Deg;
}

Quat Quat::lerp(Quat a, Quat b, float t) {
    t = mathf::clamp01(t);
    // Flipping `b` when the dot product is negative takes the shorter way round without changing
    // the rotation it stands for.
    float s = dot(a, b) < 0 ? -1.0f : 1.0f;
    Quat r{a.x + (b.x * s - a.x) * t, a.y + (b.y * s - a.y) * t, a.z + (b.z * s - a.z) * t,
           a.w + (b.w * s - a.w) * t};
    return r.normalized();
}

Quat Quat::slerp(Quat a, Quat b, float t) {
    t = mathf::clamp01(t);
    float d = dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Close rotations, within about 3.6 degrees, would divide by a sine near zero; there a
    // straight blend is practically the same.
    if (d > 0.9995f) return lerp(a, b, t);
    float th = std::acos(d), s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

// Turns by at most maxDegrees without passing `to`: 90 degrees apart with a step of 30 is a slerp
// by 1/3. The zero test avoids 0 / 0, and a negative step is clamped to no turn by slerp.
Quat Quat::rotateTowards(Quat from, Quat to, float maxDegrees) {
    float ang = angle(from, to);
    if (ang == 0.0f) return to;
    return slerp(from, to, std::fmin(1.0f, maxDegrees / ang));
}

// Colour and alpha are looked up in separate key lists, each of which must be in rising time
// order. Times outside the keys take the nearest end key, and an empty list gives white or full
// alpha.
Color Gradient::evaluate(float t) const {
    Color c = Color::white();
    if (!colorKeys.empty()) {
        const auto& k = colorKeys;
        if (t <= k.front().time)
            c = k.front().color;
        else if (t >= k.back().time)
            c = k.back().color;
        else {
            for (size_t i = 1; i < k.size(); ++i) {
                if (t <= k[i].time) {
                    // Fixed mode takes the key that ends the span: with keys at 0, 0.5 and 1, t =
                    // 0.3 gives the one at 0.5.
                    if (mode == Mode::Fixed) {
                        c = k[i].color;
                        break;
                    }
                    float span = k[i].time - k[i - 1].time;
                    // Keys at 0.2 and 0.6 with t = 0.3 give f = 0.1 / 0.4 = 0.25.
                    float f = span > 0 ? (t - k[i - 1].time) / span : 1.0f;
                    c = Color::lerp(k[i - 1].color, k[i].color, f);
                    break;
                }
            }
        }
    }
    float a = 1.0f;
    if (!alphaKeys.empty()) {
        const auto& k = alphaKeys;
        if (t <= k.front().time)
            a = k.front().alpha;
        else if (t >= k.back().time)
            a = k.back().alpha;
        else {
            for (size_t i = 1; i < k.size(); ++i) {
                if (t <= k[i].time) {
                    if (mode == Mode::Fixed) {
                        a = k[i].alpha;
                        break;
                    }
                    float span = k[i].time - k[i - 1].time;
                    float f = span > 0 ? (t - k[i - 1].time) / span : 1.0f;
                    a = mathf::lerp(k[i - 1].alpha, k[i].alpha, f);
                    break;
                }
            }
        }
    }
    // Set last, so the alpha of a colour key never reaches the result.
    c.a = a;
    return c;
}

Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
    // Each column is where a scaled axis lands after the rotation, so a point is scaled first,
    // then rotated, then moved.
    Vec3 cx = r * Vec3{s.x, 0, 0}, cy = r * Vec3{0, s.y, 0}, cz = r * Vec3{0, 0, s.z};
    Mat4 o;
    o.m[0] = cx.x;
    o.m[1] = cx.y;
    o.m[2] = cx.z;
    o.m[3] = 0;
    o.m[4] = cy.x;
    o.m[5] = cy.y;
    o.m[6] = cy.z;
    o.m[7] = 0;
    o.m[8] = cz.x;
    o.m[9] = cz.y;
    o.m[10] = cz.z;
    o.m[11] = 0;
    o.m[12] = t.x;
    o.m[13] = t.y;
    o.m[14] = t.z;
    o.m[15] = 1;
    return o;
}

// The view looks along +z, and w takes the value of z, so dividing by it shrinks distant points.
// Depth runs from -1 at `n` to 1 at `f`: with n = 1 and f = 3 the z row is 2z - 3, giving -1 / 1
// at the near plane and 3 / 3 at the far one. `n` and `f` must differ.
Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
    float k = 1.0f / std::tan(fovYDeg * mathf::Deg2Rad * 0.5f);
    Mat4 o;
    // Entries not set below must be 0, at(3, 3) above all, or w would not be exactly z.
    for (float& v : o.m) v = 0;
    o.at(0, 0) = k / aspect;
    o.at(1, 1) = k;
    o.at(2, 2) = (f + n) / (f - n);
    o.at(2, 3) = -2.0f * f * n / (f - n);
    o.at(3, 2) = 1.0f;
    return o;
}

// Depth is mapped to -1..1 as in perspective(), but linearly: n = 1 and f = 3 give z - 2. Entries
// not written here keep the values of a default Mat4.
Mat4 Mat4::orthographic(float halfHeight, float aspect, float n, float f) {
    Mat4 o;
    o.at(0, 0) = 1.0f / (halfHeight * aspect);
    o.at(1, 1) = 1.0f / halfHeight;
    o.at(2, 2) = 2.0f / (f - n);
    o.at(2, 3) = -(f + n) / (f - n);
    return o;
}

// Applied to a point, `b` acts first and this matrix second.
Mat4 Mat4::operator*(const Mat4& b) const {
    Mat4 o;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(r, k) * b.at(k, c);
            o.at(r, c) = s;
        }
    return o;
}

Vec3 Mat4::multiplyPoint(Vec3 p) const {
    float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    // Only a projection makes w differ from 1; when w is 0 the point is returned undivided.
    if (w != 0.0f) {
        x /= w;
        y /= w;
        z /= w;
    }
    return {x, y, z};
}

// Ignores the bottom row, so it suits matrices such as those from trs() but not a perspective one.
Vec3 Mat4::multiplyPoint3x4(Vec3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}

// Leaves out the translation, as a direction has no position; scale still changes its length.
Vec3 Mat4::multiplyVector(Vec3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

// Fills `inv` with the signed cofactors, already transposed, then divides them by the determinant.
// The formula holds for row or column storage alike, since the inverse of a transpose is the
// transpose of the inverse.
Mat4 Mat4::inverse() const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses four cofactors computed above to expand the determinant along a[0] to a[3].
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 o;
    // A matrix that flattens space, such as trs() with a zero scale, has no inverse; a default
    // Mat4 is returned instead.
    if (det == 0.0f) return o;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) o.m[i] = inv[i] * det;
    return o;
}

}  // namespace sf
