#pragma once
// The 2D UI: canvases, rectangles, texts, images, sliders, buttons and pointer triggers.
//
// Screen-space model: a root Canvas (a Canvas whose parent has no RectTransform) covers the screen:
// its RectTransform is driven to the screen size divided by the CanvasScaler's scale factor, its
// local scale is that factor and its pivot sits at the screen point pivot * screen size. UI objects
// live under it; their Transform world positions are screen pixels (origin lower left), so code may
// place a UI object by writing its transform position in pixels. RectTransform adds anchors, pivot
// and size with Unity's semantics; its anchoredPosition and the Transform's local position are kept
// consistent both ways: whichever code wrote last wins at the next layout pass, and when neither
// changed, anchoredPosition is kept while the parent resizes. At creation anchoredPosition wins.
//
// Each frame the UISystem lays every root canvas out (after input sampling, before hit testing) and
// again after the late callbacks (before drawing); both passes are allocation-free.
//
// Pointer routing (after input sampling, before first-frame and per-frame callbacks): a press goes
// to the top-most raycast target under it (higher canvas sortingOrder first, then later siblings and
// children over earlier ones). Raycast targets are enabled Images and Texts with raycastTarget set,
// Buttons, interactable Sliders and EventTriggers. The press then belongs to the nearest object at
// or above the hit that carries a Button, EventTrigger or interactable Slider (a target without one
// still swallows the press, as a panel background does). A Button clicks on release over itself,
// so a thumb can slide off to cancel, as phone players expect; a tap that begins and ends between
// two frames clicks in that one frame. While a press that landed on UI is held (and on its release
// frame) Input::pointerOverUI() reads true; presses that hit nothing reach the game.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace sf {

class Sprite;  // render.h
class Joystick;
class Tween;
class UISystem;
class Graphic;
class Button;
class Slider;
class EventTrigger;

class Canvas : public Component {
public:
    int32_t sortingOrder = 0;  // higher draws on top and gets taps first; root canvases only
    static void describe(TypeInfo<Canvas>& t);

private:
    void OnEnable() override;
    void OnDisable() override;
};

class CanvasScaler : public Component {
public:
    enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    enum class ScreenMatchMode : int32_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{540, 960};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;  // 0 = match width, 1 = match height (log-space blend)
    float constantScaleFactor = 1;    // ConstantPixelSize; data name "scaleFactor"
    float scaleFactor() const;        // UI units to screen pixels, for the world's current screen
    static void describe(TypeInfo<CanvasScaler>& t);

private:
    void Awake() override;
};
SF_ENUM_NAMES(CanvasScaler::ScaleMode, ConstantPixelSize, ScaleWithScreenSize)
SF_ENUM_NAMES(CanvasScaler::ScreenMatchMode, MatchWidthOrHeight, Expand, Shrink)

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;  // pivot relative to the anchor reference point, in UI units
    Vec2 sizeDelta{100, 100};

    // Size of the rectangle in UI units (the parent's size where anchors stretch, plus sizeDelta).
    Vec2 size() const;
    // Sets the size in UI units whatever the anchors (a root canvas's size is driven and ignores it).
    void setSize(Vec2 s);
    // Moves the pivot at once (the Transform follows immediately, not at the next layout).
    void setAnchoredPosition(Vec2 p);
    // The rectangle in this object's local space, UI units: lower-left corner and size.
    void localRect(Vec2& min, Vec2& size) const;
    // Screen rectangle in pixels (bounds of the transformed corners): lower-left corner and size.
    void screenRect(Vec2& min, Vec2& size) const;
    bool containsScreenPoint(Vec2 p) const;
    static void describe(TypeInfo<RectTransform>& t);
    // The object's RectTransform or null; cheaper than getComponent in per-frame walks.
    static RectTransform* of(const GameObject& go);

    // The UI components on this object, cached for the per-frame walks and rescanned when the
    // object's set of components changes (keyed by every component's slot and generation).
    struct Parts {
        Graphic* graphics[2] = {nullptr, nullptr};
        int graphicCount = 0;
        Button* button = nullptr;
        Slider* slider = nullptr;
        EventTrigger* trigger = nullptr;
        Tween* tween = nullptr;
    };
    const Parts& parts() const;

private:
    friend class UISystem;
    friend class Canvas;
    void Awake() override;
    // Parent rectangle's size and pivot; false when the parent is not a UI rectangle.
    bool parentFrame(Vec2& size, Vec2& pivot) const;
    bool isRootCanvas() const;
    // A root canvas's rectangle, scale and position follow the screen.
    void driveRoot();
    Vec2 anchorReference(Vec2 parentSize, Vec2 parentPivot) const;
    void sync(Vec2 parentSize, Vec2 parentPivot);
    mutable Parts parts_;
    mutable uint64_t partsKey_ = 0;
    Vec2 syncedAnchored_;
    Vec2 syncedLocal_;
    bool synced_ = false;
};

