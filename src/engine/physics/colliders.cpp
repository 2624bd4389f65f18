/*
 * Turns collider components into Bullet shapes and keeps them in step with later edits.
 * markChanged finds slots whose fields, scale or layer differ from what was built; readParams
 * stores cleaned values in applied, and buildShape makes the shape from those. A collider without
 * a body then gets its own static object through placeStatic, while one on a body is taken up by
 * Bodies::rebuild as a solid or a trigger. syncMoved later handles pure movement without building
 * new shapes. It clears the moved flags that markChanged reads, so markChanged has to come first.
 */
#include "colliders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bodies.h"
#include "conversions.h"

namespace sf {

Colliders::Colliders(Simulation& sim, DataWarnings& log) : sim_(sim), log_(log) {
    retired_.reserve(64);  // a ragdoll switched off mid-level retires its shapes without allocating
}

int32_t Colliders::add(Collider& c) {
    const int32_t i = acquire();
    ColliderRec& r = (*this)[i];
    r.comp = &c;
    r.xf = &c.transform();
    r.go = &c.gameObject();
    // The kind is settled once, and later code casts by it without checking. A type that matches
    // none of the three tests is treated as a box, so a new collider type needs a case here.
    if (dynamic_cast<SphereCollider*>(&c))
        r.kind = ColliderRec::Sphere;
    else if (dynamic_cast<CapsuleCollider*>(&c))
        r.kind = ColliderRec::Capsule;
    else if (dynamic_cast<PlaneCollider*>(&c))
        r.kind = ColliderRec::Plane;
    else
        r.kind = ColliderRec::Box;
    r.tag = {ObjTag::Static, Mobility::Static, false, i, -1, &sim_};
    return i;
}

// Does nothing without an object of its own. The object leaves the world before it is freed, as
// the world holds a plain pointer to it.
void Colliders::detach(ColliderRec& c) {
    if (!c.obj) return;
    sim_.remove(c.obj.get(), false);
    c.obj.reset();
}

void Colliders::remove(int32_t i) {
    ColliderRec& r = (*this)[i];
    detach(r);
    if (r.shape) retire(std::move(r.shape));
    r.body = -1;
    release(i);
}

namespace {

// Comparing bits lets an unchanged NaN equal itself, which float comparison would not, so a bad
// field is not read anew at every check.
uint32_t bitsOf(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Slots 0 to 2 hold the dimensions, 3 to 5 the center, 6 the trigger flag, 7 and 8 the material.
// Slots a kind does not use stay 0, so they cannot differ between two readings.
ColliderRec::Raw rawFields(const ColliderRec& c) {
    const Collider& comp = *c.comp;
    ColliderRec::Raw r{};
    auto put3 = [&](size_t at, Vec3 v) {
        r[at] = bitsOf(v.x);
        r[at + 1] = bitsOf(v.y);
        r[at + 2] = bitsOf(v.z);
    };
    switch (c.kind) {
        case ColliderRec::Box: {
            auto& k = static_cast<const BoxCollider&>(comp);
            put3(0, k.size);
            put3(3, k.center);
            break;
        }
        case ColliderRec::Sphere: {
            auto& k = static_cast<const SphereCollider&>(comp);
            r[0] = bitsOf(k.radius);
            put3(3, k.center);
            break;
        }
        case ColliderRec::Capsule: {
            auto& k = static_cast<const CapsuleCollider&>(comp);
            r[0] = bitsOf(k.radius);
            r[1] = bitsOf(k.height);
            r[2] = static_cast<uint32_t>(k.direction);
            put3(3, k.center);
            break;
        }
        case ColliderRec::Plane:
            break;
    }
    r[6] = comp.isTrigger;
    r[7] = bitsOf(comp.material.friction);
    r[8] = bitsOf(comp.material.bounciness);
    return r;
}

// rawFields(c) == c.raw, without building the array: the per-step check of every collider.
bool sameRaw(const ColliderRec& c) {
    // The slots here must match rawFields one for one; a field added there but not here would
    // change unnoticed.
    const Collider& comp = *c.comp;
    const ColliderRec::Raw& r = c.raw;
    auto eq3 = [&](size_t at, Vec3 v) {
        return r[at] == bitsOf(v.x) && r[at + 1] == bitsOf(v.y) && r[at + 2] == bitsOf(v.z);
    };
    if (r[6] != static_cast<uint32_t>(comp.isTrigger) || r[7] != bitsOf(comp.material.friction) ||
        r[8] != bitsOf(comp.material.bounciness))
        return false;
    switch (c.kind) {
        case ColliderRec::Box: {
            auto& k = static_cast<const BoxCollider&>(comp);
            return eq3(0, k.size) && eq3(3, k.center);
        }
        case ColliderRec::Sphere: {
            auto& k = static_cast<const SphereCollider&>(comp);
            return r[0] == bitsOf(k.radius) && eq3(3, k.center);
        }
        case ColliderRec::Capsule: {
            auto& k = static_cast<const CapsuleCollider&>(comp);
            return r[0] == bitsOf(k.radius) && r[1] == bitsOf(k.height) &&
                   r[2] == static_cast<uint32_t>(k.direction) && eq3(3, k.center);
        }
        case ColliderRec::Plane:
            break;
    }
    return true;
}

}  // namespace

// Takes the raw snapshot first, so the next check compares against what was read here, even if the
// values needed cleaning. Returns true when the shape or its placement has to be redone.
bool Colliders::readParams(ColliderRec& c) {
    c.raw = rawFields(c);
    Collider& comp = *c.comp;
    ColliderRec::Params p;
    // Turns NaN and infinity into 0. All fields share one warning bit, so a collider reports just
    // the first bad one. A size that becomes 0 this way is raised to the minimum in buildShape.
    auto clean = [&](float v, const char* field) {
        if (std::isfinite(v)) return v;
        if (!(c.warned & ColliderRec::NotFinite))
            log_.warn(comp, std::string(field) + " must be a finite number");
        c.warned |= ColliderRec::NotFinite;
        return 0.0f;
    };
    auto cleanv = [&](Vec3 v, const char* field) {
        return Vec3{clean(v.x, field), clean(v.y, field), clean(v.z, field)};
    };
    switch (c.kind) {
        case ColliderRec::Box: {
            auto& k = static_cast<BoxCollider&>(comp);
            p.dims = cleanv(k.size, "size");
            p.center = cleanv(k.center, "center");
            break;
        }
        case ColliderRec::Sphere: {
            auto& k = static_cast<SphereCollider&>(comp);
            p.radius = clean(k.radius, "radius");
            p.center = cleanv(k.center, "center");
            break;
        }
        case ColliderRec::Capsule: {
            auto& k = static_cast<CapsuleCollider&>(comp);
            p.radius = clean(k.radius, "radius");
            p.height = clean(k.height, "height");
            p.direction = k.direction;
            p.center = cleanv(k.center, "center");
            break;
        }
        case ColliderRec::Plane:
            break;
    }
    p.trigger = comp.isTrigger;
    p.friction = clean(comp.material.friction, "material.friction");
    p.bounce = clean(comp.material.bounciness, "material.bounciness");
    if (p.friction < 0 || p.bounce < 0) {
        if (!(c.warned & ColliderRec::NegativeMaterial))
            log_.warn(comp, "material friction and bounciness must not be negative; using 0");
        c.warned |= ColliderRec::NegativeMaterial;
        p.friction = std::max(p.friction, 0.0f);
        p.bounce = std::max(p.bounce, 0.0f);
    }
    // Compares cleaned values, so friction going from -1 to -2 is no change, as both become 0. A
    // dirty collider reports a change even with equal values, which gets a new one built.
    if (p == c.applied && !c.shapeDirty) return false;
    c.applied = p;
    return true;
}

bool Colliders::changedSinceBuilt(ColliderRec& c) {
    // The same bits clean to the same values and warn no further.
    bool changed = (c.shapeDirty || !sameRaw(c)) && readParams(c);
    const Transform& t = *c.xf;
    // The shape has the scale worked into its size, so a new scale needs a new shape, while a
    // plain move is left to syncMoved. The scale is looked at only after a move, to spare the
    // hierarchy walk.
    if (t.movedByCode() && t.lossyScale() != c.scale) changed = true;
    // Applies to colliders with an object of their own; the layer of a body is watched by
    // Bodies::checkFields.
    if (c.obj && c.layer != log_.layerOf(*c.go)) changed = true;
    return changed;
}

// Goes through the whole table instead of stopping at the first hit, because each changed slot
// must get its own dirty mark.
bool Colliders::markChanged() {
    bool any = false;
    for (int32_t ci = 0; ci < size(); ++ci) {
        ColliderRec& c = (*this)[ci];
        if (!c.live) continue;
        // The common case, every step for every collider, without the call.
        if (!c.shapeDirty && sameRaw(c) && !c.xf->movedByCode() && (!c.obj || c.layer == log_.layerOf(*c.go)))
            continue;
        if (changedSinceBuilt(c)) {
            c.shapeDirty = true;
            any = true;
        }
    }
    return any;
}

// Needs applied to be filled by readParams. Sizes are scaled here, and results that are too small
// or not finite are replaced by 1e-4 with one warning per collider.
void Colliders::buildShape(ColliderRec& c) {
    Collider& comp = *c.comp;
    Vec3 s = absv(comp.transform().lossyScale());
    // Keeps the signed scale, as changedSinceBuilt compares it with the transform's own, while the
    // sizes use its absolute value so a mirrored object does not get negative extents.
    c.scale = comp.transform().lossyScale();
    // A Bullet object or body may still point at the old shape until it is placed or rebuilt, so
    // the shape is handed to retire instead of being dropped here.
    if (c.shape) retire(std::move(c.shape));
    const auto& p = c.applied;
    auto bad = [&](const char* field, float v, float fix) {
        if (!(c.warned & ColliderRec::BadSize))
            log_.warn(comp, std::string(field) + " must be a positive number, got " + DataWarnings::num(v) +
                                "; using " + DataWarnings::num(fix));
        c.warned |= ColliderRec::BadSize;
        return fix;
    };
    switch (c.kind) {
        case ColliderRec::Box: {
            // Bullet wants half extents: size (2, 1, 4) at scale (1, 2, -1) gives (1, 1, 2).
            Vec3 h = Vec3::scale(absv(p.dims), s) * 0.5f;
            for (int k = 0; k < 3; ++k)
                if (!(h[k] > 1e-4f) || !std::isfinite(h[k])) h[k] = bad("size", p.dims[k], 1e-4f);
            c.shape = std::make_unique<btBoxShape>(bt(h));
            break;
        }
        case ColliderRec::Sphere: {
            // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1,
            // 2, 1) becomes 1.
            float r = p.radius * std::max({s.x, s.y, s.z});
            if (!(r > 1e-4f) || !std::isfinite(r)) r = bad("radius", p.radius, 1e-4f);
            c.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ColliderRec::Capsule: {
            int d = p.direction;
            if (d < 0 || d > 2) {
                if (!(c.warned & ColliderRec::BadDirection))
                    log_.warn(comp, "direction must be 0, 1 or 2, got " + std::to_string(d) + "; using 1");
                c.warned |= ColliderRec::BadDirection;
                d = 1;
            }
            // Picks the two axes across the capsule's length; for direction 1 these are 2 and 0.
            // The larger scale is used so that the cross-section stays round.
            float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
            float r = p.radius * across;
            if (!(r > 1e-4f) || !std::isfinite(r)) r = bad("radius", p.radius, 1e-4f);
            // The component's height includes the round caps, while Bullet takes the length
            // between their centres. Height 2 with radius 0.5 gives 1; height 0.5 with the same
            // radius gives -0.5, which is raised to 0 and leaves a sphere.
            float cyl = p.height * s[d] - 2 * r;
            if (!(cyl > 0) || !std::isfinite(cyl)) cyl = 0;
            if (d == 0)
                c.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (d == 2)
                c.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                c.shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case ColliderRec::Plane:
            // The plane faces up through the local origin; position and tilt come from the
            // object's transform, and scale has no effect.
            c.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
            break;
    }
    c.shape->setUserPointer(&c.tag);
}

// Creates or updates the object of a collider without a body; buildShape must have run. A plane
// uses the bare transform pose, since it has no center.
void Colliders::placeStatic(ColliderRec& c) {
    Collider& comp = *c.comp;
    btTransform t = shapePose(comp, c.applied.center);
    if (c.kind == ColliderRec::Plane) t = pose(comp.transform());
    // The tag is reset because the collider may have been a trigger on a body before, with that
    // body's slot still in it.
    c.tag.kind = ObjTag::Static;
    c.tag.mobility = Mobility::Static;
    c.tag.body = -1;
    c.tag.trigger = c.applied.trigger;
    c.layer = log_.layerOf(comp.gameObject());
    // A new object or a replaced shape must be added to the world afresh, with the old shape still
    // set while it is taken out. If just the pose or material changed, updating the bounds is
    // enough.
    bool fresh = !c.obj || c.obj->getCollisionShape() != c.shape.get();
    if (c.obj && fresh) sim_.remove(c.obj.get(), false);
    if (!c.obj) c.obj = std::make_unique<btCollisionObject>();
    c.obj->setUserPointer(&c.tag);
    c.obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (c.applied.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    c.obj->setFriction(c.applied.friction);
    c.obj->setRestitution(c.applied.bounce);
    c.obj->setWorldTransform(t);
    c.obj->setInterpolationWorldTransform(t);
    if (fresh) {
        c.obj->setCollisionShape(c.shape.get());
        sim_.add(c.obj.get(), c.layer, false);
    } else {
        sim_.updateAabb(c.obj.get());
    }
}

// The local pose is relative to the body, so it must be current before this call; the trigger then
// follows the body's simulated pose, not its transform.
void Colliders::placeTrigger(ColliderRec& c, const btTransform& bodyPose) {
    btTransform t = bodyPose * c.local;
    c.obj->setWorldTransform(t);
    c.obj->setInterpolationWorldTransform(t);
    // Not yet in the world (a body being rebuilt): adding it computes the bounds.
    if (c.obj->getBroadphaseHandle()) sim_.updateAabb(c.obj.get());
}

// A static collider is placed again, and one on a child object gets a new pose relative to its
// body. One on the body's own transform keeps its place, as the body moves it along.
// Bodies::syncMoved has to run earlier, because the flag cleared here can be that same
// transform's, and the body would then miss its teleport.
void Colliders::syncMoved(Bodies& bodies) {
    for (int32_t ci = 0; ci < size(); ++ci) {
        ColliderRec& c = (*this)[ci];
        if (!c.live) continue;
        Transform& t = *c.xf;
        if (!t.movedByCode()) continue;
        if (c.body < 0) {
            placeStatic(c);
        } else {
            BodyRec& b = bodies[c.body];
            if (&t != b.xf) {
                c.local = pose(*b.xf).inverse() * shapePose(*c.comp, c.applied.center);
                if (c.applied.trigger) {
                    placeTrigger(c, b.body->getWorldTransform());
                } else if (b.compound && c.childIndex >= 0) {
                    // Changing a child alters the compound's extent but not the world's bounds for
                    // the body, hence the update below. The body is woken because a sleeping one
                    // would not react to its new shape.
                    b.compound->updateChildTransform(c.childIndex, c.local);
                    b.body->activate(true);
                    sim_.updateAabb(b.body.get());
                }
            }
        }
        t.clearMoved();
    }
}

}  // namespace sf
