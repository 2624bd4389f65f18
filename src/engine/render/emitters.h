#pragma once
// One emitter per kind of renderer: each appends its draw commands and quads to the frame's lists.
// GL-free; textures and meshes are named by key and resolved by the submit step.
#include "frame_lists.h"

namespace sf {

class TextMesh;

// Sorted opaque items as one instanced draw per (queue, material, mesh).
void emitOpaqueMeshes(FrameLists& f);
void emitBlendedMesh(const BlendItem& b, FrameLists& f);
void emitSprite(const SpriteRenderer& sr, FrameLists& f);
void emitText(const TextMesh& tm, FrameLists& f);
void emitLine(const LineRenderer& lr, FrameLists& f);
void emitParticles(const ParticleSystem& ps, FrameLists& f);
// A soft dark spot on the highest broad receiver below each caster.
void emitBlobShadows(FrameLists& f);
// This frame's debug segments, two pixels wide.
void emitDebugLines(const DebugLines& dl, FrameLists& f);

}  // namespace sf
