#pragma once
// DejaVu Sans through stb_truetype, baked on demand into one signed-distance atlas, and text layout.
#include <cstdint>
#include <future>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sf {

// One decoded code point from UTF-8; invalid bytes read as U+FFFD. Advances `i`.
uint32_t nextCodepoint(std::string_view s, size_t& i);

struct GlyphQuad {
    float x0, y0, x1, y1;  // y up, in units of the requested size
    float u0, v0, u1, v1;
};

struct TextLayout {
    float size = 32;     // line height in output units
    float maxWidth = 0;  // wrap at spaces past this width; 0: no wrap
    float lineSpacing = 1;
    int align = 0;  // 0 left, 1 centre, 2 right
    bool bold = false;
};

class Font {
public:
    static constexpr int kAtlas = 1024;
    static constexpr float kBake = 48;  // pixel height of a baked em
    static constexpr float kPad = 8;    // distance field reach, baked pixels

    // The process's font; loads the files on first use and starts baking the printable ASCII glyphs
    // of both faces on a worker, so the first texts find them made.
    static Font& shared();
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Lays out UTF-8 text with its top-left corner at (0, 0), lines going down (negative y).
    // `out` is cleared and refilled; block size returned. No allocation once glyphs are baked.
    void layout(std::string_view utf8, const TextLayout& p, std::vector<GlyphQuad>& out, float& width,
                float& height);
    // Widest line, in units of the line height.
    float measure(std::string_view utf8, bool bold);
    float ascent() const { return ascent_; }  // fractions of the line height
    float descent() const { return descent_; }

    const std::vector<uint8_t>& atlas() const { return atlas_; }
    uint32_t atlasVersion() const { return version_; }

    struct Glyph {
        float advance = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // em units, y up
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        bool hasBitmap = false;
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    Font();
    const Glyph& glyph(uint32_t cp, bool bold);
    // One glyph's distance field as stb_truetype bakes it.
    struct Bitmap {
        std::vector<uint8_t> px;
        int w = 0, h = 0, xo = 0, yo = 0;
    };
    static constexpr uint32_t kFirstBaked = 32, kEndBaked = 127;
    Bitmap bake(uint32_t cp, bool bold) const;
    void place(Glyph& g, const Bitmap& b);
    float kern(uint32_t a, uint32_t b, bool bold);
    struct Face;
    std::vector<std::string> data_;
    std::vector<void*> faces_;  // stbtt_fontinfo, regular then bold
    float scale_[2] = {0, 0};   // font units to em
    float ascent_ = 0.8f, descent_ = -0.2f, lineGap_ = 0;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::vector<uint8_t> atlas_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    uint32_t version_ = 1;
    bool ok_ = false, full_ = false;
    std::string error_;
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines_;
    std::future<void> baking_;      // fills early_ on a worker; valid until waited for
    std::vector<Bitmap> early_[2];  // kFirstBaked.. by face, taken on first use
};

}  // namespace sf
