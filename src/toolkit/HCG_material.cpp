#include "toolkit/HCG.h"

namespace sf {

// Filled in once the render data lands; until then a call does nothing.
void HCG::MaterialToTransparent(MeshRenderer* rend, bool transparent) {
    (void)rend;
    (void)transparent;
}

}  // namespace sf
