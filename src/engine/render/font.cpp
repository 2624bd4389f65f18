// Signed-distance glyphs baked on first use, so any size reads crisp and outlines come free.
#include "render/font.h"

#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/render_assets.h"

namespace sf {

// Decodes one UTF-8 code point at i, which must be below s.size(), and moves i past it. A bad or
// cut-off sequence gives U+FFFD and moves one byte, so callers' loops end and decoding resumes at
// the next byte. E2 82 AC has n = 2: the lead byte leaves 2, cp grows to 0x82 and then 0x20AC, and
// i moves by 3.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    const int n = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    if (n == 0 || i + static_cast<size_t>(n) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    i += static_cast<size_t>(n) + 1;
    return cp;
}

namespace {
// Tries the usual directories, opening each file just to see that it exists, then asks fontconfig.
// fc-match answers with the closest installed font, so the path may name another family; it is
// empty when nothing answers.
std::string findFontFile(const char* file, const char* pattern) {
    const std::string dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                                "/usr/local/share/fonts/"};
    std::string bytes;
    for (const auto& d : dirs)
        if (FILE* f = std::fopen((d + file).c_str(), "rb")) {
            std::fclose(f);
            return d + file;
        }
    // A fixed query, never built from input.
    std::string cmd = std::string("fc-match -f '%{file}' '") + pattern + "' 2>/dev/null";
    std::string path;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) path.append(buf, n);
        pclose(p);
    }
    return path;
}
}  // namespace

Font& Font::shared() {
    static Font f;
    return f;
}

// ok_ turns true only once both faces are ready; an early return leaves error_ set, and layout and
// measure then yield nothing.
Font::Font() : atlas_(static_cast<size_t>(kAtlas) * kAtlas, 0) {
    glyphs_.reserve(1024);
    lines_.reserve(64);
    const char* files[2][2] = {{"DejaVuSans.ttf", "DejaVu Sans"},
                               {"DejaVuSans-Bold.ttf", "DejaVu Sans:bold"}};
    for (int k = 0; k < 2; ++k) {
        std::string path = findFontFile(files[k][0], files[k][1]), bytes;
        if (path.empty() || !readFileBytes(path, bytes)) {
            if (k == 0) {
                error_ = std::string("font ") + files[k][0] + " not found (install fonts-dejavu-core)";
                return;
            }
            bytes = data_[0];  // no bold face: the regular one stands in
        }
        data_.push_back(std::move(bytes));
    }
    // The faces point into data_, so both files are in place before the first face is set up, and
    // data_ must stay unchanged afterwards.
    for (int k = 0; k < 2; ++k) {
        auto* info = new stbtt_fontinfo;
        const auto* d = reinterpret_cast<const unsigned char*>(data_[k].data());
        if (!stbtt_InitFont(info, d, stbtt_GetFontOffsetForIndex(d, 0))) {
            delete info;
            error_ = "font file is not a usable TrueType font";
            return;
        }
        faces_.push_back(info);
        int a, de, g;
        stbtt_GetFontVMetrics(info, &a, &de, &g);
        // One em = ascent - descent, so a line of size s is s tall.
        scale_[k] = 1.0f / static_cast<float>(a - de);
        // Bold text takes its line metrics from the regular face, so both sit on the same
        // baselines. With ascent 1500 and descent -500 the scale is 1/2000, ascent_ 0.75 and
        // descent_ -0.25.
        if (k == 0) {
            ascent_ = a * scale_[0];
            descent_ = de * scale_[0];
            lineGap_ = g * scale_[0];
        }
    }
    ok_ = true;
#ifndef __EMSCRIPTEN__  // no threads in the page
    // Only reads the faces, which nothing changes once loaded. The window's first frame waits for this
    // bake, so it runs as a few interleaved slices side by side.
    baking_ = std::async(std::launch::async, [this] {
        constexpr uint32_t kCount = kEndBaked - kFirstBaked, kSlices = 4;
        for (auto& e : early_) e.resize(kCount);
        const auto slice = [this](uint32_t from) {
            // i counts through the regular face, then the bold one: were kCount 100, i = 130 would
            // be bold glyph 30. Slices step by 4 from different starts, so no two write the same
            // element, and the resize above keeps the elements in place.
            for (uint32_t i = from; i < 2 * kCount; i += kSlices)
                early_[i / kCount][i % kCount] = bake(kFirstBaked + i % kCount, i >= kCount);
        };
        std::future<void> others[kSlices - 1];
        for (uint32_t t = 1; t < kSlices; ++t) others[t - 1] = std::async(std::launch::async, slice, t);
        slice(0);
        for (auto& f : others) f.wait();
    });
#endif
}

