// Canvases, the canvas scaler and rectangle layout (Unity's anchor model).
#include <cmath>
#include <cstdio>

#include "platform/ui.h"

namespace sf {

SF_COMPONENT(Canvas);
SF_COMPONENT(CanvasScaler);
SF_COMPONENT(RectTransform);

namespace {
// Exact comparison: we compare against values we wrote ourselves.
bool same(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}
Vec2 mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}
Vec2 xy(Vec3 v) {
    return {v.x, v.y};
}
// Gives null both for no parent and for a parent without a rectangle; the layout treats these two
// cases alike.
RectTransform* rectOf(const Transform* t) {
    return t ? RectTransform::of(t->gameObject()) : nullptr;
}

// Registered component types compare by descriptor: no RTTI walk in per-frame code.
template <class T>
T* findByType(const GameObject& go) {
    // The static is separate for each T, so the type lookup runs once per component type. The
    // match is on the exact descriptor, which is what makes the static_cast below valid.
    static const TypeDesc* d = World::findType(typeid(T));
    for (const auto& c : go.components())
        if (c->type() == d) return static_cast<T*>(c.get());
    return nullptr;
}
}  // namespace

RectTransform* RectTransform::of(const GameObject& go) {
    return findByType<RectTransform>(go);
}

// ---------------------------------------------------------------------------------------------
// Canvas

void Canvas::describe(TypeInfo<Canvas>& t) {
    t.field("sortingOrder", &Canvas::sortingOrder);
}

void Canvas::OnEnable() {
    // A canvas made in code gets its rectangle here; data lists it explicitly.
    RectTransform* rt = getComponent<RectTransform>();
    if (!rt) rt = &gameObject().addComponent<RectTransform>();
    // Done before registering, so the UISystem receives a canvas already fitted to the screen. A
    // canvas nested under another rectangle skips this and is laid out like any child.
    if (rt->isRootCanvas()) rt->driveRoot();
    UISystem::of(world()).addCanvas(*this);
}

void Canvas::OnDisable() {
    if (auto* s = world().findService<UISystem>()) s->removeCanvas(*this);
}

// ---------------------------------------------------------------------------------------------
// CanvasScaler

void CanvasScaler::describe(TypeInfo<CanvasScaler>& t) {
    t.field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .field("referenceResolution", &CanvasScaler::referenceResolution)
        .field("screenMatchMode", &CanvasScaler::screenMatchMode)
        .field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .field("scaleFactor", &CanvasScaler::constantScaleFactor);
}

void CanvasScaler::Awake() {
    // The negated comparison also catches NaN. Only a fault is reported here; scaleFactor makes
    // the same test itself and falls back to 1.
    if (uiScaleMode == ScaleMode::ScaleWithScreenSize &&
        !(referenceResolution.x > 0 && referenceResolution.y > 0)) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "must be positive, got (%g, %g); the canvas uses scale 1",
                      double(referenceResolution.x), double(referenceResolution.y));
        world().reportFault(this, "referenceResolution", msg);
    }
    if (uiScaleMode == ScaleMode::ConstantPixelSize && !(constantScaleFactor > 0)) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "must be positive, got %g; the canvas uses scale 1",
                      double(constantScaleFactor));
        world().reportFault(this, "scaleFactor", msg);
    }
}

