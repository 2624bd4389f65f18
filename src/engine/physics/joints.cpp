/*
 * Builds Bullet constraints for joint components and keeps their limits and motors up to date. add
 * only registers a joint; createPending builds the constraint once the bodies it needs are in the
 * world, and retries until then. Destroying a constraint leaves its record live, so the next
 * createPending builds it afresh from the current poses.
 */
#include "joints.h"

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <cmath>

#include "conversions.h"
#include "physics_system.h"

namespace sf {

namespace {

// Crosses v, expected to be of unit length, with an axis it is not close to: (1,0,0) would give
// zero against right, so up is used and yields (0,0,1).
Vec3 perpendicular(Vec3 v) {
    Vec3 p = std::fabs(v.x) < 0.9f ? Vec3::cross(v, Vec3::right()) : Vec3::cross(v, Vec3::up());
    return p.normalized();
}

// Bullet takes the elements row by row, so the three axes end up as columns.
btMatrix3x3 basis(Vec3 x, Vec3 y, Vec3 z) {
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

}  // namespace

Joints::Joints(const PhysicsSystem& sys, Simulation& sim, Bodies& bodies, DataWarnings& log)
    : sys_(sys), sim_(sim), bodies_(bodies), log_(log) {}

int32_t Joints::add(Joint& j) {
    const int32_t i = acquire();
    JointRec& r = (*this)[i];
    r.comp = &j;
    if (dynamic_cast<HingeJoint*>(&j))
        r.kind = JointRec::Hinge;
    else if (dynamic_cast<FixedJoint*>(&j))
        r.kind = JointRec::Fixed;
    else
        r.kind = JointRec::Character;
    return i;
}

bool Joints::remove(int32_t i) {
    const bool had = destroy((*this)[i]);
    release(i);
    return had;
}

// The world holds a plain pointer to the constraint, so it is removed there before it is freed.
// Returns whether there was one.
bool Joints::destroy(JointRec& j) {
    if (!j.c) return false;
    sim_.dynamics().removeConstraint(j.c.get());
    j.c.reset();
    return true;
}

// a and b describe the last constraint built, so they are compared only while one exists.
bool Joints::destroyAttached(int32_t body) {
    bool any = false;
    for (int32_t ji = 0; ji < size(); ++ji) {
        JointRec& j = (*this)[ji];
        if (j.live && j.c && (j.a == body || j.b == body)) any |= destroy(j);
    }
    return any;
}

void Joints::createPending(float h) {
    for (int32_t ji = 0; ji < size(); ++ji)
        if ((*this)[ji].live && !(*this)[ji].c) tryCreate(ji, h);
}

void Joints::tryCreate(int32_t ji, float h) {
    JointRec& j = (*this)[ji];
    Joint& jc = *j.comp;
    Rigidbody* own = jc.gameObject().getComponent<Rigidbody>();
    if (!own) {
        // A joint without a constraint is tried again on each createPending; the warned bit keeps
        // this to one line.
        if (!(j.warned & JointRec::NoOwnBody)) log_.warn(jc, "needs a Rigidbody on its own object");
        j.warned |= JointRec::NoOwnBody;
        return;
    }
    const int32_t ownId = sys_.idOf(*own);
    if (ownId < 0 || !bodies_[ownId].inWorld) return;
    BodyRec& B = bodies_[ownId];
    Rigidbody* con = jc.connectedBody.get();
    BodyRec* A = nullptr;
    int32_t conId = -1;
    if (con) {
        if (con == own) {
            if (!(j.warned & JointRec::ConnectedToItself))
                log_.warn(jc, "connectedBody is the joint's own body");
            j.warned |= JointRec::ConnectedToItself;
            return;
        }
        conId = sys_.idOf(*con);
        if (conId < 0 || !bodies_[conId].inWorld) return;  // waits until it is simulated
        A = &bodies_[conId];
    }
    Transform& t = jc.transform();
    Quat r = t.rotation();
    Vec3 ax = jc.axis.normalized();
    // A unit axis has squared length 1, so less than 0.5 means the field gave no usable direction.
    if (ax.sqrMagnitude() < 0.5f) ax = Vec3::right();
    Vec3 x, y, z;
    if (j.kind == JointRec::Hinge) {
        // Bullet's hinge turns about the frame's z axis, while its cone twist constraint twists
        // about x.
        z = ax;
        x = perpendicular(z);
        y = Vec3::cross(z, x);
    } else if (j.kind == JointRec::Character) {
        x = ax;
        Vec3 s = static_cast<CharacterJoint&>(jc).swingAxis;
        // Removes the part of the swing axis along x: x = (1,0,0) and s = (1,1,0) leave (0,1,0).
        // Parallel axes leave nothing, hence the fallback.
        y = (s - x * Vec3::dot(s, x));
        y = y.sqrMagnitude() > 1e-8f ? y.normalized() : perpendicular(x);
        z = Vec3::cross(x, y);
    } else {
        x = Vec3::right();
        y = Vec3::up();
        z = Vec3::forward();
    }
    btTransform F(basis(r * x, r * y, r * z), bt(t.transformPoint(jc.anchor)));
    btTransform FA = F;
    // By default both frames share one world anchor, so the joint starts without an offset.
    // Otherwise connectedAnchor is local to the connected body, or in world space without one.
    if (!jc.autoConfigureConnectedAnchor)
        FA.setOrigin(bt(con ? con->transform().transformPoint(jc.connectedAnchor) : jc.connectedAnchor));
    btRigidBody& ra = A ? *A->body : btTypedConstraint::getFixedBody();
    btRigidBody& rbB = *B.body;
    // Frames are stored relative to each body's current pose; without a connected body the world
    // frame is used as it is.
    btTransform frameA = A ? ra.getWorldTransform().inverse() * FA : FA;
    btTransform frameB = rbB.getWorldTransform().inverse() * F;
    switch (j.kind) {
        case JointRec::Character:
            j.c = std::make_unique<btConeTwistConstraint>(ra, rbB, frameA, frameB);
            break;
        case JointRec::Hinge:
            j.c = std::make_unique<btHingeConstraint>(ra, rbB, frameA, frameB);
            break;
        case JointRec::Fixed:
            j.c = std::make_unique<btFixedConstraint>(ra, rbB, frameA, frameB);
            break;
    }
    if (jc.solverIterations > 0) j.c->setOverrideNumSolverIterations(jc.solverIterations);
    j.a = A ? conId : -1;
    j.genA = A ? A->gen : 0;
    j.b = ownId;
    j.genB = B.gen;
    // Limits and motor are set before the constraint joins the world, so no step runs without
    // them.
    apply(j, h);
    // Bullet's flag disables collisions between the linked bodies, hence the negation.
    sim_.dynamics().addConstraint(j.c.get(), !jc.enableCollision);
}

void Joints::apply(JointRec& j, float h) {
    constexpr float k = mathf::Deg2Rad;
    if (j.kind == JointRec::Character) {
        auto& cj = static_cast<CharacterJoint&>(*j.comp);
        // Bullet's first span turns the twist axis towards the frame's y axis (about z).
        static_cast<btConeTwistConstraint&>(*j.c).setLimit(cj.swing2Limit * k, cj.swing1Limit * k,
                                                           cj.twistLimit * k, cj.softness, cj.biasFactor,
                                                           cj.relaxationFactor);
    } else if (j.kind == JointRec::Hinge) {
        auto& hj = static_cast<HingeJoint&>(*j.comp);
        auto& c = static_cast<btHingeConstraint&>(*j.c);
        if (hj.useLimits)
            c.setLimit(hj.limits.min * k, hj.limits.max * k);
        else
            c.setLimit(1, -1);  // low above high: free
        // Bullet wants a maximum impulse per step, so force is multiplied by h: 10 at h = 0.02
        // gives 0.2. A negative force counts as 0.
        if (hj.useMotor)
            c.enableAngularMotor(true, hj.motor.targetVelocity * k, std::max(0.0f, hj.motor.force) * h);
        else
            c.enableAngularMotor(false, 0, 0);
    }
}

void Joints::applyAll(float h) {
    for (int32_t ji = 0; ji < size(); ++ji) {
        JointRec& j = (*this)[ji];
        if (j.live && j.c) apply(j, h);
    }
}

}  // namespace sf
