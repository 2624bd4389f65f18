// World-space text labels: signed-distance glyphs with an optional outline.
#include <algorithm>

#include "platform/text3d.h"
#include "render/batching.h"
#include "render/emitters.h"

namespace sf {

// Lays the label out into the frame's glyph list, then opens a font batch and adds the glyphs
// under the object's matrix. Layout comes first because the anchor offset needs the measured width
// and height.
void emitText(const TextMesh& tm, FrameLists& f) {
    TextLayout p;
    p.size = tm.lineHeight();
    p.lineSpacing = tm.lineSpacing;
    p.align = static_cast<int>(tm.alignment);
    p.bold = tm.bold;
    float w, h;
    Font::shared().layout(tm.text(), p, f.glyphs, w, h);
    const int a = static_cast<int>(tm.anchor);
    // Column is a % 3 and row is a / 3: value 4 gives (-0.5w, 0.5h), which centers the block.
    const Vec2 origin{-(a % 3) * 0.5f * w, (a / 3) * 0.5f * h};
    const float outline = std::min(0.45f, tm.outlineWidth * Font::kBake / (2 * Font::kPad));
    beginQuads(f, TextureKey::of(TextureKey::Builtin::Font), 1, false, tm.outlineColor.a > 0 ? outline : 0, 0,
               tm.outlineColor);
    addGlyphs(f, tm.transform().localToWorldMatrix(), origin, tm.color);
}

}  // namespace sf