enum class TextAnchor : int32_t {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
SF_ENUM_NAMES(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
              LowerLeft, LowerCenter, LowerRight)

// What Images and Texts share: the authored colour and raycast flag, and what the UI derives
// from the scene each layout pass (a Button's tint, the alpha of Tweens above it).
class Graphic : public Component {
public:
    Color color = Color::white();  // authored; code may write it, the UI never does
    bool raycastTarget = true;
    // What a renderer draws: color times the Button tint, alpha times every alpha Tween above.
    Color drawColor() const {
        return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a * groupAlpha_};
    }
    Color tint() const { return tint_; }
    float groupAlpha() const { return groupAlpha_; }

private:
    friend class UISystem;
    Color tint_ = Color::white();
    float groupAlpha_ = 1;
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    int32_t fontSize = 32;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    const std::string& text() const { return text_; }
    // No allocation when the new text fits the old capacity.
    void setText(std::string_view s);
    // Bumped on every change of the string, so a renderer re-lays glyphs only when needed.
    uint32_t version() const { return version_; }
    static void describe(TypeInfo<Text>& t);

private:
    std::string text_;
    uint32_t version_ = 0;
};

class Image : public Graphic {
public:
    Asset<Sprite> sprite;
    bool preserveAspect = false;
    enum class Type : int32_t { Simple = 0, Filled = 3 } type = Type::Simple;
    float fillAmount = 1;  // Filled: horizontal fill from the left, 0..1
    static void describe(TypeInfo<Image>& t);
};
SF_ENUM_NAMES(Image::Type, Simple, Filled)

class Slider : public Component {
public:
    enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = false;  // the game's sliders only display
    Direction direction = Direction::LeftToRight;
    Ref<RectTransform> fillRect;    // anchors stretched from the start to the value
    Ref<RectTransform> handleRect;  // anchors placed at the value
    CallbackList onValueChanged;
    float value() const { return value_; }
    // Clamped to min..max (rounded when wholeNumbers); raises onValueChanged when it changes.
    void setValue(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * mathf::clamp01(t)); }
    static void describe(TypeInfo<Slider>& t);

private:
    friend class UISystem;
    void OnEnable() override { refresh(); }
    float clamped(float v) const;
    void placeVisuals();
    // Re-clamps after code changed the range and places fill and handle.
    void refresh();
    // Sets the value from a screen point over the handle's (or fill's) sliding area.
    void dragTo(Vec2 p);
    float value_ = 0;
};
SF_ENUM_NAMES(Slider::Direction, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

class Button : public Component {
public:
    bool interactable = true;
    Ref<Image> targetGraphic;  // tinted; its authored colour stays untouched
    Color normalColor = Color::white(), pressedColor{0.78f, 0.78f, 0.78f, 1},
          disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    CallbackList onClick;
    static void describe(TypeInfo<Button>& t);
    // What a tap on it does: raises onClick when interactable, enabled and active. Each bound call
    // that fails costs one log line; the others still run.
    void click();
    bool pressed() const { return pressed_; }  // held down with the pointer over it

private:
    friend class UISystem;
    void Awake() override;
    bool pressed_ = false;
};

// Pointer callbacks on any UI rectangle: down on press, up on the release of that press wherever it
// ends, click on a release over the same object.
class EventTrigger : public Component {
public:
    CallbackList pointerDown, pointerUp, pointerClick;
    static void describe(TypeInfo<EventTrigger>& t);
};

// Raises each call of `list` in order; a call that throws costs one log line through
// World::reportFault naming `owner` and `where`, and the rest still run.
void raiseEach(const CallbackList& list, const Component& owner, const char* where);

// Lays out the canvases and routes the pointer. Created by the first Canvas or Joystick enabled.
class UISystem : public Service {
public:
    explicit UISystem(World& w);
    static UISystem& of(World& w) { return w.service<UISystem>(); }

    void afterInput() override;  // layout, then pointer routing
    void afterLate() override;   // layout for drawing, draw list
    // Lays every root canvas out now (code that needs final screen rectangles mid-frame).
    void layout();
    // Top-most raycast target at a screen point (pixels), or null.
    GameObject* hitTest(Vec2 p) const;
    // Object that owns the held press (or the one released this frame), or null.
    GameObject* pressedObject() const { return pressed_.get(); }
    // Raycast target hit by the current press, or null when the press reached the game.
    GameObject* pressHit() const { return pressHit_.get(); }
    // Images and Texts of active canvases in draw order (back to front), rebuilt each afterLate;
    // valid for this frame's drawing only.
    const std::vector<Graphic*>& drawList() const { return drawList_; }
    // Root canvases by sortingOrder (back to front), from the last layout.
    const std::vector<Canvas*>& canvases() const { return canvases_; }

    void addCanvas(Canvas& c);
    void removeCanvas(Canvas& c);
    void addJoystick(Joystick& j);
    void removeJoystick(Joystick& j);

private:
    void layoutTree(Transform& t, Vec2 parentSize, Vec2 parentPivot, float alpha, bool collect);
    GameObject* hitTree(Transform& t, Vec3 p) const;
    void routePointer();
    World& world_;
    std::vector<Canvas*> canvases_;
    std::vector<Joystick*> joysticks_;
    std::vector<Graphic*> drawList_;
    Ref<GameObject> pressed_, pressHit_;
    Ref<Slider> dragSlider_;
    bool pressOnUI_ = false;
    bool released_ = false;
};

}  // namespace sf
