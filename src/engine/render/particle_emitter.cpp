// Particle systems: one camera-facing quad per live particle.
#include "render/batching.h"
#include "render/emitters.h"

namespace sf {

// Turns each live particle into one quad spanned by the camera's right and up axes, reaching half
// the particle's current size either way from its centre. The material gives texture and tint; the
// built-in spot replaces a missing texture, and white the tint of a missing material.
void emitParticles(const ParticleSystem& ps, FrameLists& f) {
    const Material* mat = ps.sharedMaterial();
    const TextureKey tex = mat && mat->mainTexture ? TextureKey::of(mat->mainTexture)
                                                   : TextureKey::of(TextureKey::Builtin::Spot);
    const Color tint = mat ? mat->color : Color::white();
    beginQuads(f, tex, 0, false);
    for (const auto& p : ps.particles()) {
        const Vec3 c = ps.worldPosition(p);
        const float h = ps.currentSize(p) * 0.5f;
        Color k = ps.currentColor(p);
        k = {k.r * tint.r, k.g * tint.g, k.b * tint.b, k.a * tint.a};
        const Vec3 rr = f.view.camRight * h, uu = f.view.camUp * h;
        addQuad(f, c - rr - uu, c + rr - uu, c + rr + uu, c - rr + uu, 0, 1, 1, 0, k);
    }
}

}  // namespace sf