// Returns screen pixels per canvas unit. For a 1080 by 2400 screen and a 540 by 960 reference the
// ratios are 2 and 2.5: Expand takes 2 (canvas 540 by 1200, nothing of the reference cut off),
// Shrink takes 2.5 (432 by 960), and a match of 0.5 gives about 2.24.
float CanvasScaler::scaleFactor() const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize)
        return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    const float w = float(world().screenWidth()), h = float(world().screenHeight());
    const float rx = referenceResolution.x, ry = referenceResolution.y;
    // All four must be positive, since they are divided and passed to log2 below.
    if (!(rx > 0 && ry > 0 && w > 0 && h > 0)) return 1.0f;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::fmin(w / rx, h / ry);
        case ScreenMatchMode::Shrink:
            return std::fmax(w / rx, h / ry);
        default: {
            // Blending in log space keeps a 2x-wide and a 2x-tall screen symmetric.
            const float lw = std::log2(w / rx), lh = std::log2(h / ry);
            return std::exp2(lw + (lh - lw) * mathf::clamp01(matchWidthOrHeight));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// RectTransform

void RectTransform::describe(TypeInfo<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

bool RectTransform::isRootCanvas() const {
    return findByType<Canvas>(gameObject()) && !rectOf(transform().parent());
}

// Without a parent rectangle both outputs are zero, so anchors have no effect and the size is just
// sizeDelta. Callers here ignore the result and rely on those zeros.
bool RectTransform::parentFrame(Vec2& size, Vec2& piv) const {
    RectTransform* p = rectOf(transform().parent());
    if (!p) {
        size = piv = {};
        return false;
    }
    size = p->size();
    piv = p->pivot;
    return true;
}

// Worked out on each call by walking up the parents to the root, so it follows screen and anchor
// changes at once. With a parent 400 wide, anchors 0.25 to 0.75 and a sizeDelta of 20, the width
// is 200 + 20 = 220.
Vec2 RectTransform::size() const {
    if (isRootCanvas()) {
        const auto* sc = getComponent<CanvasScaler>();
        const float s = sc ? sc->scaleFactor() : 1.0f;
        return Vec2{float(world().screenWidth()), float(world().screenHeight())} / s;
    }
    Vec2 ps, pp;
    parentFrame(ps, pp);
    return mul(ps, anchorMax - anchorMin) + sizeDelta;
}

void RectTransform::setSize(Vec2 s) {
    // A root's size comes from the screen and its scaler, so a size set here would have no effect.
    if (isRootCanvas()) return;
    Vec2 ps, pp;
    parentFrame(ps, pp);
    // The inverse of size(): takes off the part the anchors supply, so size() then returns the
    // requested value.
    sizeDelta = s - mul(ps, anchorMax - anchorMin);
}

// Finds the point, relative to the parent's pivot, from which anchoredPosition is measured. The
// pivot picks the spot between the two anchors: both anchors at x 1 in a parent 400 wide with
// pivot 0.5 give 400 - 200 = 200.
Vec2 RectTransform::anchorReference(Vec2 ps, Vec2 pp) const {
    const Vec2 a = anchorMin + mul(anchorMax - anchorMin, pivot);
    return mul(ps, a) - mul(ps, pp);
}

void RectTransform::setAnchoredPosition(Vec2 p) {
    anchoredPosition = p;
    // On a root the value is only stored, and the next driveRoot overwrites it.
    if (isRootCanvas()) return;
    Vec2 ps, pp;
    parentFrame(ps, pp);
    sync(ps, pp);
}

// Keeps anchoredPosition and the transform's local position in step, though code may write either.
// The values left by the last sync show which one moved, and a changed anchoredPosition wins if
// both did. With a reference of 200 and an anchored 10, local x is 210; code moving it to 250
// makes the anchored value 50.
void RectTransform::sync(Vec2 ps, Vec2 pp) {
    Transform& t = transform();
    Vec3 lp = t.localPosition();
    const Vec2 ref = anchorReference(ps, pp);
    bool write = false;
    if (!synced_ || !same(anchoredPosition, syncedAnchored_))
        write = true;
    else if (!same(xy(lp), syncedLocal_))
        anchoredPosition = xy(lp) - ref;  // code moved the transform
    else
        write = true;  // parent resized or anchors changed: the anchored position holds
    if (write) {
        const Vec2 want = ref + anchoredPosition;
        // Leaves the transform untouched when it is already in place; z is never altered.
        if (!same(want, xy(lp))) {
            lp.x = want.x;
            lp.y = want.y;
            t.setLocalPosition(lp);
        }
    }
    syncedAnchored_ = anchoredPosition;
    // Read back from the transform, so the exact comparison in the next sync is against what it
    // really holds.
    syncedLocal_ = xy(t.localPosition());
    synced_ = true;
}

void RectTransform::driveRoot() {
    Transform& t = transform();
    const auto* sc = getComponent<CanvasScaler>();
    const float s = sc ? sc->scaleFactor() : 1.0f;
    const Vec2 screen{float(world().screenWidth()), float(world().screenHeight())};
    const Vec2 sz = screen / s;
    // size() does not read this for a root; it is kept equal to the canvas size for whoever reads
    // the field.
    if (!same(sizeDelta, sz)) sizeDelta = sz;
    const Vec3 ps = t.parent() ? t.parent()->lossyScale() : Vec3::one();
    // Divides out the parent's scale so the canvas ends up at s overall: a factor of 2 under a
    // parent scaled by 4 needs a local 0.5. A zero parent scale cannot be divided out, so s is
    // used as it is.
    const Vec3 want{ps.x != 0 ? s / ps.x : s, ps.y != 0 ? s / ps.y : s, ps.z != 0 ? s / ps.z : s};
    if (t.localScale() != want) t.setLocalScale(want);
    // Puts the pivot where the canvas's lower left corner falls on the screen's origin, for
    // example at (540, 960) for a centred pivot on 1080 by 1920.
    const Vec3 pos{pivot.x * screen.x, pivot.y * screen.y, 0};
    if (t.position() != pos) t.setPosition(pos);
    anchoredPosition = {pos.x, pos.y};
}

void RectTransform::Awake() {
    if (isRootCanvas()) {
        driveRoot();
        return;
    }
    // At creation the data's anchored position wins over the transform's.
    Vec2 ps, pp;
    parentFrame(ps, pp);
    sync(ps, pp);
}

void RectTransform::localRect(Vec2& min, Vec2& sz) const {
    sz = size();
    // Local coordinates start at the pivot, so a width of 200 with pivot 0.5 runs from -100 to
    // 100.
    min = -mul(pivot, sz);
}

void RectTransform::screenRect(Vec2& min, Vec2& sz) const {
    Vec2 lmin, lsz;
    localRect(lmin, lsz);
    const Transform& t = transform();
    Vec2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    // Bit 0 of i picks right or left and bit 1 top or bottom, which visits the four corners. A
    // rotated rectangle yields the upright box around it, larger than the rectangle itself.
    for (int i = 0; i < 4; ++i) {
        Vec3 c = t.transformPoint({lmin.x + (i & 1 ? lsz.x : 0.0f), lmin.y + (i & 2 ? lsz.y : 0.0f), 0});
        lo = {std::fmin(lo.x, c.x), std::fmin(lo.y, c.y)};
        hi = {std::fmax(hi.x, c.x), std::fmax(hi.y, c.y)};
    }
    min = lo;
    sz = hi - lo;
}

bool RectTransform::containsScreenPoint(Vec2 p) const {
    const Transform& t = transform();
    const Vec3 s = t.lossyScale();
    // A panel scaled to nothing (a closing tween) takes no taps.
    if (std::fabs(s.x) < 1e-6f || std::fabs(s.y) < 1e-6f) return false;
    // Testing in local space follows rotation exactly, unlike the box from screenRect. Points on
    // the edges count as inside.
    const Vec3 local = t.inverseTransformPoint({p.x, p.y, t.position().z});
    Vec2 min, sz;
    localRect(min, sz);
    return local.x >= min.x && local.x <= min.x + sz.x && local.y >= min.y && local.y <= min.y + sz.y;
}

}  // namespace sf
