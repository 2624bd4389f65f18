/*
 * Builds and drives one Bullet world, keeping its settings in set_ and pushing gravity and
 * iterations on to Bullet's own copies. The contact callbacks read friction and bounce rules from
 * set_ through an object's tag, and step lends Bullet the sleep time for one call. Layer rows
 * become an object's group and mask when it is added, and the overlap filter then decides which
 * pairs can collide.
 */
#include "simulation.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bullet_heap.h"
#include "conversions.h"
#include "object_tag.h"

namespace sf {

namespace {

btScalar combine(CombineMode m, btScalar a, btScalar b) {
    switch (m) {
        case CombineMode::Average:
            return (a + b) * btScalar(0.5);
        case CombineMode::Minimum:
            return std::min(a, b);
        case CombineMode::Maximum:
            return std::max(a, b);
        case CombineMode::Multiply:
            break;
    }
    return a * b;
}

// Our objects combine by their world's rule; anyone else's keep Bullet's product.
btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    const ObjTag* t = tagOf(a) ? tagOf(a) : tagOf(b);
    btScalar f = t ? combine(t->sim->settings().friction, a->getFriction(), b->getFriction())
                   : a->getFriction() * b->getFriction();
    // The same limit of 10 either way as Bullet's own friction rule: 4 and 5 multiplied give 20,
    // held to 10.
    return std::clamp(f, btScalar(-10), btScalar(10));
}
btScalar combinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    const ObjTag* t = tagOf(a) ? tagOf(a) : tagOf(b);
    return t ? combine(t->sim->settings().bounce, a->getRestitution(), b->getRestitution())
             : a->getRestitution() * b->getRestitution();
}

// Layer masks first, then which kinds of objects meet at all: nothing static meets static, and
// kinematic-or-static pairs only matter when one side is a trigger.
struct OverlapFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const ObjTag* a = tagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ObjTag* b = tagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return true;
        // A negative index means no body, so two bodiless colliders must not count as parts of one
        // body.
        if (a->body >= 0 && a->body == b->body) return false;
        if (a->mobility == Mobility::Static && b->mobility == Mobility::Static) return false;
        if (a->mobility != Mobility::Dynamic && b->mobility != Mobility::Dynamic && !a->trigger &&
            !b->trigger)
            return false;
        return true;
    }
};

}  // namespace

// Bullet's combine callbacks are process-wide, so each Simulation installs the same two functions
// and they find their world by tag. The matrix has no default value and must be filled before the
// first add. Each Bullet part is built after the ones it takes pointers to.
Simulation::Simulation() {
    bullet_heap::install();  // before this world's first block
    gCalculateCombinedFrictionCallback = &combinedFriction;
    gCalculateCombinedRestitutionCallback = &combinedRestitution;
    resetLayerMatrix();
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dyn_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
    filter_ = std::make_unique<OverlapFilter>();
    dyn_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Static objects get their bounds refreshed when they move, not every step.
    dyn_->setForceUpdateAllAabbs(false);
    dyn_->setGravity(bt(set_.gravity));
    dyn_->getSolverInfo().m_numIterations = set_.iterations;
}

// Members die in reverse order of declaration, so the world goes before the solver, broadphase,
// dispatcher and configuration it points to.
Simulation::~Simulation() = default;

void Simulation::resetLayerMatrix() {
    for (auto& m : set_.matrix) m = 0xffffffffu;
}

void Simulation::setGravity(Vec3 g) {
    if (!g.isFinite()) throw BadData("gravity must be finite");
    set_.gravity = g;
    dyn_->setGravity(bt(g));
}

void Simulation::setIterations(int32_t n) {
    if (n < 1 || n > 1000)
        throw BadData("solver iterations must be within 1..1000, got " + std::to_string(n));
    set_.iterations = n;
    dyn_->getSolverInfo().m_numIterations = n;
}

void Simulation::setSleepTime(float s) {
    // Written as !(s >= 0) so that NaN fails too; isfinite catches infinity.
    if (!(s >= 0) || !std::isfinite(s)) throw BadData("sleep time must be a non-negative number");
    set_.sleepTime = s;
}

bool Simulation::setLayerCollision(int32_t a, int32_t b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        throw BadData("layers must be within 0..31, got " + std::to_string(a) + " and " + std::to_string(b));
    // Both rows are written together, so the matrix stays symmetric and comparing row a is enough.
    // Layers 2 and 5 touch bit 5 of row 2 and bit 2 of row 5.
    uint32_t before = set_.matrix[a];
    if (collide) {
        set_.matrix[a] |= 1u << b;
        set_.matrix[b] |= 1u << a;
    } else {
        set_.matrix[a] &= ~(1u << b);
        set_.matrix[b] &= ~(1u << a);
    }
    return before != set_.matrix[a];
}

void Simulation::add(btCollisionObject* o, int32_t layer, bool isBody) {
    // The layer must be within 0..31, or the shift is undefined. Bullet keeps these values per
    // object, so a later matrix change does not reach objects added before it.
    int group = static_cast<int>(1u << layer), mask = static_cast<int>(set_.matrix[layer]);
    if (isBody)
        dyn_->addRigidBody(static_cast<btRigidBody*>(o), group, mask);
    else
        dyn_->addCollisionObject(o, group, mask);
}

void Simulation::remove(btCollisionObject* o, bool isBody) {
    if (isBody)
        dyn_->removeRigidBody(static_cast<btRigidBody*>(o));
    else
        dyn_->removeCollisionObject(o);
}

void Simulation::step(float h) {
    // Bullet keeps the sleep delay in a global; ours is per world.
    const btScalar savedSleep = gDeactivationTime;
    gDeactivationTime = set_.sleepTime;
    // Step and substep are both h, so Bullet's clock fits exactly one substep and carries no
    // remainder over.
    dyn_->stepSimulation(h, 1, h);
    gDeactivationTime = savedSleep;
}

}  // namespace sf
