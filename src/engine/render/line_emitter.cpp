// Line renderers and debug segments: flat strips turned to face the camera.
#include <algorithm>
#include <cmath>

#include "render/batching.h"
#include "render/emitters.h"

namespace sf {

// Turns line renderers and debug segments into world-space quads appended to the frame's lists.
// Both functions open a quad batch, then find a sideways vector at each end of a segment from the
// cross product of its direction and the view ray, which turns the strip towards the camera. Line
// renderers take their width in world units and blend it along the line, while debug lines derive
// theirs from the size of a pixel. The camera data in f.view must be filled in before either runs.
void emitLine(const LineRenderer& lr, FrameLists& f) {
    const int n = lr.positionCount();
    if (n < 2) return;
    beginQuads(f, TextureKey::of(TextureKey::Builtin::White), 0, false);
    const int segs = lr.loop ? n : n - 1;
    const Vec3 camPos = f.view.camPos;
    // Wraps the index both ways: with 4 points, -1 gives point 3 and 4 gives point 0.
    auto at = [&](int i) { return lr.worldPosition(((i % n) + n) % n); };
    auto side = [&](int i, float width) {
        // The direction runs from the previous to the next point, so two segments meeting at a
        // point get the same side vector and join without a gap. Open ends use the one neighbour
        // they have.
        Vec3 prev = (lr.loop || i > 0) ? at(i - 1) : at(i), next = (lr.loop || i < n - 1) ? at(i + 1) : at(i);
        Vec3 t = (next - prev).normalized();
        Vec3 view = (at(i) - camPos).normalized();
        return Vec3::cross(t, view).normalized() * (width * 0.5f);
    };
    const Material* mat = lr.sharedMaterial();
    for (int i = 0; i < segs; ++i) {
        // Width is blended per end but colour once per segment, at its middle: with 4 open points,
        // segment 0 has widths at 0 and 1/3 and its colour at 1/6.
        const float f0 = static_cast<float>(i) / segs, f1 = static_cast<float>(i + 1) / segs;
        const float w0 = mathf::lerp(lr.startWidth, lr.endWidth, f0) * lr.widthMultiplier;
        const float w1 = mathf::lerp(lr.startWidth, lr.endWidth, f1) * lr.widthMultiplier;
        const Vec3 a = at(i), b = at(i + 1), sa = side(i, w0), sb = side(i + 1, w1);
        Color c = Color::lerp(lr.startColor, lr.endColor, (f0 + f1) * 0.5f);
        if (mat) c = {c.r * mat->color.r, c.g * mat->color.g, c.b * mat->color.b, c.a * mat->color.a};
        addQuad(f, a - sa, a + sa, b + sb, b - sb, 0, 0, 1, 1, c);
    }
}

void emitDebugLines(const DebugLines& dl, FrameLists& f) {
    if (dl.lines().empty()) return;
    const FrameView& v = f.view;
    const float tanHalf = std::tan(v.fieldOfView * 0.5f * 3.14159265f / 180.0f);
    // One pixel in world units at the point's depth: half the strip's width.
    auto halfWidth = [&](Vec3 p) {
        // The height of the view at this depth. The 0.01 floor keeps the width positive for points
        // beside or behind the camera.
        const float viewHeight = v.orthographic
                                     ? 2 * v.orthographicSize
                                     : 2 * std::max(Vec3::dot(p - v.camPos, v.camFwd), 0.01f) * tanHalf;
        // With orthographicSize 5 and a height of 960, this is 10 / 960, about 0.0104 units to
        // each side.
        return viewHeight / static_cast<float>(v.height);
    };
    beginQuads(f, TextureKey::of(TextureKey::Builtin::White), 0, false);
    for (const DebugLines::Segment& s : dl.lines()) {
        const Vec3 t = (s.to - s.from).normalized();
        // Each end has its own width, so a segment running into the distance keeps an even
        // thickness on screen.
        const Vec3 sa = Vec3::cross(t, (s.from - v.camPos).normalized()).normalized() * halfWidth(s.from);
        const Vec3 sb = Vec3::cross(t, (s.to - v.camPos).normalized()).normalized() * halfWidth(s.to);
        addQuad(f, s.from - sa, s.from + sa, s.to + sb, s.to - sb, 0, 0, 1, 1, s.color);
    }
}

}  // namespace sf
