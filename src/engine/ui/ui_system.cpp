// The UI service: lays canvases out twice a frame and routes the pointer to the top-most control.
#include <algorithm>

#include "platform/joystick.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace sf {

namespace {

using Parts = RectTransform::Parts;

Parts scan(const GameObject& go) {
    Parts p;
    for (const auto& up : go.components()) {
        Component* c = up.get();
        if (dynamic_cast<Transform*>(c) || dynamic_cast<RectTransform*>(c)) continue;
        if (auto* g = dynamic_cast<Graphic*>(c)) {
            if (p.graphicCount < 2) p.graphics[p.graphicCount++] = g;
        } else if (auto* b = dynamic_cast<Button*>(c))
            p.button = b;
        else if (auto* s = dynamic_cast<Slider*>(c))
            p.slider = s;
        else if (auto* e = dynamic_cast<EventTrigger*>(c))
            p.trigger = e;
        else if (auto* t = dynamic_cast<Tween*>(c))
            p.tween = t;
    }
    return p;
}

// Objects without a rectangle are rare in a UI tree and take the slow path.
Parts partsOf(const GameObject& go, const RectTransform* rt) {
    return rt ? rt->parts() : scan(go);
}

bool raycastTarget(const Parts& p) {
    for (int i = 0; i < p.graphicCount; ++i)
        if (p.graphics[i]->raycastTarget && p.graphics[i]->enabled()) return true;
    return (p.button && p.button->enabled()) || (p.trigger && p.trigger->enabled()) ||
           (p.slider && p.slider->enabled() && p.slider->interactable);
}

bool handler(const Parts& p) {
    return (p.button && p.button->enabled()) || (p.trigger && p.trigger->enabled()) ||
           (p.slider && p.slider->enabled() && p.slider->interactable);
}

bool isUnder(const GameObject& o, const GameObject& root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

// The object that owns a press on `hit`: the nearest one at or above it with a pointer handler.
GameObject* handlerOf(GameObject* hit) {
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (handler(partsOf(t->gameObject(), RectTransform::of(t->gameObject())))) return &t->gameObject();
    return nullptr;
}

bool rootCanvasRect(Canvas* c, RectTransform*& rt) {
    rt = RectTransform::of(c->gameObject());
    if (!rt || !c->isActiveAndEnabled()) return false;
    const Transform* p = c->transform().parent();
    return !(p && RectTransform::of(p->gameObject()));
}

}  // namespace

const RectTransform::Parts& RectTransform::parts() const {
    uint64_t key = 0x9e3779b97f4a7c15ull;
    for (const auto& c : gameObject().components()) {
        key ^=
            (uint64_t(c->slot()) << 32 | c->generation()) + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2);
    }
    if (key != partsKey_) {
        parts_ = scan(gameObject());
        partsKey_ = key;
    }
    return parts_;
}

UISystem::UISystem(World& w) : world_(w) {
    order = -100;  // lay out before other services read rectangles
    canvases_.reserve(16);
    joysticks_.reserve(8);
    drawList_.reserve(256);
}

void UISystem::addCanvas(Canvas& c) {
    if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.push_back(&c);
}
void UISystem::removeCanvas(Canvas& c) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &c), canvases_.end());
}
void UISystem::addJoystick(Joystick& j) {
    if (std::find(joysticks_.begin(), joysticks_.end(), &j) == joysticks_.end()) joysticks_.push_back(&j);
}
void UISystem::removeJoystick(Joystick& j) {
    joysticks_.erase(std::remove(joysticks_.begin(), joysticks_.end(), &j), joysticks_.end());
}

// ---------------------------------------------------------------------------------------------
// Layout

void UISystem::layout() {
    // Stable insertion sort: back to front by sortingOrder, ties in the order they were enabled.
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && canvases_[j - 1]->sortingOrder > canvases_[j]->sortingOrder; --j)
            std::swap(canvases_[j - 1], canvases_[j]);
    for (size_t i = 0; i < canvases_.size(); ++i) {
        RectTransform* rt;
        if (!rootCanvasRect(canvases_[i], rt)) continue;
        // The root canvas covers the screen: pixels = UI units * scale, pivot at pivot * screen.
        rt->driveRoot();
        layoutTree(rt->transform(), rt->sizeDelta, rt->pivot, 1.0f, false);
    }
}

void UISystem::layoutTree(Transform& t, Vec2 size, Vec2 pivot, float alpha, bool collect) {
    // `t` is laid out already; size and pivot are its rectangle's (zero when it has none).
    {
        const Parts self = partsOf(t.gameObject(), RectTransform::of(t.gameObject()));
        if (self.tween && self.tween->animateAlpha && self.tween->enabled()) alpha *= self.tween->alpha();
        for (int i = 0; i < self.graphicCount; ++i) {
            Graphic* g = self.graphics[i];
            g->groupAlpha_ = alpha;
            if (collect && g->enabled()) drawList_.push_back(g);
        }
        if (self.button) {
            Button& b = *self.button;
            if (Image* g = b.targetGraphic.get())
                g->tint_ = !b.interactable || !b.enabled() ? b.disabledColor
                                                           : (b.pressed_ ? b.pressedColor : b.normalColor);
        }
        if (self.slider && self.slider->enabled()) self.slider->refresh();
    }
    const auto& ch = t.children();
    for (size_t i = 0; i < ch.size(); ++i) {
        Transform& c = *ch[i];
        if (!c.gameObject().activeSelf()) continue;
        RectTransform* r = RectTransform::of(c.gameObject());
        if (r) {
            r->sync(size, pivot);
            layoutTree(
                c,
                Vec2{size.x * (r->anchorMax.x - r->anchorMin.x), size.y * (r->anchorMax.y - r->anchorMin.y)} +
                    r->sizeDelta,
                r->pivot, alpha, collect);
        } else {
            layoutTree(c, Vec2{}, Vec2{}, alpha, collect);
        }
    }
}