Font::~Font() {
    // The bake reads the faces and writes early_, so it must finish before they go.
    if (baking_.valid()) baking_.wait();
    for (void* f : faces_) delete static_cast<stbtt_fontinfo*>(f);
}

namespace {
int glyphIndex(stbtt_fontinfo* info, uint32_t cp) {
    int gi = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
    // Index 0 means the face lacks the character. The replacement glyph then stands in, except for
    // codes up to 32, which stay as they are.
    if (gi == 0 && cp != 0xFFFD && cp > 32) gi = stbtt_FindGlyphIndex(info, 0xFFFD);
    return gi;
}
}  // namespace

Font::Bitmap Font::bake(uint32_t cp, bool bold) const {
    auto* info = static_cast<stbtt_fontinfo*>(faces_[bold ? 1 : 0]);
    Bitmap b;
    const float s = scale_[bold ? 1 : 0] * kBake;
    // The field is 128 on the outline and falls by 128 / kPad per pixel outwards: were kPad 8, a
    // point 3 pixels outside would read 80.
    unsigned char* sdf = stbtt_GetGlyphSDF(info, s, glyphIndex(info, cp), static_cast<int>(kPad), 128,
                                           128.0f / kPad, &b.w, &b.h, &b.xo, &b.yo);
    if (sdf && b.w > 0 && b.h > 0) b.px.assign(sdf, sdf + static_cast<size_t>(b.w) * b.h);
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    return b;
}

const Font::Glyph& Font::glyph(uint32_t cp, bool bold) {
    const uint64_t key = (static_cast<uint64_t>(bold) << 32) | cp;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    auto* info = static_cast<stbtt_fontinfo*>(faces_[bold ? 1 : 0]);
    Glyph g;
    int adv, lsb;
    stbtt_GetGlyphHMetrics(info, glyphIndex(info, cp), &adv, &lsb);
    g.advance = adv * scale_[bold ? 1 : 0];
    // The first glyph asked for in the baked range waits for the whole bake. Its bitmap is dropped
    // after the copy, since glyphs_ answers for it from then on.
    if (baking_.valid() && cp >= kFirstBaked && cp < kEndBaked) {
        baking_.wait();
        Bitmap& early = early_[bold ? 1 : 0][cp - kFirstBaked];
        place(g, early);
        early = {};
    } else {
        place(g, bake(cp, bold));
    }
    return glyphs_.emplace(key, g).first->second;
}

