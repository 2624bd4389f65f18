#pragma once
// Coarser copies of the round built-in shapes (sphere, capsule, cylinder) for objects that cover
// few pixels: fewer triangles where the extra ones could not be seen. GL-free.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace sf {

class RenderAssets;

// The built-in shape with its segments and rings divided by 2 (level 1) or 3 (level 2); null for a
// shape without coarser copies.
std::shared_ptr<Mesh> coarsePrimitive(std::string_view name, int level);

class MeshLods final : public Service {
public:
    explicit MeshLods(World& w);
    static MeshLods& of(World& w) { return w.service<MeshLods>(); }
    // The mesh to draw for `mesh` when its widest axis covers `pixels` on screen: the world's shared
    // built-in round shapes get coarser below about 30 pixels; any other mesh is itself.
    const Asset<Mesh>* pick(const Asset<Mesh>& mesh, float pixels);

    // Below these projected sizes (pixels) a shape draws at level 1 and level 2: the coarse outline
    // then stays within half a pixel of the full one.
    static constexpr float kLevel1 = 32, kLevel2 = 14;

private:
    struct Shape {
        const Mesh* full;
        Asset<Mesh> level1, level2;
    };
    void refresh();
    RenderAssets& assets_;
    std::vector<Shape> shapes_;
    size_t seen_ = 0;  // size of the world's primitive cache at the last refresh
};

}  // namespace sf
