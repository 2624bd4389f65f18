// Meshes built in code and the built-in shapes.
#include <algorithm>
#include <cmath>

#include "platform/render.h"

namespace sf {

// Provides box arithmetic, editable triangle meshes and generators for the built-in shapes. Boxes
// are stored as centre and half size, and the box operations convert to corners and back. Mesh
// setters and clear raise version_, which lets a holder of a copy notice a change; vertices must
// be set before the triangles that index them. The generators collect vertices and faces in a
// Builder, whose finish passes them through those same setters. Round shapes other than the
// cylinder share one routine that sweeps a profile around the y axis.
void Bounds::setMinMax(Vec3 lo, Vec3 hi) {
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

// Grows the box just enough: on x, a box from -1 to 1 given a point at 3 becomes -1 to 3, centre 1
// and extent 2.
void Bounds::encapsulate(Vec3 p) {
    Vec3 lo = min(), hi = max();
    setMinMax({std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
              {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
}

// Two opposite corners are enough, because both boxes are aligned to the axes.
void Bounds::encapsulate(const Bounds& b) {
    encapsulate(b.min());
    encapsulate(b.max());
}

// Points on the surface count as inside.
bool Bounds::contains(Vec3 p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

// Boxes overlap only if their ranges meet on all three axes; merely touching counts.
bool Bounds::intersects(const Bounds& b) const {
    Vec3 a0 = min(), a1 = max(), b0 = b.min(), b1 = b.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

void Mesh::setVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    // One index beyond the new vertices drops the whole triangle list, so stored triangles never
    // point outside vertices_. The bounds stay as they were until setTriangles or
    // recalculateBounds runs.
    for (int32_t i : triangles_)
        if (i < 0 || static_cast<size_t>(i) >= vertices_.size()) {
            triangles_.clear();
            break;
        }
    ++version_;
}

void Mesh::setNormals(std::vector<Vec3> n) {
    normals_ = std::move(n);
    ++version_;
}

void Mesh::setUV(std::vector<Vec2> uv) {
    uv_ = std::move(uv);
    ++version_;
}

// Checks everything before storing, so a rejected list leaves the mesh unchanged. 7 indices fail
// the first test; with 4 vertices, an index of 4 fails the second.
void Mesh::setTriangles(std::vector<int32_t> t) {
    if (t.size() % 3 != 0)
        throw BadData("mesh " + name + ": " + std::to_string(t.size()) +
                      " triangle indices is not a multiple of 3");
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] < 0 || static_cast<size_t>(t[i]) >= vertices_.size())
            throw BadData("mesh " + name + ": triangle index " + std::to_string(i) + " is " +
                          std::to_string(t[i]) + ", outside the " + std::to_string(vertices_.size()) +
                          " vertices");
    triangles_ = std::move(t);
    recalculateBounds();
    ++version_;
}

void Mesh::clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    triangles_.clear();
    bounds_ = {};
    // The version goes up here too instead of restarting, so an emptied mesh is not mistaken for
    // an earlier one.
    ++version_;
}

// Adds up the face normals at each vertex, then normalizes. The cross product's length is twice
// the triangle's area, so larger faces weigh more, and faces sharing a vertex are shaded smoothly
// across it.
void Mesh::recalculateNormals() {
    normals_.assign(vertices_.size(), Vec3{});
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const int32_t a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        // Left-handed, clockwise front: (b - a) × (c - a) points out of the front face.
        Vec3 n = Vec3::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        normals_[a] += n;
        normals_[b] += n;
        normals_[c] += n;
    }
    for (auto& n : normals_) n = n.normalized();
    ++version_;
}

void Mesh::recalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starts from a real vertex, not zero, so the origin is not drawn into the box of a mesh that
    // lies away from it.
    Vec3 lo = vertices_[0], hi = vertices_[0];
    for (const Vec3& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_.setMinMax(lo, hi);
}

namespace {

// Accumulates a shape; each triangle is turned so that its front faces along `outward`.
struct Builder {
    // The three vertex lists run in parallel; add appends to all of them and returns the index
    // they share.
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<int32_t> t;
    int32_t add(Vec3 p, Vec3 normal, Vec2 tex) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(tex);
        return static_cast<int32_t>(v.size() - 1);
    }
    void tri(int32_t a, int32_t b, int32_t c) {
        Vec3 face = Vec3::cross(v[b] - v[a], v[c] - v[a]);
        // The vertex normals tell which way is out. If the face points against their sum, swapping
        // two corners reverses it, so callers need not care about winding.
        Vec3 out = n[a] + n[b] + n[c];
        if (Vec3::dot(face, out) < 0) std::swap(b, c);
        // A small threshold instead of zero, because the sine of pi in floats is not exactly 0 and
        // the corners at a top pole may differ slightly.
        if (face.sqrMagnitude() < 1e-14f) return;  // degenerate (a pole)
        t.insert(t.end(), {a, b, c});
    }
    // Splits along the a-c diagonal. Where two corners coincide at a pole, one half is dropped and
    // the other still closes the surface.
    void quad(int32_t a, int32_t b, int32_t c, int32_t d) {  // a b c d around the edge
        tri(a, b, c);
        tri(a, c, d);
    }
    std::shared_ptr<Mesh> finish(std::string name) {
        auto m = std::make_shared<Mesh>();
        m->name = std::move(name);
        // Vertices go in before triangles, whose indices are checked against them; setTriangles
        // then computes the bounds. The lists are moved out, so a Builder is good for one mesh.
        m->setVertices(std::move(v));
        m->setNormals(std::move(n));
        m->setUV(std::move(uv));
        m->setTriangles(std::move(t));
        return m;
    }
};

std::shared_ptr<Mesh> cube() {
    Builder b;
    const Vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 nrm : axes) {
        // Any axis not parallel to the normal will do: x for the top and bottom, y for the sides.
        // Four vertices per face, 24 in all, keep the normals flat at the edges.
        Vec3 u = std::fabs(nrm.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 w = Vec3::cross(nrm, u);
        Vec3 c = nrm * 0.5f;
        int32_t i0 = b.add(c - u * 0.5f - w * 0.5f, nrm, {0, 0});
        int32_t i1 = b.add(c + u * 0.5f - w * 0.5f, nrm, {1, 0});
        int32_t i2 = b.add(c + u * 0.5f + w * 0.5f, nrm, {1, 1});
        int32_t i3 = b.add(c - u * 0.5f + w * 0.5f, nrm, {0, 1});
        b.quad(i0, i1, i2, i3);
    }
    return b.finish("Cube");
}

// Rings around y; `profile(k)` gives (radius, y, normal) for ring k of `rings`.
template <class F>
std::shared_ptr<Mesh> lathe(std::string name, int rings, int segments, F profile) {
    Builder b;
    for (int k = 0; k <= rings; ++k) {
        auto [r, y, ny, nr] = profile(k);
        // Runs one step past the last segment: the seam has two columns at the same place, so the
        // texture's u can end at 1 instead of jumping back to 0.
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
            float cx = std::sin(a), cz = std::cos(a);
            Vec3 nrm = Vec3{cx * nr, ny, cz * nr}.normalized();
            b.add({cx * r, y, cz * r}, nrm,
                  {static_cast<float>(s) / segments, static_cast<float>(k) / rings});
        }
    }
    const int row = segments + 1;
    for (int k = 0; k < rings; ++k)
        for (int s = 0; s < segments; ++s) {
            // With 24 segments a row has 25 vertices, so ring 2, segment 3 starts at 53 and its
            // quad is 53, 54, 79, 78.
            int32_t a = k * row + s;
            b.quad(a, a + 1, a + row + 1, a + row);
        }
    return b.finish(std::move(name));
}

// The field order matters: lathe unpacks it by position as radius, height, then the normal's
// vertical and radial parts.
struct Ring {
    float r, y, ny, nr;
};

std::shared_ptr<Mesh> sphere(int rings = 16, int segments = 24) {
    return lathe("Sphere", rings, segments, [&](int k) {
        // Of 16 rings, ring 8 is at pi / 2: the normal is horizontal, the radius 0.5 and the
        // height 0.
        float phi = mathf::PI * static_cast<float>(k) / rings;  // 0 at the bottom pole
        float ny = -std::cos(phi), nr = std::sin(phi);
        return Ring{0.5f * nr, 0.5f * ny, ny, nr};
    });
}

std::shared_ptr<Mesh> capsule(int cap = 8, int segments = 24) {  // cap: rings per hemisphere
    return lathe("Capsule", 2 * cap + 1, segments, [&](int k) {
        bool top = k > cap;
        // With cap 8, rings 8 and 9 both use angle pi / 2 but sit at y -0.5 and 0.5, so the band
        // between them is the straight wall. The poles end at -1 and 1.
        int kk = top ? k - 1 : k;  // both hemispheres share the equator angle
        float phi = mathf::PI * static_cast<float>(kk) / (2 * cap);
        float ny = -std::cos(phi), nr = std::sin(phi);
        float y = 0.5f * ny + (top ? 0.5f : -0.5f);
        return Ring{0.5f * nr, y, ny, nr};
    });
}

std::shared_ptr<Mesh> cylinder(int seg = 24) {
    Builder b;
    for (int s = 0; s <= seg; ++s) {
        float a = 2.0f * mathf::PI * static_cast<float>(s) / seg;
        Vec3 d{std::sin(a), 0, std::cos(a)};
        b.add(d * 0.5f + Vec3{0, -1, 0}, d, {static_cast<float>(s) / seg, 0});
        b.add(d * 0.5f + Vec3{0, 1, 0}, d, {static_cast<float>(s) / seg, 1});
    }
    // Side vertices alternate bottom and top, so even indices lie on the lower rim: the first quad
    // is 0, 2, 3, 1.
    for (int s = 0; s < seg; ++s) b.quad(2 * s, 2 * s + 2, 2 * s + 3, 2 * s + 1);
    // The caps repeat the rim with vertices of their own, since their normals point along y and
    // the wall's point outwards.
    for (float side : {-1.0f, 1.0f}) {
        Vec3 nrm{0, side, 0};
        int32_t c = b.add({0, side, 0}, nrm, {0.5f, 0.5f});
        int32_t first = static_cast<int32_t>(b.v.size());
        for (int s = 0; s <= seg; ++s) {
            float a = 2.0f * mathf::PI * static_cast<float>(s) / seg;
            b.add({std::sin(a) * 0.5f, side, std::cos(a) * 0.5f}, nrm,
                  {0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
        }
        for (int s = 0; s < seg; ++s) b.tri(c, first + s, first + s + 1);
    }
    return b.finish("Cylinder");
}

std::shared_ptr<Mesh> plane() {
    Builder b;
    const int n = 10;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            b.add({5.0f - 10.0f * i / n, 0, 5.0f - 10.0f * j / n}, {0, 1, 0},
                  {1.0f - float(i) / n, 1.0f - float(j) / n});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // A row holds 11 vertices, so a + n + 1 is the vertex one row on from a; the grid has
            // 121 vertices and 200 triangles.
            int32_t a = j * (n + 1) + i;
            b.quad(a, a + 1, a + n + 2, a + n + 1);
        }
    return b.finish("Plane");
}

std::shared_ptr<Mesh> quad() {
    Builder b;
    // The visible side faces -z, towards a viewer looking along +z.
    Vec3 nrm{0, 0, -1};
    int32_t a = b.add({-0.5f, -0.5f, 0}, nrm, {0, 0});
    int32_t c = b.add({0.5f, -0.5f, 0}, nrm, {1, 0});
    int32_t d = b.add({0.5f, 0.5f, 0}, nrm, {1, 1});
    int32_t e = b.add({-0.5f, 0.5f, 0}, nrm, {0, 1});
    b.quad(a, c, d, e);
    return b.finish("Quad");
}

}  // namespace

// Names are case-sensitive, and an unknown one gives null. Each call builds a new mesh;
// primitiveMesh adds the sharing.
std::shared_ptr<Mesh> Mesh::primitive(std::string_view name) {
    if (name == "Cube") return cube();
    if (name == "Sphere") return sphere();
    if (name == "Capsule") return capsule();
    if (name == "Cylinder") return cylinder();
    if (name == "Plane") return plane();
    if (name == "Quad") return quad();
    return nullptr;
}

// Mind the argument order: sphere and capsule take rings first. For a capsule, rings counts one
// hemisphere, so 4 gives 2 * 4 + 1 = 9 bands; a cylinder ignores it. Shapes without a roundness to
// reduce return null.
std::shared_ptr<Mesh> coarsePrimitive(std::string_view name, int segments, int rings) {
    if (name == "Sphere") return sphere(rings, segments);
    if (name == "Capsule") return capsule(rings, segments);
    if (name == "Cylinder") return cylinder(segments);
    return nullptr;
}

}  // namespace sf
