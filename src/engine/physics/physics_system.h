#pragma once
// Engine side of physics: one Bullet world per World, stepped once per fixed step by the frame.
// Components register here; the concepts live beside it (bodies, colliders, joints, contacts,
// queries) and this service runs them in the order of a step.
#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "bodies.h"
#include "colliders.h"
#include "contact_dispatch.h"
#include "contacts.h"
#include "data_warnings.h"
#include "joints.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "simulation.h"

namespace sf {

class PhysicsSystem final : public Service {
public:
    explicit PhysicsSystem(World& w);
    ~PhysicsSystem() override;

    // Before the step: field edits and code moves reach Bullet. After it: transforms follow
    // the bodies, contacts are collected, then their callbacks run.
    void physicsStep(float h) override;

    // Registration from components (OnEnable / OnDisable). Building waits for the next flush.
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addJoint(Joint& j);
    void removeJoint(Joint& j);

    // Components built on inactive objects (Prepare) that register later, counted up at Prepare and
    // down at registration or destruction: their records are made ahead.
    void expect(const Rigidbody&, int32_t d) { bodies_.reserve(expected_[0] += d); }
    void expect(const Collider&, int32_t d) { colliders_.reserve(expected_[1] += d); }
    void expect(const Joint&, int32_t d) { joints_.reserve(expected_[2] += d); }

    // The slot of a component registered here, or -1.
    int32_t idOf(const Rigidbody& rb) const { return rb.sys_ == this ? rb.id_ : -1; }
    int32_t idOf(const Collider& c) const { return c.sys_ == this ? c.id_ : -1; }
    int32_t idOf(const Joint& j) const { return j.sys_ == this ? j.id_ : -1; }

    // The Bullet body of a registered component after pending changes are built, or null.
    // Owned here; valid until the component is disabled or the world goes.
    btRigidBody* bodyOf(const Rigidbody& rb);
    btTypedConstraint* constraintOf(const Joint& j);
    Rigidbody* attachedBody(const Collider& c);
    void setMoveTarget(const Rigidbody& rb, const Vec3* p, const Quat* q);
    bool raycast(Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance, int32_t layerMask,
                 QueryTriggerInteraction q);

    using Settings = Simulation::Settings;
    const Settings& settings() const { return sim_.settings(); }
    void setGravity(Vec3 g) { sim_.setGravity(g); }
    void setIterations(int32_t n) { sim_.setIterations(n); }
    void setHitTriggers(bool on) { sim_.setHitTriggers(on); }
    void setCombine(CombineMode f, CombineMode b) { sim_.setCombine(f, b); }
    void setSleepTime(float s) { sim_.setSleepTime(s); }
    void setLayerCollision(int32_t a, int32_t b, bool collide);
    void resetLayerMatrix() { sim_.resetLayerMatrix(); }  // matrix only; refilter() for objects in the world
    void refilter();
    World& world() { return world_; }

    // The last step's contact events; valid until the next step.
    const ContactEvents& contacts() const { return contacts_; }
    // Steps taken; tests and benchmarks read it.
    int64_t steps() const { return steps_; }
    btDiscreteDynamicsWorld& bullet() { return sim_.dynamics(); }

private:
    // Builds what registration and field edits left pending.
    void flush();
    void attachColliders();
    void checkParams();
    void syncMoved();
    void syncBeforeStep(float h);

    World& world_;  // owns this service
    Simulation sim_;
    DataWarnings log_;
    Colliders colliders_;
    Bodies bodies_;
    Joints joints_;
    ContactEvents contacts_;
    ContactDispatcher dispatch_;
    int32_t expected_[3] = {};  // bodies, colliders, joints
    bool dirty_ = false;        // something waits for flush()
    int64_t steps_ = 0;
};

}  // namespace sf
