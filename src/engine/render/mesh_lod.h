#pragma once
// Coarser copies of the round built-in shapes (sphere, capsule, cylinder) for objects that cover
// few pixels: fewer segments around the axis where the round part is thin on screen, fewer rings
// along it where the whole shape is small. GL-free.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace sf {

class RenderAssets;

// The built-in shape with `segments` around its axis and `rings` along it (a capsule's per cap; a
// cylinder has none); null for a shape without coarser copies.
std::shared_ptr<Mesh> coarsePrimitive(std::string_view name, int segments, int rings);

class MeshLods final : public Service {
public:
    static constexpr int kLevels = 5;
    // Furthest a coarse outline strays from the full one, in pixels.
    static constexpr float kTolerance = 0.55f;

    explicit MeshLods(World& w);
    static MeshLods& of(World& w) { return w.service<MeshLods>(); }
    // The mesh to draw for `mesh` placed by `model` at `pixelsPerUnit` screen pixels per world unit:
    // the world's shared built-in round shapes get coarser where the extra detail could not be seen;
    // any other mesh is itself.
    const Asset<Mesh>* pick(const Asset<Mesh>& mesh, const Mat4& model, float pixelsPerUnit);

private:
    struct Shape {
        const Mesh* full;
        int kind;  // 0 sphere, 1 capsule, 2 cylinder
        // [segment level][ring level], ring level never above the segment level; [0][0] unused.
        Asset<Mesh> lod[kLevels][kLevels];
    };
    void refresh();
    RenderAssets& assets_;
    std::vector<Shape> shapes_;
    size_t seen_ = 0;  // size of the world's primitive cache at the last refresh
};

}  // namespace sf
