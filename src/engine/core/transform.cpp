/*
 * Keeps each object's position, rotation and scale relative to its parent and works out world
 * values on demand by walking the parent chain, so no cached world pose can go stale. World
 * setters convert back into the parent's space before storing. Changes mark the object and its
 * subtree as moved, except that a pose written by physics marks only the descendants. Euler angles
 * that were set directly are kept beside the quaternion and dropped as soon as the rotation
 * changes in another way. Reparenting relinks the tree first and then passes the new parent's
 * active state down.
 */
#include <algorithm>

#include "core/world_impl.h"

namespace sf {

namespace {
// Brings each angle into [0, 360): -90 becomes 270 and 725 becomes 5. The last test is for tiny
// negatives such as -1e-9, where adding 360 rounds to exactly 360.
Vec3 wrapEuler(Vec3 e) {
    auto w = [](float v) {
        v = std::fmod(v, 360.0f);
        if (v < 0.0f) v += 360.0f;
        if (v >= 360.0f) v -= 360.0f;
        return v;
    };
    return {w(e.x), w(e.y), w(e.z)};
}
// An axis with zero scale has no inverse; it yields 0 so that no infinity or NaN enters a stored
// position or scale.
Vec3 safeDiv(Vec3 a, Vec3 b) {
    return {b.x != 0 ? a.x / b.x : 0.0f, b.y != 0 ? a.y / b.y : 0.0f, b.z != 0 ? a.z / b.z : 0.0f};
}
}  // namespace

// The whole subtree is flagged because a child's world pose changes with its parent's even though
// its local values do not.
void Transform::markMoved() {
    moved_ = true;
    for (Transform* c : children_) c->markMoved();
}

void Transform::setLocalPosition(Vec3 p) {
    lpos_ = p;
    markMoved();
}

void Transform::setLocalRotation(Quat q) {
    lrot_ = q.normalized();
    hintValid_ = false;
    markMoved();
}

Vec3 Transform::localEulerAngles() const {
    // Many angle triples describe one rotation, so the hint returns what was set, wrapped, instead
    // of an equivalent triple derived from the quaternion.
    return hintValid_ ? eulerHint_ : lrot_.eulerAngles();
}

void Transform::setLocalEulerAngles(Vec3 e) {
    lrot_ = Quat::euler(e);
    eulerHint_ = wrapEuler(e);
    hintValid_ = true;
    markMoved();
}

void Transform::setLocalScale(Vec3 s) {
    lscale_ = s;
    markMoved();
}

// Scales, rotates, then translates at each level, from this object out to the root. For an
// unrotated root at x = 1 with scale 2, the point x = 3 becomes 2 * 3 + 1 = 7.
Vec3 Transform::transformPoint(Vec3 p) const {
    for (const Transform* t = this; t; t = t->parent_) p = t->lrot_ * Vec3::scale(t->lscale_, p) + t->lpos_;
    return p;
}

Vec3 Transform::transformVector(Vec3 v) const {
    for (const Transform* t = this; t; t = t->parent_) v = t->lrot_ * Vec3::scale(t->lscale_, v);
    return v;
}

// Undoes transformPoint: the recursion removes the outermost ancestor first, then each level takes
// off position, rotation and scale in that order. In the example above, 7 goes back to (7 - 1) / 2
// = 3.
Vec3 Transform::inverseTransformPoint(Vec3 p) const {
    Vec3 local = parent_ ? parent_->inverseTransformPoint(p) : p;
    return safeDiv(lrot_.inverse() * (local - lpos_), lscale_);
}

Vec3 Transform::position() const {
    return parent_ ? parent_->transformPoint(lpos_) : lpos_;
}

void Transform::setPosition(Vec3 p) {
    lpos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    markMoved();
}

Quat Transform::rotation() const {
    Quat q = lrot_;
    // Ancestors multiply on the left, so the local rotation applies first and the root's last.
    for (const Transform* t = parent_; t; t = t->parent_) q = t->lrot_ * q;
    return q;
}

void Transform::setRotation(Quat q) {
    lrot_ = (parent_ ? parent_->rotation().inverse() * q : q).normalized();
    hintValid_ = false;
    markMoved();
}

void Transform::setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
}

