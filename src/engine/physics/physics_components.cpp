// The physics components and the world-wide queries, over the engine's PhysicsSystem.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "physics/conversions.h"
#include "physics/physics_system.h"

namespace sf {

namespace {

PhysicsSystem& systemOf(const Component& c) {
    return c.world().service<PhysicsSystem>();
}

// Built on an inactive object, a component registers mid-level (a ragdoll at the throw): its record
// is made now, with the level, so switching it on allocates nothing.
template <class C>
void expectIfInactive(C& c, PhysicsSystem*& by) {
    // The stored pointer doubles as the "already counted" mark: a second Prepare returns here, so
    // one component adds at most 1 to the system's count. A component on an active object is never
    // counted.
    if (by || c.gameObject().activeInHierarchy()) return;
    by = &systemOf(c);
    by->expect(c, 1);
}
// Takes back what expectIfInactive counted, at most once. Clearing the pointer after the -1 means
// that OnEnable followed later by the destructor lowers the count a single time, and a component
// that was never counted does nothing here.
template <class C>
void expected(C& c, PhysicsSystem*& by) {
    if (!by) return;
    by->expect(c, -1);
    by = nullptr;
}

// Fields shared by the collider types. Each describe calls this first and then adds its own, so a
// field added here reaches box, sphere, capsule and plane alike.
template <class T>
void colliderFields(TypeInfo<T>& t) {
    t.field("isTrigger", &T::isTrigger).field("material", &T::material);
}

// The joint counterpart of colliderFields, used by the character, hinge and fixed joints.
template <class T>
void jointFields(TypeInfo<T>& t) {
    t.field("connectedBody", &T::connectedBody)
        .field("anchor", &T::anchor)
        .field("axis", &T::axis)
        .field("autoConfigureConnectedAnchor", &T::autoConfigureConnectedAnchor)
        .field("connectedAnchor", &T::connectedAnchor)
        .field("enableCollision", &T::enableCollision)
        .field("solverIterations", &T::solverIterations);
}
}  // namespace

void PhysicMaterial::describe(Fields<PhysicMaterial>& f) {
    f.field("friction", &PhysicMaterial::friction).field("bounciness", &PhysicMaterial::bounciness);
}
void JointMotor::describe(Fields<JointMotor>& f) {
    f.field("targetVelocity", &JointMotor::targetVelocity).field("force", &JointMotor::force);
}
void JointLimits::describe(Fields<JointLimits>& f) {
    f.field("min", &JointLimits::min).field("max", &JointLimits::max);
}
void LayerPair::describe(Fields<LayerPair>& f) {
    f.field("a", &LayerPair::a).field("b", &LayerPair::b);
}

// ---------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::describe(TypeInfo<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("constraints", &Rigidbody::constraints)
        .field("collisionDetectionMode", &Rigidbody::collisionDetectionMode)
        .field("ccdMotionThreshold", &Rigidbody::ccdMotionThreshold)
        .field("ccdSweptSphereRadius", &Rigidbody::ccdSweptSphereRadius)
        .field("sleepThreshold", &Rigidbody::sleepThreshold)
        .field("sleepAngularThreshold", &Rigidbody::sleepAngularThreshold);
    t.method("WakeUp", &Rigidbody::wakeUp).method("Sleep", &Rigidbody::sleep);
}
SF_COMPONENT(Rigidbody);

// A body prepared on an inactive object may be destroyed without ever being enabled. Its count has
// to be given back here, or the system would keep a record reserved for it.
Rigidbody::~Rigidbody() {
    expected(*this, expectedBy_);
}
void Rigidbody::Prepare() {
    expectIfInactive(*this, expectedBy_);
}
// The order matters. The body's own expectation is dropped first, so the record made ahead for it
// is no longer held back, then addBody takes a slot. The closing expect adds 0 to the count and
// only repeats the reserve: with two others still expected and this one never prepared, it asks
// for two again.
void Rigidbody::OnEnable() {
    expected(*this, expectedBy_);
    PhysicsSystem& sys = systemOf(*this);
    sys.addBody(*this);
    sys.expect(*this, 0);  // one not expected may have taken a record made ahead for another
}
void Rigidbody::OnDisable() {
    // sys_ is null when the body never registered and also after PhysicsSystem's destructor, which
    // clears it, so a component that outlives the system does not call into it.
    if (sys_) sys_->removeBody(*this);
}

