// Draw commands from the gathered lists; every list keeps its capacity between frames.
#include "render/batching.h"

#include <algorithm>
#include <cmath>

namespace sf {

namespace {
uint8_t u8(float v) {
    return static_cast<uint8_t>(std::lround(mathf::clamp01(v) * 255.0f));
}
}  // namespace

void sortOpaque(FrameLists& f) {
    std::sort(f.opaque.begin(), f.opaque.end(), [](const OpaqueItem& a, const OpaqueItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.mat != b.mat) return a.mat < b.mat;
        if (a.mesh->get() != b.mesh->get()) return a.mesh->get() < b.mesh->get();
        return a.depth < b.depth;
    });
}

void sortBlended(FrameLists& f) {
    std::sort(f.blends.begin(), f.blends.end(), [](const BlendItem& a, const BlendItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.order != b.order) return a.order < b.order;
        if (a.dist != b.dist) return a.dist > b.dist;
        return a.serial < b.serial;
    });
}

DrawCmd& beginQuads(FrameLists& f, TextureKey tex, int mode, bool ui, float outline, float soft,
                    Color outlineColor) {
    if (!f.cmds.empty()) {
        DrawCmd& c = f.cmds.back();
        if (!c.mesh && c.tex == tex && c.mode == mode && c.ui == ui && c.outline == outline &&
            c.soft == soft && c.outlineColor == outlineColor &&
            c.first + c.count == static_cast<int>(f.verts.size()))
            return c;
    }
    DrawCmd c;
    c.tex = tex;
    c.mode = mode;
    c.ui = ui;
    c.outline = outline;
    c.soft = soft;
    c.outlineColor = outlineColor;
    c.first = static_cast<int>(f.verts.size());
    f.cmds.push_back(c);
    return f.cmds.back();
}

void addQuad(FrameLists& f, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u0, float v0, float u1, float v1,
             Color c) {
    const uint8_t r = u8(c.r), g = u8(c.g), b = u8(c.b), a = u8(c.a);
    const QuadVertex q[6] = {{p0.x, p0.y, p0.z, u0, v0, r, g, b, a}, {p1.x, p1.y, p1.z, u1, v0, r, g, b, a},
                             {p2.x, p2.y, p2.z, u1, v1, r, g, b, a}, {p0.x, p0.y, p0.z, u0, v0, r, g, b, a},
                             {p2.x, p2.y, p2.z, u1, v1, r, g, b, a}, {p3.x, p3.y, p3.z, u0, v1, r, g, b, a}};
    f.verts.insert(f.verts.end(), q, q + 6);
    f.cmds.back().count += 6;
}

void addGlyphs(FrameLists& f, const Mat4& m, Vec2 origin, Color c, float trim) {
    for (GlyphQuad g : f.glyphs) {
        if (trim > 0 && g.x1 > g.x0) {
            const float t = std::min(trim, 0.45f * std::min(g.x1 - g.x0, g.y1 - g.y0));
            const float tu = t * (g.u1 - g.u0) / (g.x1 - g.x0), tv = t * (g.v1 - g.v0) / (g.y1 - g.y0);
            g = {g.x0 + t, g.y0 + t, g.x1 - t, g.y1 - t, g.u0 + tu, g.v0 + tv, g.u1 - tu, g.v1 - tv};
        }
        Vec3 a = m.multiplyPoint3x4({origin.x + g.x0, origin.y + g.y0, 0});
        Vec3 b = m.multiplyPoint3x4({origin.x + g.x1, origin.y + g.y0, 0});
        Vec3 d = m.multiplyPoint3x4({origin.x + g.x1, origin.y + g.y1, 0});
        Vec3 e = m.multiplyPoint3x4({origin.x + g.x0, origin.y + g.y1, 0});
        addQuad(f, a, b, d, e, g.u0, g.v1, g.u1, g.v0, c);
    }
}

float glyphTrim(float size, float outline, float soft) {
    if (size <= 0) return 0;
    // The atlas stores 128 at the edge and 128 / kPad more per baked pixel inwards. The shader's
    // fwidth of that field is at most sqrt(2) times its slope per screen pixel, so its alpha is 0
    // wherever the field is below `threshold`.
    const float slope = 128.0f / Font::kPad;  // atlas steps per baked pixel
    const float bakedPerPixel = Font::kBake / size;
    const float w = std::max(0.7f * 1.415f * slope / 255.0f * bakedPerPixel, soft);
    const float threshold = 0.5f - outline - w;
    // Baked pixels outside the edge that can still show, plus the bilinear footprint and a margin.
    const float reach = (128.0f - 255.0f * threshold) / slope + 1.5f;
    return std::max(0.0f, Font::kPad - reach) / bakedPerPixel;
}

}  // namespace sf