// Leaves this object's own moved_ alone, unlike setPosition and setRotation, so a pose that came
// from physics does not look like a move made by game code.
void Transform::setWorldPoseFromPhysics(Vec3 p, Quat q) {
    lpos_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    lrot_ = (parent_ ? parent_->rotation().inverse() * q : q).normalized();
    hintValid_ = false;
    // Children follow, and they did move in the eyes of their own bodies.
    for (Transform* c : children_) c->markMoved();
}

// pp and pq stand in for the parent's world position and rotation, which saves the walk up. No
// scale is divided out, so this matches the other overload only where the ancestors' combined
// scale is 1.
void Transform::setWorldPoseFromPhysics(Vec3 p, Quat q, Vec3 pp, Quat pq) {
    const Quat inv = pq.inverse();
    lpos_ = inv * (p - pp);
    lrot_ = (inv * q).normalized();
    hintValid_ = false;
    for (Transform* c : children_) c->markMoved();
}

// A plain product per axis that ignores rotation, so it is only approximate when a rotated child
// sits under a non-uniformly scaled parent.
Vec3 Transform::lossyScale() const {
    Vec3 s = lscale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Vec3::scale(s, t->lscale_);
    return s;
}

void Transform::translate(Vec3 d, Space s) {
    setPosition(position() + (s == Space::Self ? rotation() * d : d));
}

void Transform::rotate(Vec3 e, Space s) {
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (s == Space::Self)
        setLocalRotation(lrot_ * Quat::euler(e));
    else
        setRotation(Quat::euler(e) * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation stays as it
    // is.
    if (d.sqrMagnitude() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, up));
}

Mat4 Transform::localToWorldMatrix() const {
    Mat4 m = Mat4::trs(lpos_, lrot_, lscale_);
    return parent_ ? parent_->localToWorldMatrix() * m : m;
}

void Transform::setParent(Transform* p, bool keep) {
    if (p == parent_) return;
    // Runs before anything is changed, so a throw leaves the tree intact. The walk starts at p
    // itself, which also rejects making an object its own parent.
    for (Transform* t = p; t; t = t->parent_)
        if (t == this) throw BadData("cannot parent " + gameObject().name + " under its own descendant");
    // The world pose must be read before relinking, because these calls walk parent_.
    Vec3 wp = position(), ws = lossyScale();
    Quat wr = rotation();
    if (parent_) {
        auto& ch = parent_->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (keep) {
        lpos_ = p ? p->inverseTransformPoint(wp) : wp;
        lrot_ = (p ? p->rotation().inverse() * wr : wr).normalized();
        // A world scale of 2 under a parent of scale 4 is stored as 0.5.
        lscale_ = p ? safeDiv(ws, p->lossyScale()) : ws;
        hintValid_ = false;
    }
    markMoved();
    // Comes last because it can run activation callbacks, which must see the finished tree.
    gameObject().propagateActive(p ? p->gameObject().activeInHierarchy() : true);
}

Transform& Transform::child(size_t i) const {
    if (i >= children_.size())
        throw BadData("child index " + std::to_string(i) + " out of range on " + gameObject().name);
    return *children_[i];
}

// Follows one name per level through direct children; an empty path returns this transform. The
// first child with a matching name is taken for good, so a later sibling of the same name is not
// tried if the rest of the path fails.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// A transform counts as a child of itself, since the walk begins at this.
bool Transform::isChildOf(const Transform& t) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == &t) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& ch = parent_->children_;
    return static_cast<int>(std::find(ch.begin(), ch.end(), this) - ch.begin());
}

}  // namespace sf
