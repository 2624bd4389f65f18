// Coarser built-in shapes picked by projected size.
#include "render/mesh_lod.h"

#include "render/render_assets.h"

namespace sf {

MeshLods::MeshLods(World& w) : assets_(w.service<RenderAssets>()) {
    shapes_.reserve(4);
}

// Shapes join the world's cache as templates first name them; coarse copies follow on the next pick.
void MeshLods::refresh() {
    const auto& cache = assets_.meshes;
    seen_ = cache.size();
    for (const char* name : {"Sphere", "Capsule", "Cylinder"}) {
        auto it = cache.find(name);
        if (it == cache.end()) continue;
        const Mesh* full = it->second.get();
        bool known = false;
        for (const Shape& s : shapes_) known = known || s.full == full;
        if (known) continue;
        shapes_.push_back(
            {full, Asset<Mesh>(coarsePrimitive(name, 1), name), Asset<Mesh>(coarsePrimitive(name, 2), name)});
    }
}

const Asset<Mesh>* MeshLods::pick(const Asset<Mesh>& mesh, float pixels) {
    if (pixels >= kLevel1) return &mesh;
    if (assets_.meshes.size() != seen_) refresh();
    const Mesh* m = mesh.get();
    for (const Shape& s : shapes_)
        if (s.full == m) return pixels >= kLevel2 ? &s.level1 : &s.level2;
    return &mesh;
}

}  // namespace sf