// Reading is not passive: bodyOf runs the pending flush first, so the first read after a change
// may build the body. Without a simulated body the result is zero.
Vec3 Rigidbody::velocity() const {
    btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr;
    return b ? sfv(b->getLinearVelocity()) : Vec3{};
}

void Rigidbody::setVelocity(Vec3 v) {
    // Checked before anything else, so a NaN or infinity never reaches the solver and the old
    // velocity stays.
    if (!v.isFinite()) throw BadData("Rigidbody velocity must be finite");
    if (btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr) {
        b->setLinearVelocity(bt(v));
        // Bullet does not wake a body when its velocity is set, so a sleeping one would ignore the
        // new value. A zero velocity gives no reason to wake it.
        if (v.sqrMagnitude() > 0) b->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr;
    return b ? sfv(b->getAngularVelocity()) : Vec3{};
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    if (!w.isFinite()) throw BadData("Rigidbody angular velocity must be finite");
    if (btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr) {
        b->setAngularVelocity(bt(w));
        if (w.sqrMagnitude() > 0) b->activate(true);
    }
}

// Force and Acceleration add to Bullet's force total, which acts over the next step; Impulse and
// VelocityChange alter the velocity at once. Nothing is queued for later: with no simulated body,
// or on a kinematic one, the call is dropped.
void Rigidbody::addForce(Vec3 f, ForceMode mode) {
    if (!f.isFinite()) throw BadData("Rigidbody force must be finite");
    btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr;
    // Bullet stores an immovable body as inverse mass 0. Leaving here also keeps the division
    // below from dividing by zero.
    if (!b || isKinematic || b->getInvMass() == 0) return;
    // The mass comes from the Bullet body, not from the mass field. Multiplying by it cancels
    // Bullet's own division: at mass 2, an Acceleration of 3 becomes a force of 6, and a
    // VelocityChange of 3 becomes an impulse of 6, which changes the velocity by 3.
    const btScalar m = 1 / b->getInvMass();
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(bt(f));
            break;
        case ForceMode::Acceleration:
            b->applyCentralForce(bt(f) * m);
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(bt(f));
            break;
        case ForceMode::VelocityChange:
            b->applyCentralImpulse(bt(f) * m);
            break;
    }
    // A sleeping body is not integrated, so without this the push would have no visible effect.
    b->activate(true);
}

// f is given in the object's own axes and turned into world axes by the Transform's rotation. The
// finite check is left to addForce, which sees the rotated vector.
void Rigidbody::addRelativeForce(Vec3 f, ForceMode mode) {
    addForce(transform().rotation() * f, mode);
}

// Same guards as addForce, but mass plays no part in how the modes differ: resistance to turning
// is the inertia tensor, so VelocityChange and Acceleration are handled in their own ways.
void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
    if (!t.isFinite()) throw BadData("Rigidbody torque must be finite");
    btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr;
    if (!b || isKinematic || b->getInvMass() == 0) return;
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(bt(t));
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(bt(t));
            break;
        case ForceMode::VelocityChange:
            // Added directly, so no inertia is involved. setAngularVelocity does not apply the
            // angular factor as the torque calls do, so it is multiplied in by hand; an axis with
            // factor 0 gets no spin.
            b->setAngularVelocity(b->getAngularVelocity() + bt(t) * b->getAngularFactor());
            break;
        case ForceMode::Acceleration: {
            // Bullet keeps the world-space inertia only as its inverse. Inverting it back gives
            // the torque for the wanted angular acceleration, because the step multiplies by the
            // inverse again and t is what remains.
            btMatrix3x3 inertia = b->getInvInertiaTensorWorld().inverse();
            b->applyTorque(inertia * bt(t));
            break;
        }
    }
    b->activate(true);
}

