// World-space text labels.
#include <algorithm>

#include "core/world_impl.h"
#include "platform/text3d.h"
#include "render/font.h"
#include "render/render_assets.h"

namespace sf {

// Registers the label's fields by name, passes text changes to the world's hooks and computes the
// label's world box. The box repeats the anchor arithmetic of emitText, so a change to one must be
// made in the other.
void TextMesh::describe(TypeInfo<TextMesh>& t) {
    describeBase(t);
    t.field("text", &TextMesh::text_)
        .field("characterSize", &TextMesh::characterSize)
        .field("fontSize", &TextMesh::fontSize)
        .field("lineSpacing", &TextMesh::lineSpacing)
        .field("anchor", &TextMesh::anchor)
        .field("alignment", &TextMesh::alignment)
        .field("color", &TextMesh::color)
        .field("bold", &TextMesh::bold)
        .field("outlineWidth", &TextMesh::outlineWidth)
        .field("outlineColor", &TextMesh::outlineColor);
}
SF_COMPONENT(TextMesh);

void TextMesh::setText(std::string_view s) {
    auto* h = WorldAccess::impl(world()).hooks;
    // Compared before the assignment, while the old text still exists. Setting equal text notifies
    // nobody.
    const bool changed = h && s != text_;
    text_.assign(s.data(), s.size());
    if (changed) h->text(h->ctx, *this, text_);
}

float measureTextWidth(std::string_view utf8, bool bold) {
    return Font::shared().measure(utf8, bold);
}

Bounds TextMesh::bounds() const {
    const float h = lineHeight();
    const float w = measureTextWidth(text_, bold) * h;
    const float lines = 1.0f + static_cast<float>(std::count(text_.begin(), text_.end(), '\n'));
    // The first line takes h and each further one h * lineSpacing: three lines at h = 2 and
    // spacing 1.5 give 2 + 6 = 8. A trailing newline counts as a line.
    const float bh = h + h * lineSpacing * (lines - 1);
    const int a = static_cast<int>(anchor);
    const float x0 = -(a % 3) * 0.5f * w,
                y1 = (a / 3) * 0.5f * bh;  // upper-left corner relative to the origin
    Bounds local;
    local.setMinMax({x0, y1 - bh, 0}, {x0 + w, y1, 0});
    return worldBox(transform(), local);
}

}  // namespace sf
