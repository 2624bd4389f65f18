// UI images (simple, filled, nine-sliced) and texts with a soft shadow, then the overlay.
#include "render/ui_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "render/batching.h"

namespace sf {

namespace {

// Turns the UI system's draw list into batched quads and glyphs in pixel space, with y pointing
// up. emitUi takes each graphic's screen rectangle and color and hands them to the image or the
// text path; emitOverlay works separately from a plain string. Everything lies at depth 0, so what
// is queued later is meant to cover what came before, and the order of calls matters.
constexpr float kShadowSoft = 0.12f;

float luminance(Color c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Nine slices: corners keep their size (one sprite pixel per UI unit), edges stretch.
void nineSlice(const Image& img, const Sprite& sp, float x0, float y0, float x1, float y1, Color col,
               FrameLists& f) {
    // Borders are in sprite pixels; the object's scale turns them into screen pixels, and the
    // absolute value keeps them positive when the object is mirrored.
    const float k = std::fabs(img.transform().lossyScale().y);
    float bl = sp.border[0] * k, bb = sp.border[1] * k, br = sp.border[2] * k, bt = sp.border[3] * k;
    // Borders wider than the rectangle shrink together: 30 + 30 in a width of 40 gives fx = 2/3,
    // so each side takes 20 and the middle column is skipped as empty. The small floor avoids
    // dividing by zero without borders.
    const float fx = std::min(1.0f, (x1 - x0) / std::max(1e-3f, bl + br));
    const float fy = std::min(1.0f, (y1 - y0) / std::max(1e-3f, bb + bt));
    bl *= fx, br *= fx, bb *= fy, bt *= fy;
    const float xs[4] = {x0, x0 + bl, x1 - br, x1}, ys[4] = {y0, y0 + bb, y1 - bt, y1};
    const float W = static_cast<float>(sp.width), H = static_cast<float>(sp.height);
    const float us[4] = {0, sp.border[0] / W, 1 - sp.border[2] / W, 1};
    // Runs from 1 down to 0 because ys climbs from the bottom while v = 0 is the sprite's top.
    const float vs[4] = {1, 1 - sp.border[1] / H, sp.border[3] / H, 0};
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi)
            if (xs[xi + 1] > xs[xi] && ys[yi + 1] > ys[yi])
                addQuad(f, {xs[xi], ys[yi], 0}, {xs[xi + 1], ys[yi], 0}, {xs[xi + 1], ys[yi + 1], 0},
                        {xs[xi], ys[yi + 1], 0}, us[xi], vs[yi], us[xi + 1], vs[yi + 1], col);
}

void emitImage(const Image& img, Vec2 lo, Vec2 sz, Color col, FrameLists& f) {
    const Sprite* sp = img.sprite.get();
    float x0 = lo.x, y0 = lo.y, x1 = lo.x + sz.x, y1 = lo.y + sz.y, u1 = 1;
    if (img.preserveAspect && sp && sp->height > 0 && sz.y > 0) {
        const float want = static_cast<float>(sp->width) / sp->height;
        // A 200x100 sprite in a 300x100 rectangle has want = 2 against 3, so it is drawn 200 wide
        // with 50 free on each side.
        if (sz.x / sz.y > want) {
            const float w = sz.y * want;
            x0 = lo.x + (sz.x - w) * 0.5f;
            x1 = x0 + w;
        } else {
            const float h = sz.x / want;
            y0 = lo.y + (sz.y - h) * 0.5f;
            y1 = y0 + h;
        }
    }
    if (img.type == Image::Type::Filled) {
        u1 = mathf::clamp01(img.fillAmount);
        // The quad and its u range are cut by the same fraction, so a partial fill reveals the
        // image from the left without squashing it. This follows the aspect fit, so the fraction
        // applies to the fitted width.
        x1 = x0 + (x1 - x0) * u1;
        if (u1 <= 0) return;
    }
    beginQuads(f, TextureKey::of(img.sprite), 0, true);
    if (sp && sp->sliced() && img.type == Image::Type::Simple)
        nineSlice(img, *sp, x0, y0, x1, y1, col, f);
    else
        addQuad(f, {x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, 0, 1, u1, 0, col);
}

void emitUiText(const Text& tx, Vec2 lo, Vec2 sz, Color col, FrameLists& f) {
    if (tx.text().empty()) return;
    const float scale = std::fabs(tx.transform().lossyScale().y);
    TextLayout p;
    p.size = static_cast<float>(tx.fontSize) * (scale > 0 ? scale : 1.0f);
    p.maxWidth = sz.x + 0.5f;
    p.bold = tx.bold;
    const int a = static_cast<int>(tx.alignment);
    p.align = a % 3;
    float w, h;
    Font::shared().layout(tx.text(), p, f.glyphs, w, h);
    const float left = p.align == 0 ? lo.x : p.align == 1 ? lo.x + (sz.x - w) * 0.5f : lo.x + sz.x - w;
    // Gives the top edge of the text block. For a rectangle from y = 100 to 160 and text 20 high,
    // the three rows yield 160, 140 and 120.
    const float top = a / 3 == 0 ? lo.y + sz.y : a / 3 == 1 ? lo.y + (sz.y + h) * 0.5f : lo.y + h;
    const TextureKey font = TextureKey::of(TextureKey::Builtin::Font);
    const Mat4 id = Mat4::identity();
    // A soft drop shadow keeps light text readable over the scene.
    const float off = std::max(1.0f, p.size * 0.06f);
    // Dark text gets no shadow: pure red scores 0.3 and goes without, pure green scores 0.59 and
    // has one. The shadow is queued first so the text lands on top.
    if (luminance(col) > 0.35f) {
        beginQuads(f, font, 1, true, 0, kShadowSoft);
        addGlyphs(f, id, {std::round(left + off * 0.5f), std::round(top - off)}, {0, 0, 0, col.a * 0.45f},
                  glyphTrim(p.size, 0, kShadowSoft));
    }
    beginQuads(f, font, 1, true);
    addGlyphs(f, id, {std::round(left), std::round(top)}, col, glyphTrim(p.size, 0, 0));
}

}  // namespace

void emitUi(World& w, FrameLists& f) {
    auto* uis = w.findService<UISystem>();
    if (!uis) return;
    for (Graphic* g : uis->drawList()) {
        auto* rt = g->getComponent<RectTransform>();
        if (!rt) continue;
        Vec2 lo, sz;
        rt->screenRect(lo, sz);
        const Color col = g->drawColor();
        if (col.a <= 0.001f) continue;
        // A graphic that is neither an Image nor a Text draws nothing.
        if (auto* img = dynamic_cast<Image*>(g))
            emitImage(*img, lo, sz, col, f);
        else if (auto* tx = dynamic_cast<Text*>(g))
            emitUiText(*tx, lo, sz, col, f);
    }
}

void emitOverlay(std::string_view text, FrameLists& f) {
    if (text.empty()) return;
    const float height = static_cast<float>(f.view.height);
    TextLayout p;
    // The size follows the screen height, 22.5 at 1080, but stays at 14 below a height of 672.
    p.size = std::max(14.0f, height / 48.0f);
    p.lineSpacing = 1.1f;
    float w, h;
    Font::shared().layout(text, p, f.glyphs, w, h);
    const float pad = p.size * 0.4f, top = height - pad;
    beginQuads(f, TextureKey::of(TextureKey::Builtin::White), 0, true);
    // The panel needs the measured w and h, so layout runs before it is queued. It reaches the
    // screen's top edge and leaves one pad around the text.
    addQuad(f, {0, top - h - pad, 0}, {w + 2 * pad, top - h - pad, 0}, {w + 2 * pad, height, 0},
            {0, height, 0}, 0, 0, 1, 1, {0, 0, 0, 0.6f});
    beginQuads(f, TextureKey::of(TextureKey::Builtin::Font), 1, true);
    addGlyphs(f, Mat4::identity(), {pad, top}, {1, 1, 0.6f, 1}, glyphTrim(p.size, 0, 0));
}

}  // namespace sf