void UISystem::afterLate() {
    layout();
    // Second walk for drawing: back to front, with this frame's tints and alphas.
    drawList_.clear();
    for (size_t i = 0; i < canvases_.size(); ++i) {
        RectTransform* rt;
        if (!rootCanvasRect(canvases_[i], rt)) continue;
        layoutTree(rt->transform(), rt->sizeDelta, rt->pivot, 1.0f, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Hit testing and pointer routing

GameObject* UISystem::hitTree(Transform& t, Vec3 p) const {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return nullptr;
    // Later siblings and children draw on top of earlier ones, so they are asked first.
    const auto& ch = t.children();
    for (size_t i = ch.size(); i-- > 0;)
        if (GameObject* h = hitTree(*ch[i], p)) return h;
    const RectTransform* rt = RectTransform::of(go);
    if (rt && raycastTarget(rt->parts()) && rt->containsScreenPoint({p.x, p.y})) return &go;
    return nullptr;
}

GameObject* UISystem::hitTest(Vec2 p) const {
    for (size_t i = canvases_.size(); i-- > 0;) {
        RectTransform* rt;
        if (!rootCanvasRect(canvases_[i], rt)) continue;
        if (GameObject* h = hitTree(rt->transform(), {p.x, p.y, 0})) return h;
    }
    return nullptr;
}

void UISystem::afterInput() {
    layout();
    routePointer();
}

void UISystem::routePointer() {
    Input& in = world_.input();
    const Vec2 p = in.pointerPosition();
    if (released_) {
        // Kept through the release frame so callbacks can still ask who was pressed.
        pressed_.reset();
        pressHit_.reset();
        dragSlider_.reset();
        released_ = false;
    }
    if (in.pointerDown()) {
        GameObject* hit = hitTest(p);
        pressHit_ = hit;
        pressOnUI_ = hit != nullptr;
        GameObject* owner = handlerOf(hit);
        pressed_ = owner;
        for (size_t i = 0; i < joysticks_.size(); ++i) {
            Joystick& j = *joysticks_[i];
            if (!j.isActiveAndEnabled()) continue;
            // Only when nothing unrelated to the joystick lies on top of it.
            const bool mine = !hit || isUnder(*hit, j.gameObject()) ||
                              (j.background && isUnder(*hit, j.background->gameObject()));
            if (mine && j.beginDrag(p)) {
                pressOnUI_ = true;
                break;
            }
        }
        if (owner) {
            const Parts parts = partsOf(*owner, RectTransform::of(*owner));
            if (parts.trigger && parts.trigger->enabled())
                raiseEach(parts.trigger->pointerDown, *parts.trigger, "pointerDown");
            if (parts.slider && parts.slider->interactable) {
                dragSlider_ = parts.slider;
                parts.slider->dragTo(p);
            }
        }
    }
    if (pressOnUI_ && (in.pointerHeld() || in.pointerUp())) in.setPointerOverUI(true);

    GameObject* owner = pressed_.get();
    if (in.pointerHeld() && owner) {
        // Pressed look only while the finger stays on the control.
        if (Button* b = owner->getComponent<Button>())
            b->pressed_ = b->interactable && handlerOf(hitTest(p)) == owner;
        if (Slider* s = dragSlider_.get(); s && s->interactable && s->isActiveAndEnabled()) s->dragTo(p);
    }
    for (size_t i = 0; i < joysticks_.size(); ++i)
        if (joysticks_[i]->dragging_ && in.pointerHeld()) joysticks_[i]->drag(p);

    if (in.pointerUp()) {
        if (owner) {
            const Parts parts = partsOf(*owner, RectTransform::of(*owner));
            if (parts.button) parts.button->pressed_ = false;
            const bool over = handlerOf(hitTest(p)) == owner;
            if (parts.trigger && parts.trigger->enabled())
                raiseEach(parts.trigger->pointerUp, *parts.trigger, "pointerUp");
            // The up callbacks may have switched things off or destroyed the control.
            if (over && pressed_) {
                if (Button* b = owner->getComponent<Button>()) b->click();
                if (EventTrigger* e = owner->getComponent<EventTrigger>(); e && e->isActiveAndEnabled())
                    raiseEach(e->pointerClick, *e, "pointerClick");
            }
        }
        for (size_t i = 0; i < joysticks_.size(); ++i)
            if (joysticks_[i]->dragging_) joysticks_[i]->reset();
        released_ = true;
        pressOnUI_ = false;
    }
}

}  // namespace sf
