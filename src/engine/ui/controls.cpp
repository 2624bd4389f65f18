// Sliders, buttons, pointer triggers and the per-call guard for their bound calls.
#include <cmath>

#include "platform/ui.h"

namespace sf {

SF_COMPONENT(Slider);
SF_COMPONENT(Button);
SF_COMPONENT(EventTrigger);

namespace {
// CallbackList::invoke stops at the first failing call; UI events must run the others too.
void raiseOne(const CallbackList::Call& c) {
    // Switching an object on or off is no component method, so it is handled here and needs the
    // target itself to be a GameObject.
    if (c.setActive) {
        auto* go = dynamic_cast<GameObject*>(c.target.object());
        if (!go) throw MissingReference("bound call " + c.describe() + ": its object is gone");
        go->setActive(c.arg.b);
        return;
    }
    // A published target is looked up by type at the moment of the call, so the call reaches
    // whichever instance is published then; with none, the null ends in the MissingReference
    // below.
    Object* o = c.published ? (c.targetType->published ? c.targetType->published->object() : nullptr)
                            : c.target.object();
    auto* comp = dynamic_cast<Component*>(o);
    if (!comp) throw MissingReference("bound call " + c.describe() + ": no target");
    invokeMethod(*c.method, c.targetType->self(comp), c.arg);
}
}  // namespace

// Wraps each call in its own guarded scope, with the owner and event name passed along for the
// report, so one missing target does not stop the calls after it. The size is read again on each
// pass, so calls appended meanwhile run too.
void raiseEach(const CallbackList& list, const Component& owner, const char* where) {
    World& w = owner.world();
    // Index loop: a call may append to the list it belongs to.
    for (size_t i = 0; i < list.calls.size(); ++i)
        w.guarded(const_cast<Component*>(&owner), where, [&] { raiseOne(list.calls[i]); });
}

// ---------------------------------------------------------------------------------------------
// Slider

void Slider::describe(TypeInfo<Slider>& t) {
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .field("direction", &Slider::direction)
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .field("value", &Slider::value_);
    t.method("SetValue", &Slider::setValue);
}

// Sorts the two limits first, so a slider with minValue above maxValue still clamps properly. NaN
// becomes the lower limit, because it would otherwise compare unequal to itself in setValue and
// count as a change every time.
float Slider::clamped(float v) const {
    const float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = mathf::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

// The span keeps its sign, so swapped limits work: from 10 to 0, a value of 7.5 gives -2.5 / -10 =
// 0.25. Limits that are practically equal give 0 instead of a division by zero.
float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    if (std::fabs(span) < 1e-12f) return 0;
    return mathf::clamp01((value_ - minValue) / span);
}

// The value is stored and the visuals placed before the event goes out, so listeners see the
// finished state. A listener that sets the same value again raises nothing, which ends the
// recursion.
void Slider::setValue(float v) {
    const float nv = clamped(v);
    const bool changed = nv != value_;
    value_ = nv;
    placeVisuals();
    if (changed) raiseEach(onValueChanged, *this, "onValueChanged");
}

// Brings the value back inside the limits and redraws without raising onValueChanged, even if
// clamping altered it.
void Slider::refresh() {
    value_ = clamped(value_);
    placeVisuals();
}

// Shows the value through anchors alone: the fill spans from the starting edge to the value, while
// the handle has both anchors on it. At 0.25 with RightToLeft, the fill covers x 0.75 to 1 and the
// handle sits at 0.75.
void Slider::placeVisuals() {
    const float n = normalizedValue();
    const int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    const bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    auto set = [](Vec2& v, int a, float x) { (a == 0 ? v.x : v.y) = x; };
    auto assign = [](RectTransform& r, Vec2 mn, Vec2 mx) {
        if (!(r.anchorMin.x == mn.x && r.anchorMin.y == mn.y)) r.anchorMin = mn;
        if (!(r.anchorMax.x == mx.x && r.anchorMax.y == mx.y)) r.anchorMax = mx;
    };
    if (RectTransform* f = fillRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        if (reverse)
            set(mn, axis, 1 - n);
        else
            set(mx, axis, n);
        assign(*f, mn, mx);
    }
    if (RectTransform* h = handleRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        set(mn, axis, reverse ? 1 - n : n);
        set(mx, axis, reverse ? 1 - n : n);
        assign(*h, mn, mx);
    }
}

// ---------------------------------------------------------------------------------------------
// Button and EventTrigger

void Button::describe(TypeInfo<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("targetGraphic", &Button::targetGraphic)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .field("onClick", &Button::onClick);
    t.method("Click", &Button::click);
}

void Button::Awake() {
    // The usual set-up tints the button's own image.
    if (!targetGraphic) targetGraphic = getComponent<Image>();
}

void Button::click() {
    // Checked here and not only by the caller, because click is also bound as the method "Click"
    // and can be reached from other events.
    if (!interactable || !isActiveAndEnabled()) return;
    raiseEach(onClick, *this, "onClick");
}

void EventTrigger::describe(TypeInfo<EventTrigger>& t) {
    t.field("pointerDown", &EventTrigger::pointerDown)
        .field("pointerUp", &EventTrigger::pointerUp)
        .field("pointerClick", &EventTrigger::pointerClick);
}

}  // namespace sf

namespace sf {

void Slider::dragTo(Vec2 p) {
    // The area the handle or fill slides over is its parent; a bare slider uses its own rectangle.
    const RectTransform* area = nullptr;
    // A parent without a RectTransform leaves the area null, so the search moves on to the fill's
    // parent and then to the slider itself.
    if (RectTransform* h = handleRect.get(); h && h->transform().parent())
        area = h->transform().parent()->gameObject().getComponent<RectTransform>();
    if (!area)
        if (RectTransform* f = fillRect.get(); f && f->transform().parent())
            area = f->transform().parent()->gameObject().getComponent<RectTransform>();
    if (!area) area = getComponent<RectTransform>();
    if (!area) return;
    const Transform& t = area->transform();
    // The point is given the area's own depth, so it lies in the plane of an unrotated area before
    // being taken into local space.
    const Vec3 local = t.inverseTransformPoint({p.x, p.y, t.position().z});
    Vec2 min, sz;
    area->localRect(min, sz);
    const int axis = direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    const float extent = axis == 0 ? sz.x : sz.y;
    // Written as a negation so that a NaN extent is turned away along with zero and negative ones,
    // before the division.
    if (!(extent > 0)) return;
    // Distance from the area's lower edge as a share of its length: with min.x -100, a width of
    // 200 and local.x 50, this is 0.75, or 0.25 once reversed. A pointer beyond the area gives a
    // value outside 0 to 1.
    float n = ((axis == 0 ? local.x - min.x : local.y - min.y)) / extent;
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) n = 1 - n;
    setNormalizedValue(n);
}

}  // namespace sf
