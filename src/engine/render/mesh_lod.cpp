// Coarser built-in shapes picked by how far their facets would stray on screen.
#include "render/mesh_lod.h"

#include <algorithm>
#include <cmath>

#include "render/render_assets.h"

namespace sf {

namespace {

constexpr const char* kNames[3] = {"Sphere", "Capsule", "Cylinder"};

// Segments around the axis and rings along it (a capsule's per cap) at each level.
constexpr int kSegments[MeshLods::kLevels] = {24, 16, 12, 8, 6};
constexpr int kRings[2][MeshLods::kLevels] = {{16, 11, 8, 5, 4}, {8, 5, 4, 2, 2}};

// How far a polygon of `n` sides over `turn` radians strays from its arc, per unit of radius.
float sag(float turn, int n) {
    return 1.0f - std::cos(turn / static_cast<float>(2 * n));
}

}  // namespace

MeshLods::MeshLods(World& w) : assets_(w.service<RenderAssets>()) {
    shapes_.reserve(4);
}

// Shapes join the world's cache as templates first name them; coarse copies follow on the next pick.
void MeshLods::refresh() {
    const auto& cache = assets_.meshes;
    seen_ = cache.size();
    for (int kind = 0; kind < 3; ++kind) {
        auto it = cache.find(kNames[kind]);
        if (it == cache.end()) continue;
        const Mesh* full = it->second.get();
        bool known = false;
        for (const Shape& s : shapes_) known = known || s.full == full;
        if (known) continue;
        Shape& s = shapes_.emplace_back();
        s.full = full;
        s.kind = kind;
        for (int sl = 0; sl < kLevels; ++sl)
            for (int rl = 0; rl <= sl; ++rl)
                if (sl + rl > 0 && (kind != 2 || rl == 0))
                    s.lod[sl][rl] = Asset<Mesh>(
                        coarsePrimitive(kNames[kind], kSegments[sl], kRings[kind == 1 ? 1 : 0][rl]),
                        kNames[kind]);
    }
}

const Asset<Mesh>* MeshLods::pick(const Asset<Mesh>& mesh, const Mat4& model, float pixelsPerUnit) {
    if (assets_.meshes.size() != seen_) refresh();
    const Mesh* m = mesh.get();
    const Shape* shape = nullptr;
    for (const Shape& s : shapes_)
        if (s.full == m) shape = &s;
    if (!shape) return &mesh;
    // Radii on screen: around the axis (local x and z) and along it (local y); all 0.5 unscaled.
    auto axis = [&](int c) {
        return std::sqrt(model.m[c * 4] * model.m[c * 4] + model.m[c * 4 + 1] * model.m[c * 4 + 1] +
                         model.m[c * 4 + 2] * model.m[c * 4 + 2]);
    };
    const float round = 0.5f * std::max(axis(0), axis(2)) * pixelsPerUnit;
    const float along = std::max(round, 0.5f * axis(1) * pixelsPerUnit);
    int sl = 0, rl = 0;
    while (sl + 1 < kLevels && round * sag(2 * mathf::PI, kSegments[sl + 1]) <= kTolerance) ++sl;
    if (shape->kind != 2) {
        // A sphere's rings span half a turn, a capsule's a quarter per cap.
        const float turn = shape->kind == 0 ? mathf::PI : mathf::PI / 2;
        while (rl + 1 <= sl && along * sag(turn, kRings[shape->kind][rl + 1]) <= kTolerance) ++rl;
    }
    return sl + rl == 0 ? &mesh : &shape->lod[sl][rl];
}

}  // namespace sf
