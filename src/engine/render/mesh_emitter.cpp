// Mesh renderers: opaque ones instanced by material and mesh, blended ones one draw each.
#include "render/batching.h"
#include "render/emitters.h"

namespace sf {

void emitOpaqueMeshes(FrameLists& f) {
    for (size_t i = 0; i < f.opaque.size();) {
        const OpaqueItem& first = f.opaque[i];
        DrawCmd c;
        c.mesh = true;
        c.meshAsset = first.mesh;
        c.mat = first.mat;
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
