#pragma once
// World-space text labels (distance read-outs, markers) drawn with the game's font.
#include <string>
#include <string_view>

#include "platform/render.h"
#include "platform/ui.h"

namespace sf {

enum class TextAlignment : int32_t { Left = 0, Center = 1, Right = 2 };
SF_ENUM_NAMES(TextAlignment, Left, Center, Right)

// Text in the object's local x-y plane, readable from a camera looking along +z.
// A line is characterSize × fontSize / 10 world units tall (fontSize 0 reads as 10).
class TextMesh : public Renderer {
public:
    float characterSize = 1;
    int32_t fontSize = 0;
    float lineSpacing = 1;
    TextAnchor anchor = TextAnchor::MiddleCenter;  // which point of the text block sits at the origin
    TextAlignment alignment = TextAlignment::Center;
    Color color = Color::white();
    bool bold = false;
    float outlineWidth = 0.15f;  // fraction of a line's height; 0: none
    Color outlineColor{0, 0, 0, 0.85f};

    const std::string& text() const { return text_; }
    // UTF-8; no allocation when the new text fits the old capacity.
    void setText(std::string_view s);
    void reserve(size_t bytes) { text_.reserve(bytes); }
    // World units of one line.
    float lineHeight() const {
        return characterSize * static_cast<float>(fontSize > 0 ? fontSize : 10) / 10.0f;
    }
    Bounds bounds() const override;
    static void describe(TypeInfo<TextMesh>& t);

    std::string text_;  // data: "text"
};

// Width of a UTF-8 string in units of the font's line height (1.0 = one line tall), per line the widest.
float measureTextWidth(std::string_view utf8, bool bold);

}  // namespace sf
