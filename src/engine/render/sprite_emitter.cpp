// Sprite renderers: one textured quad in the object's x-y plane.
#include "render/batching.h"
#include "render/emitters.h"

namespace sf {

// Builds a local rectangle around the sprite's pivot, moves its corners to world space and queues
// them as one quad, tinted by the renderer's color times the shared material's, if there is one.
void emitSprite(const SpriteRenderer& sr, FrameLists& f) {
    const Vec2 s = sr.drawSize();
    const Vec2 pv = sr.sprite ? sr.sprite->pivot : Vec2{0.5f, 0.5f};
    const Mat4 mm = sr.transform().localToWorldMatrix();
    // The pivot is a fraction of the size and lands on the local origin: width 2 with pivot 0.25
    // spans -0.5 to 1.5.
    const float x0 = -pv.x * s.x, x1 = (1 - pv.x) * s.x, y0 = -pv.y * s.y, y1 = (1 - pv.y) * s.y;
    const float u0 = sr.flipX ? 1.0f : 0.0f, u1 = 1 - u0, v0 = sr.flipY ? 0.0f : 1.0f, v1 = 1 - v0;
    Color col = sr.color;
    if (const Material* mat = sr.sharedMaterial())
        col = {col.r * mat->color.r, col.g * mat->color.g, col.b * mat->color.b, col.a * mat->color.a};
    beginQuads(f, sr.sprite ? TextureKey::of(sr.sprite) : TextureKey::of(TextureKey::Builtin::White), 0,
               false);
    addQuad(f, mm.multiplyPoint3x4({x0, y0, 0}), mm.multiplyPoint3x4({x1, y0, 0}),
            mm.multiplyPoint3x4({x1, y1, 0}), mm.multiplyPoint3x4({x0, y1, 0}), u0, v0, u1, v1, col);
}

}  // namespace sf
