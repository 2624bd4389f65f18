#pragma once
// Turning the gathered lists into few draw commands: opaque meshes grouped into instanced draws,
// blended renderers ordered far to near, and quads appended to the open run when nothing changes.
#include <string_view>

#include "frame_lists.h"

namespace sf {

// Opaque items by (queue, material, mesh), so that each group is one instanced draw.
void sortOpaque(FrameLists& f);
// Blended items by queue, then sorting order, then far to near; enable order breaks ties.
void sortBlended(FrameLists& f);

// The quad run that the next quads join: the last command when it matches, else a new one.
DrawCmd& beginQuads(FrameLists& f, TextureKey tex, int mode, bool ui, float outline = 0, float soft = 0,
                    Color outlineColor = {});
// Two triangles p0 p1 p2, p0 p2 p3 with uv corners (u0, v0) at p0 and (u1, v1) at p2.
void addQuad(FrameLists& f, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u0, float v0, float u1, float v1,
             Color c);
// The glyphs last laid out into f.glyphs, with the block's top-left corner at `origin` in m's plane;
// `trim` (layout units) comes off every side of each glyph's quad, texture coordinates alike.
void addGlyphs(FrameLists& f, const Mat4& m, Vec2 origin, Color c, float trim = 0);
// How much of a glyph quad's border a text `size` pixels high leaves fully transparent with this
// outline and softness (the text shader's parameters), in layout units: trimmed, it blends fewer
// pixels and draws the same ones.
float glyphTrim(float size, float outline, float soft);

}  // namespace sf
