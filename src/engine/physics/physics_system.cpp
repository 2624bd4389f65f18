/*
 * Keeps a Bullet world in line with the registered components, which hold a pointer to this system
 * and a slot number. Registration and field edits mostly just set dirty_; flush then attaches
 * colliders, rebuilds bodies and creates constraints, in that order, since each stage uses the
 * result of the one before. A step takes in edits and moved transforms, simulates, writes the
 * transforms back and then runs the contact callbacks. Raycasts and lookups such as bodyOf flush
 * first, so even a query can build Bullet objects.
 */
#include "physics_system.h"

#include <algorithm>
#include <cmath>

#include "queries.h"

namespace sf {

// Members are built in the order the header declares them, and the later ones keep references to
// the earlier, so sim_ and log_ must stay ahead of the tables. Destruction runs in reverse: joints
// go before bodies, and the Bullet world outlives them all.
PhysicsSystem::PhysicsSystem(World& w)
    : world_(w),
      log_(w),
      colliders_(sim_, log_),
      bodies_(sim_, colliders_, log_),
      joints_(*this, sim_, bodies_, log_),
      dispatch_(w, *this, colliders_, bodies_) {
    order = -100;
}

// Bullet's world holds plain pointers to objects owned by the tables, so everything is taken out
// before the members are destroyed. Constraints leave first because they refer to the bodies.
PhysicsSystem::~PhysicsSystem() {
    btDiscreteDynamicsWorld& dyn = sim_.dynamics();
    for (int32_t i = 0; i < joints_.size(); ++i)
        if (joints_[i].c) dyn.removeConstraint(joints_[i].c.get());
    for (int32_t i = 0; i < colliders_.size(); ++i)
        if (colliders_[i].obj) dyn.removeCollisionObject(colliders_[i].obj.get());
    for (int32_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i].body && bodies_[i].inWorld) dyn.removeRigidBody(bodies_[i].body.get());
    // Components can outlive this service. With sys_ cleared, their OnDisable and their reads find
    // no system instead of a dangling pointer.
    for (int32_t i = 0; i < colliders_.size(); ++i)
        if (ColliderRec& c = colliders_[i]; c.comp && c.live) {
            c.comp->sys_ = nullptr;
            c.comp->id_ = -1;
        }
    for (int32_t i = 0; i < bodies_.size(); ++i)
        if (BodyRec& b = bodies_[i]; b.comp && b.live) {
            b.comp->sys_ = nullptr;
            b.comp->id_ = -1;
        }
    for (int32_t i = 0; i < joints_.size(); ++i)
        if (JointRec& j = joints_[i]; j.comp && j.live) {
            j.comp->sys_ = nullptr;
            j.comp->id_ = -1;
        }
}

void PhysicsSystem::setLayerCollision(int32_t a, int32_t b, bool collide) {
    // Refiltering re-adds every object, so it is done only when sim_ returns true.
    if (sim_.setLayerCollision(a, b, collide)) refilter();
}

