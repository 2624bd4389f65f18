// The frame's lists: reserved once, cleared each frame.
#include "render/frame_lists.h"

namespace sf {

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

}  // namespace sf
