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

void addGlyphs(FrameLists& f, const Mat4& m, Vec2 origin, Color c) {
    for (const GlyphQuad& g : f.glyphs) {
        Vec3 a = m.multiplyPoint3x4({origin.x + g.x0, origin.y + g.y0, 0});
        Vec3 b = m.multiplyPoint3x4({origin.x + g.x1, origin.y + g.y0, 0});
        Vec3 d = m.multiplyPoint3x4({origin.x + g.x1, origin.y + g.y1, 0});
        Vec3 e = m.multiplyPoint3x4({origin.x + g.x0, origin.y + g.y1, 0});
        addQuad(f, a, b, d, e, g.u0, g.v1, g.u1, g.v0, c);
    }
}

}  // namespace sf