// Re-adding drops cached pairs, so new masks apply to objects that already overlap.
void PhysicsSystem::refilter() {
    for (int32_t i = 0; i < bodies_.size(); ++i)
        if (BodyRec& b = bodies_[i]; b.live && b.inWorld) {
            sim_.remove(b.body.get(), true);
            sim_.add(b.body.get(), b.layer, true);
        }
    for (int32_t i = 0; i < colliders_.size(); ++i)
        if (ColliderRec& c = colliders_[i]; c.live && c.obj) {
            sim_.remove(c.obj.get(), false);
            sim_.add(c.obj.get(), c.layer, false);
        }
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsSystem::addBody(Rigidbody& rb) {
    const int32_t i = bodies_.add(rb);
    rb.sys_ = this;
    rb.id_ = i;
    dirty_ = true;
}

void PhysicsSystem::removeBody(Rigidbody& rb) {
    // A body that is not registered here gives -1, so removing twice is harmless.
    const int32_t i = idOf(rb);
    if (i < 0) return;
    // Constraints on the body must go before it does, as they hold references to it. Its colliders
    // need no call: the flush requested below finds them a new owner or makes them static.
    joints_.destroyAttached(i);
    bodies_.remove(i);
    rb.sys_ = nullptr;
    rb.id_ = -1;
    dirty_ = true;
}

void PhysicsSystem::addCollider(Collider& c) {
    const int32_t i = colliders_.add(c);
    c.sys_ = this;
    c.id_ = i;
    dirty_ = true;
}

void PhysicsSystem::removeCollider(Collider& c) {
    const int32_t i = idOf(c);
    if (i < 0) return;
    // Read before remove gives up the record; the owning body then has to rebuild its shape
    // without this collider.
    const int32_t owner = colliders_[i].body;
    colliders_.remove(i);
    if (owner >= 0 && bodies_[owner].live) bodies_[owner].shapeDirty = true;
    c.sys_ = nullptr;
    c.id_ = -1;
    dirty_ = true;
}

void PhysicsSystem::addJoint(Joint& j) {
    const int32_t i = joints_.add(j);
    j.sys_ = this;
    j.id_ = i;
    dirty_ = true;
}

void PhysicsSystem::removeJoint(Joint& j) {
    const int32_t i = idOf(j);
    if (i < 0) return;
    if (joints_.remove(i)) dirty_ = true;  // recreated once both bodies are back
    j.sys_ = nullptr;
    j.id_ = -1;
}

btRigidBody* PhysicsSystem::bodyOf(const Rigidbody& rb) {
    const int32_t i = idOf(rb);
    if (i < 0) return nullptr;
    // Flushed before the record is looked up, so the pointer returned is the rebuilt body and not
    // one the flush replaces.
    flush();
    BodyRec& b = bodies_[i];
    return b.inWorld ? b.body.get() : nullptr;
}

btTypedConstraint* PhysicsSystem::constraintOf(const Joint& j) {
    const int32_t i = idOf(j);
    if (i < 0) return nullptr;
    flush();
    return joints_[i].c.get();
}

Rigidbody* PhysicsSystem::attachedBody(const Collider& c) {
    const int32_t i = idOf(c);
    if (i < 0) return nullptr;
    flush();
    int32_t b = colliders_[i].body;
    return b >= 0 && bodies_[b].live ? bodies_[b].comp : nullptr;
}

void PhysicsSystem::setMoveTarget(const Rigidbody& rb, const Vec3* p, const Quat* q) {
    const int32_t i = idOf(rb);
    if (i >= 0) bodies_.setMoveTarget(i, p, q);
}

// ---------------------------------------------------------------------------------------------
// Building

void PhysicsSystem::flush() {
    if (!dirty_) return;
    // Cleared before the work, so anything marked during it is kept for the next flush.
    dirty_ = false;
    attachColliders();
    for (int32_t bi = 0; bi < bodies_.size(); ++bi) {
        BodyRec& b = bodies_[bi];
        if (b.live && (b.shapeDirty || !b.inWorld)) bodies_.rebuild(bi);
    }
    // Runs after the bodies are rebuilt, because a constraint needs both of its bodies simulated.
    joints_.createPending(world_.time().fixedDeltaTime());
    bodies_.sortOrder();
    colliders_.freeRetired();
}

// Each collider joins the nearest body at or above its object, or stays static.
void PhysicsSystem::attachColliders() {
    const int32_t nc = colliders_.size();
    for (int32_t ci = 0; ci < nc; ++ci) {
        ColliderRec& c = colliders_[ci];
        if (!c.live) continue;
        int32_t owner = -1;
        for (Transform* t = &c.comp->transform(); t; t = t->parent()) {
            Rigidbody* rb = t->gameObject().getComponent<Rigidbody>();
            // A Rigidbody that is not registered, such as a disabled one, is passed over and the
            // search goes on upwards. With a disabled body on the arm and an enabled one on the
            // torso, a collider on the hand joins the torso.
            if (rb && idOf(*rb) >= 0) {
                owner = idOf(*rb);
                break;
            }
        }
        if (c.kind == ColliderRec::Plane && owner >= 0) {
            if (!(c.warned & ColliderRec::PlaneOnBody))
                log_.warn(*c.comp, "a plane is always static; it does not move with the Rigidbody above it");
            c.warned |= ColliderRec::PlaneOnBody;
            owner = -1;
        }
        bool place = false;
        // When the owner changes, both the old and the new body need a new shape. detach runs
        // while c.body still names the old owner.
        if (owner != c.body) {
            if (c.body >= 0 && bodies_[c.body].live) bodies_[c.body].shapeDirty = true;
            if (owner >= 0) bodies_[owner].shapeDirty = true;
            colliders_.detach(c);
            c.body = owner;
            c.childIndex = -1;
            place = true;
        }
        if (c.shapeDirty || !c.shape) {
            colliders_.readParams(c);
            colliders_.buildShape(c);
            c.shapeDirty = false;
            if (c.body >= 0) bodies_[c.body].shapeDirty = true;
            place = true;
        }
        // Only colliders without a body get an object of their own; the others are part of their
        // body's shape.
        if (c.body < 0 && (place || !c.obj)) colliders_.placeStatic(c);
    }
}

// Field edits made by code since the last step: rebuild what they change.
void PhysicsSystem::checkParams() {
    if (colliders_.markChanged()) dirty_ = true;
    if (bodies_.checkFields()) dirty_ = true;
}

// Transforms written by code move their bodies and static colliders.
void PhysicsSystem::syncMoved() {
    // Bodies go first, since the collider pass is handed bodies_ and sees them already updated.
    bodies_.syncMoved();
    colliders_.syncMoved(bodies_);
}

// ---------------------------------------------------------------------------------------------
// Stepping and queries

void PhysicsSystem::syncBeforeStep(float h) {
    // Edits are found first so that this flush builds them; transforms follow once new bodies
    // exist; drag and joint limits come last, acting on the final set of bodies and constraints.
    checkParams();
    flush();
    syncMoved();
    bodies_.applyDrag(h);
    joints_.applyAll(h);
}

void PhysicsSystem::physicsStep(float h) {
    // Written as !(h > 0) so that NaN is refused along with zero and negative steps; isfinite
    // stops infinity.
    if (!(h > 0) || !std::isfinite(h)) return;
    syncBeforeStep(h);
    sim_.step(h);
    ++steps_;
    // Transforms are written and all contacts gathered before the first callback, so callbacks see
    // positions from after the step.
    bodies_.syncAfterStep();
    collectContacts(sim_.dispatcher(), colliders_, bodies_, contacts_);
    dispatch_.dispatch(contacts_);
}

bool PhysicsSystem::raycast(Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance, int32_t layerMask,
                            QueryTriggerInteraction q) {
    hit = RaycastHit{};
    if (!origin.isFinite() || !dir.isFinite() || !(maxDistance > 0)) return false;
    Vec3 d = dir.normalized();
    // A normalized direction has squared length 1, so anything under 0.5 means dir had no usable
    // length.
    if (d.sqrMagnitude() < 0.5f) return false;
    // An infinite maxDistance is accepted and cut down here, which keeps the ray's end point
    // finite.
    maxDistance = std::min(maxDistance, 1e5f);
    // The same three calls that open a step, so the ray meets edits and moves made since the last
    // one.
    checkParams();
    flush();
    syncMoved();
    bool triggers = q == QueryTriggerInteraction::UseGlobal ? settings().hitTriggers
                                                            : q == QueryTriggerInteraction::Collide;
    return castRay(sim_, colliders_, bodies_, origin, d, maxDistance, static_cast<uint32_t>(layerMask),
                   triggers, hit);
}

}  // namespace sf