// p is a world position. A push whose line misses the centre of mass also turns the body: a force
// of (0, 10, 0) applied 1 unit along x from the centre adds a torque of (0, 0, 10).
void Rigidbody::addForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
    if (!f.isFinite() || !p.isFinite()) throw BadData("Rigidbody force and position must be finite");
    btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr;
    if (!b || isKinematic || b->getInvMass() == 0) return;
    const btScalar m = 1 / b->getInvMass();
    // Bullet wants the offset from the centre of mass in world axes, not the point itself.
    btVector3 rel = bt(p) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            b->applyForce(bt(f), rel);
            break;
        case ForceMode::Acceleration:
            // Scaled by mass alone, so the centre gets exactly the acceleration f, while the
            // turning still depends on how the mass is spread around it.
            b->applyForce(bt(f) * m, rel);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(bt(f), rel);
            break;
        case ForceMode::VelocityChange:
            b->applyImpulse(bt(f) * m, rel);
            break;
    }
    b->activate(true);
}

// Reads Bullet's body when there is one and the Transform otherwise. bodyOf runs flush but not
// syncMoved, so carrying over a Transform that code has just written is left to the next step or
// raycast.
Vec3 Rigidbody::position() const {
    btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr;
    return b ? sfv(b->getWorldTransform().getOrigin()) : transform().position();
}

Quat Rigidbody::rotation() const {
    btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr;
    if (!b) return transform().rotation();
    btQuaternion q = b->getWorldTransform().getRotation();
    return {q.x(), q.y(), q.z(), q.w()};
}

// A body that is not kinematic is moved at once through its Transform, which syncMoved later
// passes to Bullet. A kinematic one only gets a target, kept by the system; null stands for the
// half that is not being set, so position and rotation can be given in separate calls. An
// unregistered kinematic body ignores the call.
void Rigidbody::movePosition(Vec3 p) {
    if (!p.isFinite()) throw BadData("Rigidbody.movePosition needs a finite position");
    if (!isKinematic) {
        transform().setPosition(p);
        return;
    }
    if (sys_) sys_->setMoveTarget(*this, &p, nullptr);
}

void Rigidbody::moveRotation(Quat q) {
    if (!q.isFinite()) throw BadData("Rigidbody.moveRotation needs a finite rotation");
    if (!isKinematic) {
        transform().setRotation(q);
        return;
    }
    if (sys_) sys_->setMoveTarget(*this, nullptr, &q);
}

// Only Bullet's ISLAND_SLEEPING counts. A body that merely wants to deactivate still reads as
// awake, as does one that is not simulated.
bool Rigidbody::isSleeping() const {
    btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr;
    return b && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
    if (btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr) b->activate(true);
}

