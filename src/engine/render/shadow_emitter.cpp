// Blob shadows: a soft dark spot on the highest broad surface below each caster.
#include <algorithm>

#include "render/batching.h"
#include "render/emitters.h"

namespace sf {

// For each caster, scans the receivers for the highest top face under the caster's center, then
// queues one flat black quad there. The quad grows and fades as the drop gets longer.
void emitBlobShadows(FrameLists& f) {
    const float strength = f.scene.shadowStrength;
    for (const Bounds& b : f.casters) {
        const Vec3 c = b.center;
        const float bottom = b.min().y;
        const float radius = std::max(b.extents.x, b.extents.z) * 1.2f + 0.05f;
        float ground = -1e30f;
        for (const Bounds& g : f.receivers) {
            const Vec3 lo = g.min(), hi = g.max();
            if (c.x < lo.x || c.x > hi.x || c.z < lo.z || c.z > hi.z) continue;
            if (g.extents.x < radius || g.extents.z < radius) continue;  // not a floor for this caster
            // Tops slightly above the caster's bottom still count, by 5% of its height plus 0.01,
            // so a caster sunk a little into its floor keeps its shadow.
            if (hi.y <= bottom + 0.05f * b.size().y + 0.01f) ground = std::max(ground, hi.y);
        }
        if (ground < -1e29f) continue;
        const float h = std::max(0.0f, bottom - ground);
        // With radius 0.5 the divisor is 5, so a drop of 2.5 halves the strength and a drop of 5
        // leaves nothing.
        const float a = strength * mathf::clamp01(1.0f - h / (radius * 8.0f + 1.0f));
        if (a <= 0.01f) continue;
        const float s = radius * (1.0f + h * 0.1f);
        const float y = ground + 0.02f;
        beginQuads(f, TextureKey::of(TextureKey::Builtin::Blob), 0, false);
        addQuad(f, {c.x - s, y, c.z - s}, {c.x + s, y, c.z - s}, {c.x + s, y, c.z + s}, {c.x - s, y, c.z + s},
                0, 0, 1, 1, {0, 0, 0, a});
    }
}

}  // namespace sf
