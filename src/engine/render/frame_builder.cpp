// The drawing order of a frame, phase by phase.
#include "render/frame_builder.h"

#include "platform/text3d.h"
#include "render/batching.h"
#include "render/emitters.h"
#include "render/gather.h"
#include "render/ui_pass.h"

namespace sf {

namespace {

// Runs the passes of a frame over one shared FrameLists, where later passes read what gathering
// left there. Blended items of all kinds share one sorted list, and the switch on their kind lets
// meshes, sprites, texts, lines and particles interleave by sort order. The kind also decides the
// cast, so it must match the real type behind b.r.
void emitBlended(FrameLists& f) {
    for (const BlendItem& b : f.blends) {
        switch (b.kind) {
            case DrawKind::Mesh:
                emitBlendedMesh(b, f);
                break;
            case DrawKind::Sprite:
                emitSprite(*static_cast<const SpriteRenderer*>(b.r), f);
                break;
            case DrawKind::Text:
                emitText(*static_cast<const TextMesh*>(b.r), f);
                break;
            case DrawKind::Line:
                emitLine(*static_cast<const LineRenderer*>(b.r), f);
                break;
            case DrawKind::Particles:
                emitParticles(*static_cast<const ParticleSystem*>(b.r), f);
                break;
        }
    }
}

}  // namespace

void buildFrame(World& w, int width, int height, std::string_view overlay, FrameLists& f) {
    f.clear();
    gatherFrame(w, width, height, f);
    if (f.view.hasCamera) {
        sortOpaque(f);
        emitOpaqueMeshes(f);
        emitBlobShadows(f);
        sortBlended(f);
        emitBlended(f);
        if (const auto* dl = w.findService<DebugLines>()) emitDebugLines(*dl, f);
    }
    // Outside the camera test, so a world without a camera still gets its UI and overlay. Coming
    // last, they lie over the scene.
    emitUi(w, f);
    emitOverlay(overlay, f);
}

}  // namespace sf