// Packs a baked distance field into the atlas, on shelves, in the order glyphs are first used.
void Font::place(Glyph& g, const Bitmap& b) {
    const int w = b.w, h = b.h;
    if (b.px.empty()) return;
    // The extra texel leaves a gap between glyphs, so filtering does not pick up a neighbour. A
    // shelf at 1 with height 40 puts the next at 42.
    if (shelfX_ + w + 1 > kAtlas) {
        shelfX_ = 1;
        shelfY_ += shelfH_ + 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlas) {
        if (!full_)
            std::fprintf(stderr, "slapfly: glyph atlas is full; further new characters show as blanks\n");
        full_ = true;
        return;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            atlas_[static_cast<size_t>(shelfY_ + y) * kAtlas + shelfX_ + x] =
                b.px[static_cast<size_t>(y) * w + x];
    g.u0 = static_cast<float>(shelfX_) / kAtlas;
    g.v0 = static_cast<float>(shelfY_) / kAtlas;
    g.u1 = static_cast<float>(shelfX_ + w) / kAtlas;
    g.v1 = static_cast<float>(shelfY_ + h) / kAtlas;
    // Bitmap rows run down from yo; convert to em units, y up.
    g.x0 = static_cast<float>(b.xo) / kBake;
    g.x1 = static_cast<float>(b.xo + w) / kBake;
    // yo is negative above the baseline: were kBake 32, yo -24 and h 32 would give y1 0.75 and y0
    // -0.25. v0 therefore belongs to the top edge, y1.
    g.y0 = -static_cast<float>(b.yo + h) / kBake;
    g.y1 = -static_cast<float>(b.yo) / kBake;
    g.hasBitmap = true;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    ++version_;
}

float Font::kern(uint32_t a, uint32_t b, bool bold) {
    auto* info = static_cast<stbtt_fontinfo*>(faces_[bold ? 1 : 0]);
    return stbtt_GetCodepointKernAdvance(info, static_cast<int>(a), static_cast<int>(b)) *
           scale_[bold ? 1 : 0];
}

// Coordinates start at the block's top-left with y up, so lines run down into negative y. Empty
// text still counts as one line of height size.
void Font::layout(std::string_view s, const TextLayout& p, std::vector<GlyphQuad>& out, float& width,
                  float& height) {
    out.clear();
    lines_.clear();
    width = height = 0;
    if (!ok_) return;
    const float size = p.size;
    // Pass 1: line breaks (newlines, then wrapping at the last space that fits).
    size_t i = 0, lineStart = 0, lastSpace = std::string_view::npos;
    float x = 0, widthAtSpace = 0;
    uint32_t prev = 0;
    while (i < s.size()) {
        size_t at = i;
        uint32_t cp = nextCodepoint(s, i);
        if (cp == '\n') {
            lines_.push_back({lineStart, at, x});
            lineStart = i;
            x = 0;
            prev = 0;
            lastSpace = std::string_view::npos;
            continue;
        }
        float adv = glyph(cp, p.bold).advance * size + (prev ? kern(prev, cp, p.bold) * size : 0);
        if (cp == ' ') {
            lastSpace = at;
            widthAtSpace = x;
        }
        // x > 0 keeps at least one glyph on a line however narrow maxWidth is, so the loop moves
        // on. Spaces may overrun; they are trimmed below.
        if (p.maxWidth > 0 && x + adv > p.maxWidth && cp != ' ' && x > 0) {
            if (lastSpace != std::string_view::npos && lastSpace > lineStart) {
                lines_.push_back({lineStart, lastSpace, widthAtSpace});
                // Goes back to measure the word anew from x = 0. For "aaa bbb" at 10 per glyph and
                // maxWidth 50, the second b would reach 60, so the line is 0..3 with width 30 and
                // i returns to 4.
                lineStart = lastSpace + 1;
                i = lineStart;
            } else {
                lines_.push_back({lineStart, at, x});
                lineStart = at;
                i = at;
            }
            x = 0;
            prev = 0;
            lastSpace = std::string_view::npos;
            continue;
        }
        x += adv;
        prev = cp;
    }
    // The last line is added even when empty, so lines_.size() - 1 below cannot wrap.
    lines_.push_back({lineStart, s.size(), x});
    // Trailing spaces do not count toward a line's width for alignment.
    for (auto& l : lines_) {
        float w = l.width;
        size_t e = l.end;
        while (e > l.begin && s[e - 1] == ' ') {
            w -= glyph(' ', p.bold).advance * size;
            --e;
        }
        l.width = std::max(0.0f, w);
        width = std::max(width, l.width);
    }
    const float step = size * p.lineSpacing;
    height = size + step * static_cast<float>(lines_.size() - 1);
    // Pass 2: quads.
    for (size_t li = 0; li < lines_.size(); ++li) {
        const Line& l = lines_[li];
        // 1 centres and 2 aligns right: a line of 60 in a width of 100 starts at 20 or 40.
        float pen = p.align == 1 ? (width - l.width) * 0.5f : p.align == 2 ? width - l.width : 0;
        const float base = -ascent_ * size - step * static_cast<float>(li);
        prev = 0;
        for (size_t k = l.begin; k < l.end;) {
            uint32_t cp = nextCodepoint(s, k);
            if (prev) pen += kern(prev, cp, p.bold) * size;
            const Glyph& g = glyph(cp, p.bold);
            if (g.hasBitmap)
                out.push_back({pen + g.x0 * size, base + g.y0 * size, pen + g.x1 * size, base + g.y1 * size,
                               g.u0, g.v0, g.u1, g.v1});
            pen += g.advance * size;
            prev = cp;
        }
    }
}

// Gives the widest line in ems, to be multiplied by the text size. Lines break at newlines alone,
// and trailing spaces count, unlike in layout.
float Font::measure(std::string_view s, bool bold) {
    if (!ok_) return 0;
    float best = 0, x = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = nextCodepoint(s, i);
        if (cp == '\n') {
            best = std::max(best, x);
            x = 0;
            prev = 0;
            continue;
        }
        x += glyph(cp, bold).advance + (prev ? kern(prev, cp, bold) : 0);
        prev = cp;
    }
    return std::max(best, x);
}

}  // namespace sf
