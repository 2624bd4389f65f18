// The frame's lists: reserved once, cleared each frame.
#include "render/frame_lists.h"

#include <algorithm>
#include <cmath>

namespace sf {

// Keeps the lists' storage between frames and answers two questions asked of a box while they are
// filled: whether it can be seen, and how large it appears. Sprites with too few pixels for their
// size become White here, so a Sprite key carries both pointers.
TextureKey TextureKey::of(const Asset<Sprite>& a) {
    const Sprite* s = a.get();
    if (!s || s->width <= 0 || s->height <= 0 ||
        s->pixels.size() < static_cast<size_t>(s->width) * s->height * 4)
        return of(Builtin::White);
    return {Builtin::Sprite, s, &a};
}

FrameLists::FrameLists() {
    opaque.reserve(1024);
    blends.reserve(512);
    casters.reserve(64);
    receivers.reserve(256);
    verts.reserve(1 << 16);
    instances.reserve(16 * 1024);
    cmds.reserve(512);
    glyphs.reserve(1024);
}

void FrameLists::clear() {
    view = {};
    scene = {};
    opaque.clear();
    blends.clear();
    casters.clear();
    receivers.clear();
    verts.clear();
    instances.clear();
    cmds.clear();
}

bool inView(const FrameView& v, const Bounds& b) {
    const float r = b.extents.magnitude();
    const Vec3 c = b.center;
    // One plane with the whole sphere behind it is enough to reject. A sphere near a corner of the
    // volume may pass though unseen, which costs a draw but loses nothing.
    for (const auto& p : v.planes)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
    return true;
}

float pixelsPerUnit(const FrameView& v, const Bounds& b) {
    const float h = static_cast<float>(v.height);
    if (v.orthographic) return h / (2 * v.orthographicSize);
    const float size = 2 * std::max({b.extents.x, b.extents.y, b.extents.z});
    const float depth = Vec3::dot(b.center - v.camPos, v.camFwd);
    if (depth <= size) return 1e6f;  // close or around the camera: full detail
    // At height 960, depth 10 and tanHalfFov 0.577 this is 960 / 11.54, about 83 pixels.
    return h / (2 * depth * v.tanHalfFov);
}

}  // namespace sf
