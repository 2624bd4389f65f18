/*
 * Keeps one Bullet body per registered rigid body and carries poses and settings between it and
 * the component. A new slot holds no Bullet body until rebuild gathers its colliders into a shape,
 * applies the fields and puts it in the world. The syncs and the field check walk order_, which
 * sortOrder must refresh when bodies or parents change. Around a step, syncMoved pushes transforms
 * and move targets into Bullet, applyDrag scales velocities, and syncAfterStep writes the results
 * back. The transforms' moved flags are shared with the colliders, so who clears them, and when,
 * matters.
 */
#include "bodies.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>

#include "conversions.h"

namespace sf {

Bodies::Bodies(Simulation& sim, Colliders& colliders, DataWarnings& log)
    : sim_(sim), colliders_(colliders), log_(log) {
    order_.reserve(64);
}

// Takes a slot and links the component; the Bullet body comes with the first rebuild. The tag has
// collider -1 because a body can carry several, and colliderOf picks among them by child index.
int32_t Bodies::add(Rigidbody& rb) {
    const int32_t i = acquire();
    BodyRec& b = (*this)[i];
    b.comp = &rb;
    b.xf = &rb.transform();
    b.go = &rb.gameObject();
    b.tag = {ObjTag::Body, Mobility::Dynamic, false, -1, i, &sim_};
    return i;
}

void Bodies::remove(int32_t i) {
    BodyRec& b = (*this)[i];
    // Walks the whole collider table by owner instead of the body's own lists, so a collider
    // attached since the last rebuild is released too.
    for (int32_t ci = 0; ci < colliders_.size(); ++ci) {
        ColliderRec& c = colliders_[ci];
        if (!c.live || c.body != i) continue;
        colliders_.detach(c);
        c.body = -1;
        c.childIndex = -1;
    }
    // The body leaves the world before it is destroyed, and it goes before the compound or empty
    // shape it points to.
    if (b.body && b.inWorld) sim_.remove(b.body.get(), true);
    b.body.reset();
    b.compound.reset();
    b.empty.reset();
    release(i);
}

// A null pointer leaves that half of the target as it was, so position and rotation can be set by
// separate calls. The targets wait here until syncMoved applies them to a kinematic body.
void Bodies::setMoveTarget(int32_t i, const Vec3* p, const Quat* q) {
    BodyRec& b = (*this)[i];
    if (p) {
        b.moveP = true;
        b.targetP = *p;
    }
    if (q) {
        b.moveQ = true;
        b.targetQ = q->normalized();
    }
}

// The colliders' owner, applied values and shapes must be up to date before this runs, as it reads
// all three. The body is out of the world while its shape and mass change, and goes back in once
// both are set.
void Bodies::rebuild(int32_t bi) {
    BodyRec& b = (*this)[bi];
    Rigidbody& rb = *b.comp;
    Transform& t = rb.transform();
    b.solids.clear();
    b.triggers.clear();
    for (int32_t ci = 0; ci < colliders_.size(); ++ci) {
        ColliderRec& c = colliders_[ci];
        if (!c.live || c.body != bi) continue;
        (c.applied.trigger ? b.triggers : b.solids).push_back(ci);
    }
    bool wasIn = b.inWorld;
    if (b.body && b.inWorld) sim_.remove(b.body.get(), true);
    b.inWorld = false;
    // A body that was in the world keeps its simulated pose; a new one starts from its transform.
    btTransform bp = wasIn ? b.body->getWorldTransform() : pose(t);
    btTransform inv = bp.inverse();

    // The Bullet body still points at the old compound, so that is held here until the new shape
    // has been set.
    std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
    b.size = 1e30f;
    if (b.solids.empty()) {
        if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
        b.shape = b.empty.get();
        b.size = 0.1f;
    } else {
        ColliderRec& first = colliders_[b.solids[0]];
        // A lone solid on the body's own transform with no offset can serve as the body's shape
        // directly. An offset, a child transform, a second solid or a plane needs the compound,
        // which stores a local pose per child.
        bool direct = b.solids.size() == 1 && &first.comp->transform() == &t &&
                      first.applied.center == Vec3{} && first.kind != ColliderRec::Plane;
        if (direct) {
            b.shape = first.shape.get();
            first.childIndex = 0;
        } else {
            b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
            for (size_t k = 0; k < b.solids.size(); ++k) {
                ColliderRec& c = colliders_[b.solids[k]];
                c.local = inv * shapePose(*c.comp, c.applied.center);
                // The child index equals the position in solids, which is what lets colliderOf
                // turn a Bullet child index back into a collider slot.
                c.childIndex = static_cast<int32_t>(k);
                b.compound->addChildShape(c.local, c.shape.get());
            }
            b.compound->setUserPointer(&b.tag);
            b.shape = b.compound.get();
        }
        // Finds the smallest half extent over all solids, which apply uses for automatic CCD. A
        // box of 0.4 x 1 x 2 gives half extents 0.2, 0.5 and 1, so size becomes 0.2.
        for (int32_t ci : b.solids) {
            btVector3 lo, hi;
            colliders_[ci].shape->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 e = (hi - lo) * 0.5f;
            b.size = std::min(b.size, static_cast<float>(std::min({e.x(), e.y(), e.z()})));
        }
    }
    if (!b.body) {
        // The mass and inertia of 1 are placeholders that apply replaces below. There is no motion
        // state, so the sync methods read and write the body's world transform themselves.
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.shape, btVector3(1, 1, 1));
        b.body = std::make_unique<btRigidBody>(info);
        // Bullet keeps this pointer, so the record must not move in memory while its body exists.
        b.body->setUserPointer(&b.tag);
    } else {
        b.body->setCollisionShape(b.shape);
    }
    // Setting both transforms alike keeps Bullet from seeing a jump from the origin as motion.
    if (!wasIn) {
        b.body->setWorldTransform(bp);
        b.body->setInterpolationWorldTransform(bp);
    }
    b.layer = log_.layerOf(rb.gameObject());
    // Forced because the shape may have changed while the fields did not, and inertia and CCD
    // sizes depend on the shape. inWorld is still false here, so apply does no removing or adding
    // of its own.
    apply(b, true);
    sim_.add(b.body.get(), b.layer, true);
    if (!rb.isKinematic) b.body->activate(true);
    b.inWorld = true;
    oldCompound.reset();
    b.shapeDirty = false;
    // Triggers stay out of the body's shape: each gets its own collision object without contact
    // response, placed by its pose relative to the body.
    for (int32_t ci : b.triggers) {
        ColliderRec& c = colliders_[ci];
        c.local = inv * shapePose(*c.comp, c.applied.center);
        c.tag = {ObjTag::Trigger, Mobility::Dynamic, true, ci, bi, &sim_};
        c.layer = log_.layerOf(c.comp->gameObject());
        if (c.obj) sim_.remove(c.obj.get(), false);
        if (!c.obj) c.obj = std::make_unique<btCollisionObject>();
        c.obj->setCollisionShape(c.shape.get());
        c.obj->setUserPointer(&c.tag);
        c.obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
        c.obj->forceActivationState(DISABLE_DEACTIVATION);
        colliders_.placeTrigger(c, bp);
        sim_.add(c.obj.get(), c.layer, false);
    }
}

