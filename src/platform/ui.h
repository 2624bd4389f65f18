#pragma once
// The 2D UI: canvases, rectangles, texts, images, sliders, buttons and pointer triggers.
//
// Screen-space model: a root Canvas covers the screen; UI objects live under it and their
// Transform world positions are screen pixels (origin lower left), so code may place a UI object
// by writing its transform position in pixels. RectTransform adds anchors, pivot and size.
#include <string>

#include "platform/engine.h"

namespace sf {

class Sprite;  // render.h

class Canvas : public Component {
public:
    int32_t sortingOrder = 0;  // higher draws on top and gets taps first
    static void describe(TypeInfo<Canvas>& t);
};

class CanvasScaler : public Component {
public:
    enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{540, 960};
    float matchWidthOrHeight = 0.5f;  // 0 = match width, 1 = match height
    float scaleFactor() const;        // UI units to screen pixels
    static void describe(TypeInfo<CanvasScaler>& t);
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;  // pivot relative to the anchor reference point, in UI units
    Vec2 sizeDelta{100, 100};

    // Size of the rectangle in UI units (the parent's size where anchors stretch, plus sizeDelta).
    Vec2 size() const;
    // Sets the size in UI units whatever the anchors.
    void setSize(Vec2 s);
    // Screen rectangle in pixels: lower-left corner and size.
    void screenRect(Vec2& min, Vec2& size) const;
    bool containsScreenPoint(Vec2 p) const;
    static void describe(TypeInfo<RectTransform>& t);
};

enum class TextAnchor : int32_t {
    UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

class Text : public Component {
public:
    int32_t fontSize = 32;
    Color color = Color::white();
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    bool raycastTarget = false;
    const std::string& text() const { return text_; }
    // No allocation when the new text fits the old capacity.
    void setText(std::string_view s);
    static void describe(TypeInfo<Text>& t);
    std::string text_;
};

class Image : public Component {
public:
    Color color = Color::white();
    Asset<Sprite> sprite;
    bool raycastTarget = true;
    bool preserveAspect = false;
    enum class Type : int32_t { Simple = 0, Filled = 3 } type = Type::Simple;
    float fillAmount = 1;  // Filled: horizontal fill from the left
    static void describe(TypeInfo<Image>& t);
};

class Slider : public Component {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = false;      // the game's sliders only display
    Ref<RectTransform> fillRect;    // stretched to the value
    Ref<RectTransform> handleRect;  // placed at the value
    CallbackList onValueChanged;
    float value() const { return value_; }
    void setValue(float v);  // clamped to min..max
    float normalizedValue() const;
    static void describe(TypeInfo<Slider>& t);
    float value_ = 0;
};

class Button : public Component {
public:
    bool interactable = true;
    Ref<Image> targetGraphic;
    Color normalColor = Color::white(), pressedColor{0.78f, 0.78f, 0.78f, 1}, disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    CallbackList onClick;
    static void describe(TypeInfo<Button>& t);
    void click();  // what a tap on it does
};

// Pointer callbacks on any UI rectangle.
class EventTrigger : public Component {
public:
    CallbackList pointerDown, pointerUp, pointerClick;
    static void describe(TypeInfo<EventTrigger>& t);
};

// Routes each press to the top-most interactive UI element under it, before per-frame callbacks.
// Taps that hit a control set Input::pointerOverUI(); the game's raw pointer stays readable.
class UISystem;

}  // namespace sf
