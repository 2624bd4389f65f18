// Mesh renderers: opaque ones instanced by material and mesh, blended ones one draw each.
#include <algorithm>

#include "render/batching.h"
#include "render/emitters.h"

namespace sf {

void emitOpaqueMeshes(FrameLists& f) {
    const size_t start = f.cmds.size();
    for (size_t i = 0; i < f.opaque.size();) {
        const OpaqueItem& first = f.opaque[i];
        DrawCmd c;
        c.mesh = true;
        c.meshAsset = first.mesh;
        c.mat = first.mat;
        c.queue = first.queue;
        c.depth = first.depth;
        c.inst = static_cast<int>(f.instances.size() / 16);
        size_t j = i;
        while (j < f.opaque.size() && f.opaque[j].mat == first.mat &&
               f.opaque[j].mesh->get() == first.mesh->get() && f.opaque[j].queue == first.queue) {
            f.instances.insert(f.instances.end(), f.opaque[j].model.m, f.opaque[j].model.m + 16);
            ++j;
        }
        c.instCount = static_cast<int>(j - i);
        f.cmds.push_back(c);
        i = j;
    }
    // Batches nearest first: a software rasteriser's early depth test then skips shading what later
    // batches would have drawn over.
    std::sort(f.cmds.begin() + static_cast<std::ptrdiff_t>(start), f.cmds.end(),
              [](const DrawCmd& a, const DrawCmd& b) {
                  if (a.queue != b.queue) return a.queue < b.queue;
                  if (a.depth != b.depth) return a.depth < b.depth;
                  return a.inst < b.inst;
              });
}

void emitBlendedMesh(const BlendItem& b, FrameLists& f) {
    DrawCmd c;
    c.mesh = true;
    c.blend = true;
    c.meshAsset = b.mesh;
    c.mat = b.r->sharedMaterial();
    c.inst = static_cast<int>(f.instances.size() / 16);
    c.instCount = 1;
    const Mat4 model = b.r->transform().localToWorldMatrix();
    f.instances.insert(f.instances.end(), model.m, model.m + 16);
    f.cmds.push_back(c);
}

}  // namespace sf