// Copies the component's fields into a snapshot and stops early if it equals the last one.
// Otherwise it corrects bad values, warns about them and writes the whole set to Bullet. The shape
// must exist, since the inertia is computed from it.
void Bodies::apply(BodyRec& b, bool force) {
    Rigidbody& rb = *b.comp;
    BodyRec::Params p;
    p.mass = rb.mass;
    p.drag = rb.drag;
    p.angularDrag = rb.angularDrag;
    p.useGravity = rb.useGravity;
    p.kinematic = rb.isKinematic;
    p.constraints = rb.constraints;
    p.ccd = static_cast<int32_t>(rb.collisionDetectionMode);
    p.ccdT = rb.ccdMotionThreshold;
    p.ccdR = rb.ccdSweptSphereRadius;
    p.sleepL = rb.sleepThreshold;
    p.sleepA = rb.sleepAngularThreshold;
    if (!b.solids.empty()) {
        // The body has one friction and one bounce, taken from its first solid; without solids
        // both stay 0.
        const auto& m = colliders_[b.solids[0]].applied;
        p.friction = m.friction;
        p.bounce = m.bounce;
    }
    if (!force && p == b.applied) return;
    const bool kinChanged = !force && p.kinematic != b.applied.kinematic;
    b.applied = p;
    // Replaces a value that is below its minimum, NaN or infinite. Written as v >= lo, the test
    // also fails for NaN. Fields that share a bit share one warning, so a body with two bad sleep
    // thresholds reports the first.
    auto fix = [&](const char* field, float& v, float lo, float def, uint8_t bit) {
        if (v >= lo && std::isfinite(v)) return;
        if (!(b.warned & bit))
            log_.warn(rb, std::string(field) + " must be a number of at least " + DataWarnings::num(lo) +
                              ", got " + DataWarnings::num(v) + "; using " + DataWarnings::num(def));
        b.warned |= bit;
        v = def;
    };
    float mass = p.mass;
    if (!(mass > 0) || !std::isfinite(mass)) {
        if (!(b.warned & BodyRec::BadMass))
            log_.warn(rb, "mass must be a positive number, got " + DataWarnings::num(mass) + "; using 1");
        b.warned |= BodyRec::BadMass;
        mass = 1;
    }
    // Drag is corrected in b.applied and not in p, because applyDrag reads it from there at each
    // step.
    fix("drag", b.applied.drag, 0, 0, BodyRec::BadDrag);
    fix("angularDrag", b.applied.angularDrag, 0, 0, BodyRec::BadAngularDrag);
    fix("sleepThreshold", p.sleepL, 0, 0.8f, BodyRec::BadSleep);
    fix("sleepAngularThreshold", p.sleepA, 0, 1.0f, BodyRec::BadSleep);
    fix("ccdMotionThreshold", p.ccdT, 0, 0, BodyRec::BadCcd);
    fix("ccdSweptSphereRadius", p.ccdR, 0, 0, BodyRec::BadCcd);

    btRigidBody& body = *b.body;
    // A switch between kinematic and dynamic takes the body out of the world first, so that it is
    // added again below under its new flags.
    if (kinChanged && b.inWorld) sim_.remove(&body, true);
    // Both bits are cleared because Bullet's setMassProps marks a body of mass 0 as static as
    // well. A body that was kinematic would otherwise keep a stale bit.
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (p.kinematic) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        b.tag.mobility = Mobility::Kinematic;
    } else {
        body.setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
        // An empty shape has no volume to derive inertia from, so a small one is made up from the
        // mass: mass 2 gives 0.2 about each axis.
        if (b.shape == b.empty.get())
            inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
        else
            b.shape->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        if (kinChanged) {
            // The velocity Bullet derived from kinematic moves is not the body's own.
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        // Undoes the state set for kinematic bodies, so the body can sleep again. It has to be
        // forced, since Bullet's plain setActivationState ignores a body in DISABLE_DEACTIVATION.
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
        b.tag.mobility = Mobility::Dynamic;
    }
    body.updateInertiaTensor();
    for (int32_t ci : b.triggers) colliders_[ci].tag.mobility = b.tag.mobility;
    // The flag matters as much as the value: without it, Bullet writes the world's gravity over a
    // zero one when the body is added to the world.
    if (p.useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(bt(sim_.settings().gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    const int c = p.constraints;
    // A factor of 0 blocks motion along that axis. With just FreezePositionY set, the linear
    // factor is (1, 0, 1).
    body.setLinearFactor(
        btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1, c & FreezePositionZ ? 0 : 1));
    body.setAngularFactor(
        btVector3(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1, c & FreezeRotationZ ? 0 : 1));
    body.setSleepingThresholds(p.sleepL, p.sleepA);
    // A component value of 0 means automatic. With size 0.2 the threshold is 0.2 and the swept
    // sphere 0.18, small enough to fit inside the shape. In the other modes a threshold of 0 turns
    // CCD off in Bullet.
    if (p.ccd == static_cast<int32_t>(CollisionDetectionMode::Continuous)) {
        body.setCcdMotionThreshold(p.ccdT > 0 ? p.ccdT : b.size);
        body.setCcdSweptSphereRadius(p.ccdR > 0 ? p.ccdR : 0.9f * b.size);
    } else {
        body.setCcdMotionThreshold(0);
        body.setCcdSweptSphereRadius(0);
    }
    body.setDamping(0, 0);  // drag is applied by the step itself
    body.setFriction(p.friction);
    body.setRestitution(p.bounce);
    if (kinChanged && b.inWorld) {
        sim_.add(&body, b.layer, true);
        body.activate(true);
        // The triggers are taken out and added again with the body, now that their tags carry the
        // new mobility.
        for (int32_t ci : b.triggers) {
            ColliderRec& t = colliders_[ci];
            sim_.remove(t.obj.get(), false);
            sim_.add(t.obj.get(), t.layer, false);
        }
    }
}

void Bodies::sortOrder() {
    // Parents before children, so a child's pose is written against its parent's new pose.
    order_.clear();
    for (int32_t bi = 0; bi < size(); ++bi) {
        BodyRec& b = (*this)[bi];
        if (!b.live) continue;
        b.depth = 0;
        for (Transform* t = b.comp->transform().parent(); t; t = t->parent()) ++b.depth;
        order_.push_back(bi);
    }
    // Equal depths fall back to the slot number, because std::sort does not keep the order of ties
    // and the result should not vary between sorts.
    std::sort(order_.begin(), order_.end(), [&](int32_t x, int32_t y) {
        const BodyRec &bx = (*this)[x], &by = (*this)[y];
        return bx.depth != by.depth ? bx.depth < by.depth : x < y;
    });
    for (int32_t bi : order_) {
        BodyRec& b = (*this)[bi];
        b.parentBody = -1;
        // Looks at the direct parent transform alone. A body below a plain object that sits under
        // another body gets -1 and is written through the transform tree.
        const Transform* up = b.xf->parent();
        if (!up) continue;
        for (int32_t pi : order_)
            if ((*this)[pi].xf == up) {
                b.parentBody = pi;
                break;
            }
    }
}

// A changed layer just marks the body dirty, because the rebuild will apply the fields anyway. The
// live test is needed since order_ can still hold a slot removed after the last sort.
bool Bodies::checkFields() {
    bool rebuild = false;
    for (int32_t bi : order_) {
        BodyRec& b = (*this)[bi];
        if (!b.live || !b.inWorld) continue;
        if (b.layer != log_.layerOf(*b.go)) {
            b.shapeDirty = true;
            rebuild = true;
            continue;
        }
        apply(b, false);
    }
    return rebuild;
}

void Bodies::syncMoved() {
    for (int32_t bi : order_) {
        BodyRec& b = (*this)[bi];
        if (!b.inWorld) continue;
        Transform& t = *b.xf;
        btRigidBody& body = *b.body;
        bool moved = false;
        if (t.movedByCode()) {
            btTransform p = pose(t);
            body.setWorldTransform(p);
            // A kinematic body keeps its previous pose here, so the step derives its velocity.
            if (!b.applied.kinematic) {
                body.setInterpolationWorldTransform(p);
                body.activate(true);
            }
            t.clearMoved();
            sim_.updateAabb(&body);  // queries before the next step must see it there
            moved = true;
        }
        // The target is laid over the current pose, so a missing half keeps its value: a position
        // target alone leaves the rotation. The flags stay set here because syncAfterStep uses
        // them to tell that the transform must follow.
        if (b.applied.kinematic && (b.moveP || b.moveQ)) {
            btTransform cur = body.getWorldTransform();
            if (b.moveP) cur.setOrigin(bt(b.targetP));
            if (b.moveQ) cur.setRotation(bt(b.targetQ));
            body.setWorldTransform(cur);
            moved = true;
        }
        // A sleeping body that was not moved leaves its triggers where they are, which saves the
        // bounds updates.
        if (moved || body.isActive())
            for (int32_t ci : b.triggers) colliders_.placeTrigger(colliders_[ci], body.getWorldTransform());
    }
}

// Uses the corrected values in b.applied. Drag 2 at h = 0.02 keeps 0.96 of the velocity. The min
// stops strong drag from reversing it: drag 100 at the same h gives a factor of 0, not -1.
void Bodies::applyDrag(float h) {
    for (int32_t bi : order_) {
        BodyRec& b = (*this)[bi];
        if (!b.inWorld || b.applied.kinematic || !b.body->isActive()) continue;
        btRigidBody& body = *b.body;
        if (b.applied.drag > 0)
            body.setLinearVelocity(body.getLinearVelocity() * (1 - std::min(1.0f, b.applied.drag * h)));
        if (b.applied.angularDrag > 0)
            body.setAngularVelocity(body.getAngularVelocity() *
                                    (1 - std::min(1.0f, b.applied.angularDrag * h)));
    }
}

namespace {
bool unscaled(const Transform& t) {
    const Vec3 s = t.localScale();
    return s.x == 1 && s.y == 1 && s.z == 1;
}
bool unscaledUp(const Transform& t) {
    for (const Transform* u = &t; u; u = u->parent())
        if (!unscaled(*u)) return false;
    return true;
}
}  // namespace

// Walks parents first and stamps each written body with the pass number. The count is raised
// before use, so a fresh record with wroteAt 0 does not look written in the first pass.
void Bodies::syncAfterStep() {
    const uint32_t pass = ++pass_;
    for (int32_t bi : order_) {
        BodyRec& b = (*this)[bi];
        if (!b.inWorld) continue;
        Transform& t = *b.xf;
        btRigidBody& body = *b.body;
        if (b.applied.kinematic) {
            // A kinematic body without a pending target already sits where its transform is, so
            // there is nothing to write back.
            if (!b.moveP && !b.moveQ) continue;
            b.moveP = b.moveQ = false;
        } else if (!body.isActive() && !t.movedByCode()) {
            continue;  // asleep, and no parent body carried it
        }
        const btTransform& w = body.getWorldTransform();
        Vec3 p = sfv(w.getOrigin());
        Quat q = sfq(w.getRotation());
        if (!p.isFinite() || !q.isFinite() || !sfv(body.getLinearVelocity()).isFinite() ||
            !sfv(body.getAngularVelocity()).isFinite()) {
            if (!(b.warned & BodyRec::InvalidPose))
                log_.warn(*b.comp,
                          "the simulation produced an invalid pose; the body is put back and stopped");
            b.warned |= BodyRec::InvalidPose;
            // The transform has not been given the bad pose, so it can supply the one to return
            // to. Skipping the rest leaves wroteAt old, so child bodies do not build on this
            // body's last written pose.
            btTransform back = pose(t);
            body.setWorldTransform(back);
            body.setInterpolationWorldTransform(back);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.clearForces();
            t.clearMoved();
            continue;
        }
        // A parent body written just before (parents come first) gives its pose; the transform
        // tree is walked only for the topmost bodies.
        const BodyRec* up = b.parentBody >= 0 ? &(*this)[b.parentBody] : nullptr;
        // The shortcut holds if the parent was written in this pass, nothing above it is scaled,
        // and it is still the parent, as the hierarchy may have changed since sortOrder.
        if (up && up->wroteAt == pass && up->unscaled && up->xf == t.parent()) {
            t.setWorldPoseFromPhysics(p, q, up->wroteP, up->wroteQ);
            // The parent's chain is known to be unscaled here, so the body's own scale decides;
            // the other branch has to walk to the root.
            b.unscaled = unscaled(t);
        } else {
            t.setWorldPoseFromPhysics(p, q);
            b.unscaled = unscaledUp(t);
        }
        b.wroteAt = pass;
        b.wroteP = p;
        b.wroteQ = q;
        // Physics wrote these poses, not game code. With the flags left set, the next syncMoved
        // would treat them as teleports and wake the body.
        t.clearMoved();
        for (int32_t ci : b.solids) colliders_[ci].xf->clearMoved();
        for (int32_t ci : b.triggers) colliders_[ci].xf->clearMoved();
    }
}

// Objects without a tag or from another simulation give -1. Trigger and static tags name their
// collider themselves. For a body, a valid child index selects a compound's solid, and otherwise
// the first solid stands for the whole body.
int32_t Bodies::colliderOf(const btCollisionObject* o, int child) const {
    const ObjTag* t = tagOf(o);
    if (!t || t->sim != &sim_) return -1;
    if (t->kind != ObjTag::Body) return t->collider;
    const BodyRec& b = (*this)[t->body];
    if (b.solids.empty()) return -1;
    if (b.compound && child >= 0 && child < static_cast<int>(b.solids.size())) return b.solids[child];
    return b.solids[0];
}

}  // namespace sf
