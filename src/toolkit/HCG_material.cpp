#include "platform/render.h"
#include "toolkit/HCG.h"

namespace sf {

void HCG::MaterialToTransparent(MeshRenderer* rend, bool transparent) {
    if (!rend) return;
    // The renderer's own copy, so renderers sharing the asset keep their look.
    rend->material().setOverrideTag("RenderType", transparent ? "Transparent" : "Opaque");
}

}  // namespace sf