void Rigidbody::sleep() {
    btRigidBody* b = sys_ ? sys_->bodyOf(*this) : nullptr;
    if (!b || isKinematic) return;
    // Cleared before sleeping, otherwise the body would carry on with its old velocity when
    // something wakes it.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

// ---------------------------------------------------------------------------------------------
// Colliders

Collider::~Collider() {
    expected(*this, expectedBy_);
}
void Collider::Prepare() {
    expectIfInactive(*this, expectedBy_);
}
// Same order as Rigidbody::OnEnable: give up the expectation, register, then reserve again for
// those still waiting. The shape is not built here but in the next flush.
void Collider::OnEnable() {
    expected(*this, expectedBy_);
    PhysicsSystem& sys = systemOf(*this);
    sys.addCollider(*this);
    sys.expect(*this, 0);  // one not expected may have taken a record made ahead for another
}
void Collider::OnDisable() {
    if (sys_) sys_->removeCollider(*this);
}
// Null means static or not registered. The answer comes after a flush, so it reflects bodies
// enabled or disabled since the last step.
Rigidbody* Collider::attachedRigidbody() const {
    return sys_ ? sys_->attachedBody(*this) : nullptr;
}

void BoxCollider::describe(TypeInfo<BoxCollider>& t) {
    colliderFields(t);
    t.field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}
SF_COMPONENT(BoxCollider);

void SphereCollider::describe(TypeInfo<SphereCollider>& t) {
    colliderFields(t);
    t.field("center", &SphereCollider::center).field("radius", &SphereCollider::radius);
}
SF_COMPONENT(SphereCollider);

void CapsuleCollider::describe(TypeInfo<CapsuleCollider>& t) {
    colliderFields(t);
    t.field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}
SF_COMPONENT(CapsuleCollider);

void PlaneCollider::describe(TypeInfo<PlaneCollider>& t) {
    colliderFields(t);
}
SF_COMPONENT(PlaneCollider);

// ---------------------------------------------------------------------------------------------
// Joints

Joint::~Joint() {
    expected(*this, expectedBy_);
}
void Joint::Prepare() {
    expectIfInactive(*this, expectedBy_);
}
// Registers only the record. The constraint waits until both bodies are simulated, so joints and
// bodies may be enabled in either order.
void Joint::OnEnable() {
    expected(*this, expectedBy_);
    PhysicsSystem& sys = systemOf(*this);
    sys.addJoint(*this);
    sys.expect(*this, 0);  // one not expected may have taken a record made ahead for another
}
void Joint::OnDisable() {
    if (sys_) sys_->removeJoint(*this);
}

void CharacterJoint::describe(TypeInfo<CharacterJoint>& t) {
    jointFields(t);
    t.field("swingAxis", &CharacterJoint::swingAxis)
        .field("swing1Limit", &CharacterJoint::swing1Limit)
        .field("swing2Limit", &CharacterJoint::swing2Limit)
        .field("twistLimit", &CharacterJoint::twistLimit)
        .field("softness", &CharacterJoint::softness)
        .field("biasFactor", &CharacterJoint::biasFactor)
        .field("relaxationFactor", &CharacterJoint::relaxationFactor);
}
SF_COMPONENT(CharacterJoint);

void HingeJoint::describe(TypeInfo<HingeJoint>& t) {
    jointFields(t);
    t.field("useLimits", &HingeJoint::useLimits)
        .field("limits", &HingeJoint::limits)
        .field("useMotor", &HingeJoint::useMotor)
        .field("motor", &HingeJoint::motor);
}
SF_COMPONENT(HingeJoint);

float HingeJoint::angle() const {
    // The cast is unchecked and relies on Joints building a btHingeConstraint for a HingeJoint;
    // another Bullet type there would break it. Bullet's radians are turned into degrees, and 0
    // also means that no constraint exists yet.
    auto* c = sys_ ? static_cast<btHingeConstraint*>(sys_->constraintOf(*this)) : nullptr;
    return c ? c->getHingeAngle() * mathf::Rad2Deg : 0.0f;
}

void FixedJoint::describe(TypeInfo<FixedJoint>& t) {
    jointFields(t);
}
SF_COMPONENT(FixedJoint);

// ---------------------------------------------------------------------------------------------
// Contacts and settings

const ContactPoint& Collision::getContact(int32_t i) const {
    // contactCount sets the range: with 3 contacts, 0 to 2 pass while -1 and 3 throw.
    if (i < 0 || i >= contactCount)
        throw BadData("contact " + std::to_string(i) + " out of range (the collision has " +
                      std::to_string(contactCount) + ")");
    return contacts[i];
}

void PhysicsSettings::describe(TypeInfo<PhysicsSettings>& t) {
    t.field("gravity", &PhysicsSettings::gravity)
        .field("defaultSolverIterations", &PhysicsSettings::defaultSolverIterations)
        .field("queriesHitTriggers", &PhysicsSettings::queriesHitTriggers)
        .field("frictionCombine", &PhysicsSettings::frictionCombine)
        .field("bounceCombine", &PhysicsSettings::bounceCombine)
        .field("sleepTime", &PhysicsSettings::sleepTime)
        .field("ignoreLayerCollisions", &PhysicsSettings::ignoreLayerCollisions);
    t.method("Apply", &PhysicsSettings::apply);
}
SF_COMPONENT(PhysicsSettings);

// Fields are applied on enabling only. Code that edits them later has to call Apply for the change
// to take effect.
void PhysicsSettings::OnEnable() {
    apply();
}

// Each bad value is reported on its own and the rest still applies.
void PhysicsSettings::apply() {
    PhysicsSystem& s = systemOf(*this);
    // Runs one setter and turns its BadData into a log entry naming the object and field, so the
    // setters after it still run. Other exception types pass through.
    auto guard = [&](const char* field, auto&& f) {
        try {
            f();
        } catch (const BadData& e) {
            s.world().log().alert(gameObject().path() + ": PhysicsSettings." + field + ": " + e.what());
        }
    };
    guard("gravity", [&] { s.setGravity(gravity); });
    guard("defaultSolverIterations", [&] { s.setIterations(defaultSolverIterations); });
    guard("sleepTime", [&] { s.setSleepTime(sleepTime); });
    s.setHitTriggers(queriesHitTriggers);
    // Compared as an integer, because an enum variable can hold a number that names no mode. The
    // two modes are set together or not at all: one bad value leaves both as they were.
    auto mode = [](CombineMode m) { return static_cast<int32_t>(m) >= 0 && static_cast<int32_t>(m) <= 3; };
    if (mode(frictionCombine) && mode(bounceCombine))
        s.setCombine(frictionCombine, bounceCombine);
    else
        s.world().log().alert(gameObject().path() +
                              ": PhysicsSettings: frictionCombine and bounceCombine must be 0..3");
    // One row per layer, each bit a layer it collides with. The copy is needed for the comparison
    // at the end.
    uint32_t before[32];
    std::copy(std::begin(s.settings().matrix), std::end(s.settings().matrix), before);
    // Starting from the reset matrix lets a pair taken out of the list collide again. It also
    // discards pairs set through Physics::ignoreLayerCollision.
    s.resetLayerMatrix();
    for (size_t i = 0; i < ignoreLayerCollisions.size(); ++i) {
        const LayerPair& p = ignoreLayerCollisions[i];
        std::string field = "ignoreLayerCollisions/" + std::to_string(i);
        // A bad pair is reported by its index, such as ignoreLayerCollisions/2, and the remaining
        // pairs still apply.
        guard(field.c_str(), [&] { s.setLayerCollision(p.a, p.b, false); });
    }
    // setLayerCollision refilters for the pairs it changes, but the reset does not. If the list
    // went from one pair to none, only this comparison notices and brings the objects already in
    // the world up to date.
    if (!std::equal(std::begin(before), std::end(before), std::begin(s.settings().matrix))) s.refilter();
}

bool Physics::raycast(World& w, Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction q) {
    return w.service<PhysicsSystem>().raycast(origin, dir, hit, maxDistance, layerMask, q);
}
Vec3 Physics::gravity(World& w) {
    return w.service<PhysicsSystem>().settings().gravity;
}
// Unlike PhysicsSettings::apply, the setters here do not catch BadData; it reaches the caller.
void Physics::setGravity(World& w, Vec3 g) {
    w.service<PhysicsSystem>().setGravity(g);
}
bool Physics::queriesHitTriggers(World& w) {
    return w.service<PhysicsSystem>().settings().hitTriggers;
}
void Physics::setQueriesHitTriggers(World& w, bool on) {
    w.service<PhysicsSystem>().setHitTriggers(on);
}
void Physics::ignoreLayerCollision(World& w, int32_t a, int32_t b, bool ignore) {
    // The sense is flipped: the system's flag says whether the layers collide, not whether they
    // are ignored.
    w.service<PhysicsSystem>().setLayerCollision(a, b, !ignore);
}
bool Physics::getIgnoreLayerCollision(World& w, int32_t a, int32_t b) {
    // Guards both the array index and the shift, since shifting a 32-bit value by 32 or more is
    // undefined.
    if (a < 0 || a > 31 || b < 0 || b > 31) throw BadData("layers must be within 0..31");
    // A set bit means the pair collides. For layers 3 and 5 this tests bit 5 (value 32) of row 3.
    return !(w.service<PhysicsSystem>().settings().matrix[a] & (1u << b));
}
int32_t Physics::defaultSolverIterations(World& w) {
    return w.service<PhysicsSystem>().settings().iterations;
}
void Physics::setDefaultSolverIterations(World& w, int32_t n) {
    w.service<PhysicsSystem>().setIterations(n);
}
void Physics::setCombineModes(World& w, CombineMode f, CombineMode b) {
    w.service<PhysicsSystem>().setCombine(f, b);
}
void Physics::setSleepTime(World& w, float s) {
    w.service<PhysicsSystem>().setSleepTime(s);
}

}  // namespace sf
