#include "physics/physics_system.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <algorithm>
#include <cmath>

namespace sf {

// ---------------------------------------------------------------------------------------------
// Records

struct PhysicsSystem::ColliderRec {
    enum Kind : uint8_t { Box, Sphere, Capsule, Plane } kind = Box;
    struct Params {
        Vec3 dims, center;
        float radius = 0, height = 0;
        int32_t direction = 1;
        bool trigger = false;
        float friction = 0, bounce = 0;
        bool operator==(const Params&) const = default;
    };
    Collider* comp = nullptr;
    uint32_t gen = 1;
    bool live = false;
    Params applied;
    Vec3 scale;  // lossy scale the shape was built with
    bool shapeDirty = true;
    int32_t layer = -1;
    std::unique_ptr<btCollisionShape> shape;
    int32_t body = -1;                               // owning body, -1 when static
    int32_t childIndex = -1;                         // in the owner's compound shape
    std::unique_ptr<btCollisionObject> obj;          // static or trigger object of its own
    btTransform local = btTransform::getIdentity();  // relative to the owner's pose
    ObjTag tag;
    uint8_t warned = 0;
};

struct PhysicsSystem::BodyRec {
    struct Params {
        float mass = -1, drag = 0, angularDrag = 0;
        bool useGravity = true, kinematic = false;
        int32_t constraints = 0;
        int32_t ccd = 0;
        float ccdT = 0, ccdR = 0, sleepL = 0, sleepA = 0;
        float friction = 0, bounce = 0;
        bool operator==(const Params&) const = default;
    };
    Rigidbody* comp = nullptr;
    uint32_t gen = 1;
    bool live = false;
    bool inWorld = false, shapeDirty = true;
    Params applied;
    int32_t layer = -1;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> empty;
    btCollisionShape* shape = nullptr;
    std::vector<int32_t> solids, triggers;
    float size = 0.1f;  // smallest half extent, for automatic CCD
    int depth = 0;
    bool moveP = false, moveQ = false;
    Vec3 targetP;
    Quat targetQ;
    ObjTag tag;
    uint8_t warned = 0;
};

struct PhysicsSystem::JointRec {
    enum Kind : uint8_t { Character, Hinge, Fixed } kind = Character;
    Joint* comp = nullptr;
    uint32_t gen = 1;
    bool live = false;
    std::unique_ptr<btTypedConstraint> c;
    int32_t a = -1, b = -1;  // connected body (-1: the world), own body
    uint32_t genA = 0, genB = 0;
    uint8_t warned = 0;
};

struct PhysicsSystem::PointRec {
    Vec3 point, normal;  // normal from b towards a
    float separation, impulse;
};

struct PhysicsSystem::PairRec {
    uint64_t a, b;  // (collider index << 32) | generation, a's index below b's
    Ref<Collider> ca, cb;
    bool trigger;
    int32_t first, count;
    Vec3 relVel;  // b's velocity minus a's at the first point
    bool operator<(const PairRec& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 sfv(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat sfq(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
bool finite(Vec3 v) {
    return v.isFinite();
}
Vec3 absv(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

constexpr uint8_t kMobStatic = 0, kMobKinematic = 1, kMobDynamic = 2;
constexpr int kMaxPointsPerPair = 16;

const ObjTag* tagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjTag*>(o->getUserPointer()) : nullptr;
}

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
    btScalar f = t ? combine(t->sys->settings().friction, a->getFriction(), b->getFriction())
                   : a->getFriction() * b->getFriction();
    return std::clamp(f, btScalar(-10), btScalar(10));
}
btScalar combinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    const ObjTag* t = tagOf(a) ? tagOf(a) : tagOf(b);
    return t ? combine(t->sys->settings().bounce, a->getRestitution(), b->getRestitution())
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
        if (a->body >= 0 && a->body == b->body) return false;
        if (a->mobility == kMobStatic && b->mobility == kMobStatic) return false;
        if (a->mobility != kMobDynamic && b->mobility != kMobDynamic && !a->trigger && !b->trigger)
            return false;
        return true;
    }
};

btTransform pose(const Transform& t) {
    return btTransform(bt(t.rotation()), bt(t.position()));
}

// World pose of a collider's shape: its transform with the (scaled) centre offset.
btTransform shapePose(const Collider& c, Vec3 center) {
    const Transform& t = c.transform();
    Quat r = t.rotation();
    Vec3 p = t.position() + r * Vec3::scale(t.lossyScale(), center);
    return btTransform(bt(r), bt(p));
}

Vec3 perpendicular(Vec3 v) {
    Vec3 p = std::fabs(v.x) < 0.9f ? Vec3::cross(v, Vec3::right()) : Vec3::cross(v, Vec3::up());
    return p.normalized();
}

btMatrix3x3 basis(Vec3 x, Vec3 y, Vec3 z) {
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

std::string num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

}  // namespace

// Calls the protected contact callbacks of components.
class PhysicsDispatch {
public:
    enum Phase { Enter, Stay, Exit };
    static void trigger(World& w, GameObject& go, Collider& other, Phase ph) {
        static const char* names[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
        const auto& comps = go.components();
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (c->isTransform_ || !c->awoken_ || !c->isActiveAndEnabled()) continue;
            w.guarded(c, names[ph], [&] {
                if (ph == Enter)
                    c->OnTriggerEnter(other);
                else if (ph == Stay)
                    c->OnTriggerStay(other);
                else
                    c->OnTriggerExit(other);
            });
        }
    }
    static void collision(World& w, GameObject& go, const Collision& col, Phase ph) {
        static const char* names[] = {"OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"};
        const auto& comps = go.components();
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (c->isTransform_ || !c->awoken_ || !c->isActiveAndEnabled()) continue;
            w.guarded(c, names[ph], [&] {
                if (ph == Enter)
                    c->OnCollisionEnter(col);
                else if (ph == Stay)
                    c->OnCollisionStay(col);
                else
                    c->OnCollisionExit(col);
            });
        }
    }
};

// ---------------------------------------------------------------------------------------------
// World

PhysicsSystem::PhysicsSystem(World& w) : world_(w) {
    order = -100;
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
    prev_.reserve(1024);
    cur_.reserve(1024);
    points_.reserve(4096);
    scratch_.reserve(kMaxPointsPerPair);
    bodyOrder_.reserve(64);
}

PhysicsSystem::~PhysicsSystem() {
    for (auto& j : joints_)
        if (j && j->c) dyn_->removeConstraint(j->c.get());
    for (auto& c : colliders_)
        if (c && c->obj) dyn_->removeCollisionObject(c->obj.get());
    for (auto& b : bodies_)
        if (b && b->body && b->inWorld) dyn_->removeRigidBody(b->body.get());
    for (auto& c : colliders_)
        if (c && c->comp && c->live) {
            c->comp->sys_ = nullptr;
            c->comp->id_ = -1;
        }
    for (auto& b : bodies_)
        if (b && b->comp && b->live) {
            b->comp->sys_ = nullptr;
            b->comp->id_ = -1;
        }
    for (auto& j : joints_)
        if (j && j->comp && j->live) {
            j->comp->sys_ = nullptr;
            j->comp->id_ = -1;
        }
}

void PhysicsSystem::warn(const Component& c, const std::string& what) {
    world_.log().write(c.gameObject().path() + ": " + c.typeName() + ": " + what);
}

int32_t PhysicsSystem::layerOf(const GameObject& go) {
    if (go.layer >= 0 && go.layer < 32) return go.layer;
    if (!badLayerWarned_)
        world_.log().write(go.path() + ": layer must be within 0..31, got " + std::to_string(go.layer) +
                           "; using 0");
    badLayerWarned_ = true;
    return 0;
}

void PhysicsSystem::resetLayerMatrix() {
    for (auto& m : set_.matrix) m = 0xffffffffu;
}

void PhysicsSystem::setGravity(Vec3 g) {
    if (!finite(g)) throw BadData("gravity must be finite");
    set_.gravity = g;
    dyn_->setGravity(bt(g));
}

void PhysicsSystem::setIterations(int32_t n) {
    if (n < 1 || n > 1000)
        throw BadData("solver iterations must be within 1..1000, got " + std::to_string(n));
    set_.iterations = n;
    dyn_->getSolverInfo().m_numIterations = n;
}

void PhysicsSystem::setSleepTime(float s) {
    if (!(s >= 0) || !std::isfinite(s)) throw BadData("sleep time must be a non-negative number");
    set_.sleepTime = s;
}

void PhysicsSystem::setLayerCollision(int32_t a, int32_t b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        throw BadData("layers must be within 0..31, got " + std::to_string(a) + " and " + std::to_string(b));
    uint32_t before = set_.matrix[a];
    if (collide) {
        set_.matrix[a] |= 1u << b;
        set_.matrix[b] |= 1u << a;
    } else {
        set_.matrix[a] &= ~(1u << b);
        set_.matrix[b] &= ~(1u << a);
    }
    if (before != set_.matrix[a]) refilterAll();
}

void PhysicsSystem::addObject(btCollisionObject* o, int32_t layer, bool isBody) {
    int group = static_cast<int>(1u << layer), mask = static_cast<int>(set_.matrix[layer]);
    if (isBody)
        dyn_->addRigidBody(static_cast<btRigidBody*>(o), group, mask);
    else
        dyn_->addCollisionObject(o, group, mask);
}

void PhysicsSystem::removeObject(btCollisionObject* o, bool isBody) {
    if (isBody)
        dyn_->removeRigidBody(static_cast<btRigidBody*>(o));
    else
        dyn_->removeCollisionObject(o);
}

// Re-adding drops cached pairs, so new masks apply to objects that already overlap.
void PhysicsSystem::refilterAll() {
    for (auto& b : bodies_)
        if (b && b->live && b->inWorld) {
            removeObject(b->body.get(), true);
            addObject(b->body.get(), b->layer, true);
        }
    for (auto& c : colliders_)
        if (c && c->live && c->obj) {
            removeObject(c->obj.get(), false);
            addObject(c->obj.get(), c->layer, false);
        }
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsSystem::addBody(Rigidbody& rb) {
    int32_t i;
    if (!freeBodies_.empty()) {
        i = freeBodies_.back();
        freeBodies_.pop_back();
    } else {
        i = static_cast<int32_t>(bodies_.size());
        bodies_.push_back(std::make_unique<BodyRec>());
    }
    BodyRec& b = *bodies_[i];
    uint32_t gen = b.gen;
    b = BodyRec{};
    b.gen = gen;
    b.comp = &rb;
    b.live = true;
    b.tag = {ObjTag::Body, kMobDynamic, false, -1, i, this};
    rb.sys_ = this;
    rb.id_ = i;
    dirty_ = true;
}

void PhysicsSystem::removeBody(Rigidbody& rb) {
    if (rb.sys_ != this || rb.id_ < 0) return;
    int32_t i = rb.id_;
    BodyRec& b = *bodies_[i];
    for (auto& j : joints_)
        if (j && j->live && j->c && (j->a == i || j->b == i)) destroyJoint(*j);
    for (auto& cp : colliders_) {
        if (!cp || !cp->live || cp->body != i) continue;
        if (cp->obj) {
            removeObject(cp->obj.get(), false);
            cp->obj.reset();
        }
        cp->body = -1;
        cp->childIndex = -1;
    }
    if (b.body && b.inWorld) removeObject(b.body.get(), true);
    b.body.reset();
    b.compound.reset();
    b.empty.reset();
    b.live = false;
    b.comp = nullptr;
    if (++b.gen == 0) b.gen = 1;
    freeBodies_.push_back(i);
    rb.sys_ = nullptr;
    rb.id_ = -1;
    dirty_ = true;
}

void PhysicsSystem::addCollider(Collider& c) {
    int32_t i;
    if (!freeColliders_.empty()) {
        i = freeColliders_.back();
        freeColliders_.pop_back();
    } else {
        i = static_cast<int32_t>(colliders_.size());
        colliders_.push_back(std::make_unique<ColliderRec>());
    }
    ColliderRec& r = *colliders_[i];
    uint32_t gen = r.gen;
    r = ColliderRec{};
    r.gen = gen;
    r.comp = &c;
    r.live = true;
    if (dynamic_cast<SphereCollider*>(&c))
        r.kind = ColliderRec::Sphere;
    else if (dynamic_cast<CapsuleCollider*>(&c))
        r.kind = ColliderRec::Capsule;
    else if (dynamic_cast<PlaneCollider*>(&c))
        r.kind = ColliderRec::Plane;
    else
        r.kind = ColliderRec::Box;
    r.tag = {ObjTag::Static, kMobStatic, false, i, -1, this};
    c.sys_ = this;
    c.id_ = i;
    dirty_ = true;
}

void PhysicsSystem::removeCollider(Collider& c) {
    if (c.sys_ != this || c.id_ < 0) return;
    int32_t i = c.id_;
    ColliderRec& r = *colliders_[i];
    if (r.obj) {
        removeObject(r.obj.get(), false);
        r.obj.reset();
    }
    if (r.body >= 0 && bodies_[r.body]->live) bodies_[r.body]->shapeDirty = true;
    // The owner's compound may still point at the shape until the next rebuild.
    if (r.shape) retired_.push_back(std::move(r.shape));
    r.live = false;
    r.comp = nullptr;
    r.body = -1;
    if (++r.gen == 0) r.gen = 1;
    freeColliders_.push_back(i);
    c.sys_ = nullptr;
    c.id_ = -1;
    dirty_ = true;
}

void PhysicsSystem::addJoint(Joint& j) {
    int32_t i;
    if (!freeJoints_.empty()) {
        i = freeJoints_.back();
        freeJoints_.pop_back();
    } else {
        i = static_cast<int32_t>(joints_.size());
        joints_.push_back(std::make_unique<JointRec>());
    }
    JointRec& r = *joints_[i];
    uint32_t gen = r.gen;
    r = JointRec{};
    r.gen = gen;
    r.comp = &j;
    r.live = true;
    if (dynamic_cast<HingeJoint*>(&j))
        r.kind = JointRec::Hinge;
    else if (dynamic_cast<FixedJoint*>(&j))
        r.kind = JointRec::Fixed;
    else
        r.kind = JointRec::Character;
    j.sys_ = this;
    j.id_ = i;
    dirty_ = true;
}

void PhysicsSystem::removeJoint(Joint& j) {
    if (j.sys_ != this || j.id_ < 0) return;
    JointRec& r = *joints_[j.id_];
    destroyJoint(r);
    r.live = false;
    r.comp = nullptr;
    if (++r.gen == 0) r.gen = 1;
    freeJoints_.push_back(j.id_);
    j.sys_ = nullptr;
    j.id_ = -1;
}

void PhysicsSystem::destroyJoint(JointRec& j) {
    if (!j.c) return;
    dyn_->removeConstraint(j.c.get());
    j.c.reset();
    dirty_ = true;  // recreated once both bodies are back
}

btRigidBody* PhysicsSystem::bodyOf(const Rigidbody& rb) {
    if (rb.sys_ != this || rb.id_ < 0) return nullptr;
    flush();
    BodyRec& b = *bodies_[rb.id_];
    return b.inWorld ? b.body.get() : nullptr;
}

btTypedConstraint* PhysicsSystem::constraintOf(const Joint& j) {
    if (j.sys_ != this || j.id_ < 0) return nullptr;
    flush();
    return joints_[j.id_]->c.get();
}

Rigidbody* PhysicsSystem::attachedBody(const Collider& c) {
    if (c.sys_ != this || c.id_ < 0) return nullptr;
    flush();
    int32_t b = colliders_[c.id_]->body;
    return b >= 0 && bodies_[b]->live ? bodies_[b]->comp : nullptr;
}

void PhysicsSystem::setMoveTarget(const Rigidbody& rb, const Vec3* p, const Quat* q) {
    if (rb.sys_ != this || rb.id_ < 0) return;
    BodyRec& b = *bodies_[rb.id_];
    if (p) {
        b.moveP = true;
        b.targetP = *p;
    }
    if (q) {
        b.moveQ = true;
        b.targetQ = q->normalized();
    }
}

// ---------------------------------------------------------------------------------------------
// Building

void PhysicsSystem::buildShape(ColliderRec& c) {
    Collider& comp = *c.comp;
    Vec3 s = absv(comp.transform().lossyScale());
    c.scale = comp.transform().lossyScale();
    if (c.shape) retired_.push_back(std::move(c.shape));
    const auto& p = c.applied;
    auto bad = [&](const char* field, float v, float fix) {
        if (!(c.warned & 1))
            warn(comp,
                 std::string(field) + " must be a positive number, got " + num(v) + "; using " + num(fix));
        c.warned |= 1;
        return fix;
    };
    switch (c.kind) {
        case ColliderRec::Box: {
            Vec3 h = Vec3::scale(absv(p.dims), s) * 0.5f;
            for (int k = 0; k < 3; ++k)
                if (!(h[k] > 1e-4f) || !std::isfinite(h[k])) h[k] = bad("size", p.dims[k], 1e-4f);
            c.shape = std::make_unique<btBoxShape>(bt(h));
            break;
        }
        case ColliderRec::Sphere: {
            float r = p.radius * std::max({s.x, s.y, s.z});
            if (!(r > 1e-4f) || !std::isfinite(r)) r = bad("radius", p.radius, 1e-4f);
            c.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ColliderRec::Capsule: {
            int d = p.direction;
            if (d < 0 || d > 2) {
                if (!(c.warned & 2))
                    warn(comp, "direction must be 0, 1 or 2, got " + std::to_string(d) + "; using 1");
                c.warned |= 2;
                d = 1;
            }
            float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
            float r = p.radius * across;
            if (!(r > 1e-4f) || !std::isfinite(r)) r = bad("radius", p.radius, 1e-4f);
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
            c.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
            break;
    }
    c.shape->setUserPointer(&c.tag);
}

void PhysicsSystem::placeStatic(ColliderRec& c) {
    Collider& comp = *c.comp;
    btTransform t = shapePose(comp, c.applied.center);
    if (c.kind == ColliderRec::Plane) t = pose(comp.transform());
    c.tag.kind = ObjTag::Static;
    c.tag.mobility = kMobStatic;
    c.tag.body = -1;
    c.tag.trigger = c.applied.trigger;
    c.layer = layerOf(comp.gameObject());
    bool fresh = !c.obj || c.obj->getCollisionShape() != c.shape.get();
    if (c.obj && fresh) removeObject(c.obj.get(), false);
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
        addObject(c.obj.get(), c.layer, false);
    } else {
        dyn_->updateSingleAabb(c.obj.get());
    }
}

void PhysicsSystem::placeTrigger(ColliderRec& c, const btTransform& bodyPose) {
    btTransform t = bodyPose * c.local;
    c.obj->setWorldTransform(t);
    c.obj->setInterpolationWorldTransform(t);
    // Not yet in the world (a body being rebuilt): adding it computes the bounds.
    if (c.obj->getBroadphaseHandle()) dyn_->updateSingleAabb(c.obj.get());
}

void PhysicsSystem::rebuildBody(int32_t bi) {
    BodyRec& b = *bodies_[bi];
    Rigidbody& rb = *b.comp;
    Transform& t = rb.transform();
    b.solids.clear();
    b.triggers.clear();
    for (int32_t ci = 0; ci < static_cast<int32_t>(colliders_.size()); ++ci) {
        ColliderRec& c = *colliders_[ci];
        if (!c.live || c.body != bi) continue;
        (c.applied.trigger ? b.triggers : b.solids).push_back(ci);
    }
    bool wasIn = b.inWorld;
    if (b.body && b.inWorld) removeObject(b.body.get(), true);
    b.inWorld = false;
    btTransform bp = wasIn ? b.body->getWorldTransform() : pose(t);
    btTransform inv = bp.inverse();

    std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
    b.size = 1e30f;
    if (b.solids.empty()) {
        if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
        b.shape = b.empty.get();
        b.size = 0.1f;
    } else {
        ColliderRec& first = *colliders_[b.solids[0]];
        bool direct = b.solids.size() == 1 && &first.comp->transform() == &t &&
                      first.applied.center == Vec3{} && first.kind != ColliderRec::Plane;
        if (direct) {
            b.shape = first.shape.get();
            first.childIndex = 0;
        } else {
            b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.solids.size()));
            for (size_t k = 0; k < b.solids.size(); ++k) {
                ColliderRec& c = *colliders_[b.solids[k]];
                c.local = inv * shapePose(*c.comp, c.applied.center);
                c.childIndex = static_cast<int32_t>(k);
                b.compound->addChildShape(c.local, c.shape.get());
            }
            b.compound->setUserPointer(&b.tag);
            b.shape = b.compound.get();
        }
        for (int32_t ci : b.solids) {
            btVector3 lo, hi;
            colliders_[ci]->shape->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 e = (hi - lo) * 0.5f;
            b.size = std::min(b.size, static_cast<float>(std::min({e.x(), e.y(), e.z()})));
        }
    }
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.shape, btVector3(1, 1, 1));
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b.tag);
    } else {
        b.body->setCollisionShape(b.shape);
    }
    if (!wasIn) {
        b.body->setWorldTransform(bp);
        b.body->setInterpolationWorldTransform(bp);
    }
    b.layer = layerOf(rb.gameObject());
    applyBody(b, true);
    addObject(b.body.get(), b.layer, true);
    if (!rb.isKinematic) b.body->activate(true);
    b.inWorld = true;
    oldCompound.reset();
    b.shapeDirty = false;
    for (int32_t ci : b.triggers) {
        ColliderRec& c = *colliders_[ci];
        c.local = inv * shapePose(*c.comp, c.applied.center);
        c.tag = {ObjTag::Trigger, kMobDynamic, true, ci, bi, this};
        c.layer = layerOf(c.comp->gameObject());
        if (c.obj) removeObject(c.obj.get(), false);
        if (!c.obj) c.obj = std::make_unique<btCollisionObject>();
        c.obj->setCollisionShape(c.shape.get());
        c.obj->setUserPointer(&c.tag);
        c.obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
        c.obj->forceActivationState(DISABLE_DEACTIVATION);
        placeTrigger(c, bp);
        addObject(c.obj.get(), c.layer, false);
    }
}

void PhysicsSystem::applyBody(BodyRec& b, bool force) {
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
        const auto& m = colliders_[b.solids[0]]->applied;
        p.friction = m.friction;
        p.bounce = m.bounce;
    }
    if (!force && p == b.applied) return;
    const bool kinChanged = !force && p.kinematic != b.applied.kinematic;
    b.applied = p;
    auto fix = [&](const char* field, float& v, float lo, float def, uint8_t bit) {
        if (v >= lo && std::isfinite(v)) return;
        if (!(b.warned & bit))
            warn(rb, std::string(field) + " must be a number of at least " + num(lo) + ", got " + num(v) +
                         "; using " + num(def));
        b.warned |= bit;
        v = def;
    };
    float mass = p.mass;
    if (!(mass > 0) || !std::isfinite(mass)) {
        if (!(b.warned & 1)) warn(rb, "mass must be a positive number, got " + num(mass) + "; using 1");
        b.warned |= 1;
        mass = 1;
    }
    fix("drag", b.applied.drag, 0, 0, 2);
    fix("angularDrag", b.applied.angularDrag, 0, 0, 4);
    fix("sleepThreshold", p.sleepL, 0, 0.8f, 8);
    fix("sleepAngularThreshold", p.sleepA, 0, 1.0f, 8);
    fix("ccdMotionThreshold", p.ccdT, 0, 0, 16);
    fix("ccdSweptSphereRadius", p.ccdR, 0, 0, 16);

    btRigidBody& body = *b.body;
    if (kinChanged && b.inWorld) removeObject(&body, true);
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (p.kinematic) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        b.tag.mobility = kMobKinematic;
    } else {
        body.setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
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
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
        b.tag.mobility = kMobDynamic;
    }
    body.updateInertiaTensor();
    for (int32_t ci : b.triggers) colliders_[ci]->tag.mobility = b.tag.mobility;
    if (p.useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(bt(set_.gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    const int c = p.constraints;
    body.setLinearFactor(
        btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1, c & FreezePositionZ ? 0 : 1));
    body.setAngularFactor(
        btVector3(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1, c & FreezeRotationZ ? 0 : 1));
    body.setSleepingThresholds(p.sleepL, p.sleepA);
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
        addObject(&body, b.layer, true);
        body.activate(true);
        for (int32_t ci : b.triggers) {
            ColliderRec& t = *colliders_[ci];
            removeObject(t.obj.get(), false);
            addObject(t.obj.get(), t.layer, false);
        }
    }
}

void PhysicsSystem::flush() {
    if (!dirty_) return;
    dirty_ = false;
    const int32_t nc = static_cast<int32_t>(colliders_.size());
    for (int32_t ci = 0; ci < nc; ++ci) {
        ColliderRec& c = *colliders_[ci];
        if (!c.live) continue;
        int32_t owner = -1;
        for (Transform* t = &c.comp->transform(); t; t = t->parent()) {
            Rigidbody* rb = t->gameObject().getComponent<Rigidbody>();
            if (rb && rb->sys_ == this && rb->id_ >= 0) {
                owner = rb->id_;
                break;
            }
        }
        if (c.kind == ColliderRec::Plane && owner >= 0) {
            if (!(c.warned & 4))
                warn(*c.comp, "a plane is always static; it does not move with the Rigidbody above it");
            c.warned |= 4;
            owner = -1;
        }
        bool place = false;
        if (owner != c.body) {
            if (c.body >= 0 && bodies_[c.body]->live) bodies_[c.body]->shapeDirty = true;
            if (owner >= 0) bodies_[owner]->shapeDirty = true;
            if (c.obj) {
                removeObject(c.obj.get(), false);
                c.obj.reset();
            }
            c.body = owner;
            c.childIndex = -1;
            place = true;
        }
        if (c.shapeDirty || !c.shape) {
            readParams(c);
            buildShape(c);
            c.shapeDirty = false;
            if (c.body >= 0) bodies_[c.body]->shapeDirty = true;
            place = true;
        }
        if (c.body < 0 && (place || !c.obj)) placeStatic(c);
    }
    for (int32_t bi = 0; bi < static_cast<int32_t>(bodies_.size()); ++bi) {
        BodyRec& b = *bodies_[bi];
        if (b.live && (b.shapeDirty || !b.inWorld)) rebuildBody(bi);
    }
    for (int32_t ji = 0; ji < static_cast<int32_t>(joints_.size()); ++ji)
        if (joints_[ji]->live && !joints_[ji]->c) tryCreateJoint(ji);
    // Parents before children, so a child's pose is written against its parent's new pose.
    bodyOrder_.clear();
    for (int32_t bi = 0; bi < static_cast<int32_t>(bodies_.size()); ++bi) {
        BodyRec& b = *bodies_[bi];
        if (!b.live) continue;
        b.depth = 0;
        for (Transform* t = b.comp->transform().parent(); t; t = t->parent()) ++b.depth;
        bodyOrder_.push_back(bi);
    }
    std::sort(bodyOrder_.begin(), bodyOrder_.end(), [&](int32_t x, int32_t y) {
        return bodies_[x]->depth != bodies_[y]->depth ? bodies_[x]->depth < bodies_[y]->depth : x < y;
    });
    retired_.clear();
}

// Reads a collider's fields, replacing values that would poison the simulation.
bool PhysicsSystem::readParams(ColliderRec& c) {
    Collider& comp = *c.comp;
    ColliderRec::Params p;
    auto clean = [&](float v, const char* field) {
        if (std::isfinite(v)) return v;
        if (!(c.warned & 8)) warn(comp, std::string(field) + " must be a finite number");
        c.warned |= 8;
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
        if (!(c.warned & 16)) warn(comp, "material friction and bounciness must not be negative; using 0");
        c.warned |= 16;
        p.friction = std::max(p.friction, 0.0f);
        p.bounce = std::max(p.bounce, 0.0f);
    }
    if (p == c.applied && !c.shapeDirty) return false;
    c.applied = p;
    return true;
}

// Field edits made by code since the last step: rebuild what they change.
void PhysicsSystem::checkParams() {
    for (auto& cp : colliders_) {
        ColliderRec& c = *cp;
        if (!c.live) continue;
        bool changed = readParams(c);
        const Transform& t = c.comp->transform();
        if (t.movedByCode() && t.lossyScale() != c.scale) changed = true;
        if (c.obj && c.layer != layerOf(c.comp->gameObject())) changed = true;
        if (changed) {
            c.shapeDirty = true;
            dirty_ = true;
        }
    }
    for (int32_t bi : bodyOrder_) {
        BodyRec& b = *bodies_[bi];
        if (!b.live || !b.inWorld) continue;
        if (b.layer != layerOf(b.comp->gameObject())) {
            b.shapeDirty = true;
            dirty_ = true;
            continue;
        }
        applyBody(b, false);
    }
}

// Transforms written by code move their bodies and static colliders.
void PhysicsSystem::syncMoved() {
    for (int32_t bi : bodyOrder_) {
        BodyRec& b = *bodies_[bi];
        if (!b.inWorld) continue;
        Transform& t = b.comp->transform();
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
            dyn_->updateSingleAabb(&body);  // queries before the next step must see it there
            moved = true;
        }
        if (b.applied.kinematic && (b.moveP || b.moveQ)) {
            btTransform cur = body.getWorldTransform();
            if (b.moveP) cur.setOrigin(bt(b.targetP));
            if (b.moveQ) cur.setRotation(bt(b.targetQ));
            body.setWorldTransform(cur);
            moved = true;
        }
        if (moved || body.isActive())
            for (int32_t ci : b.triggers) placeTrigger(*colliders_[ci], body.getWorldTransform());
    }
    for (auto& cp : colliders_) {
        ColliderRec& c = *cp;
        if (!c.live) continue;
        Transform& t = c.comp->transform();
        if (!t.movedByCode()) continue;
        if (c.body < 0) {
            placeStatic(c);
        } else {
            BodyRec& b = *bodies_[c.body];
            if (&t != &b.comp->transform()) {
                c.local = pose(b.comp->transform()).inverse() * shapePose(*c.comp, c.applied.center);
                if (c.applied.trigger) {
                    placeTrigger(c, b.body->getWorldTransform());
                } else if (b.compound && c.childIndex >= 0) {
                    b.compound->updateChildTransform(c.childIndex, c.local);
                    b.body->activate(true);
                    dyn_->updateSingleAabb(b.body.get());
                }
            }
        }
        t.clearMoved();
    }
}

void PhysicsSystem::syncBeforeStep(float h) {
    checkParams();
    flush();
    syncMoved();
    for (int32_t bi : bodyOrder_) {
        BodyRec& b = *bodies_[bi];
        if (!b.inWorld || b.applied.kinematic || !b.body->isActive()) continue;
        btRigidBody& body = *b.body;
        if (b.applied.drag > 0)
            body.setLinearVelocity(body.getLinearVelocity() * (1 - std::min(1.0f, b.applied.drag * h)));
        if (b.applied.angularDrag > 0)
            body.setAngularVelocity(body.getAngularVelocity() *
                                    (1 - std::min(1.0f, b.applied.angularDrag * h)));
    }
    for (auto& jp : joints_)
        if (jp->live && jp->c) applyJoint(*jp, h);
}

void PhysicsSystem::syncAfterStep() {
    for (int32_t bi : bodyOrder_) {
        BodyRec& b = *bodies_[bi];
        if (!b.inWorld) continue;
        Transform& t = b.comp->transform();
        btRigidBody& body = *b.body;
        if (b.applied.kinematic) {
            if (!b.moveP && !b.moveQ) continue;
            b.moveP = b.moveQ = false;
        } else if (!body.isActive() && !t.movedByCode()) {
            continue;  // asleep, and no parent body carried it
        }
        const btTransform& w = body.getWorldTransform();
        Vec3 p = sfv(w.getOrigin());
        Quat q = sfq(w.getRotation());
        if (!finite(p) || !q.isFinite() || !finite(sfv(body.getLinearVelocity())) ||
            !finite(sfv(body.getAngularVelocity()))) {
            if (!(b.warned & 32))
                warn(*b.comp, "the simulation produced an invalid pose; the body is put back and stopped");
            b.warned |= 32;
            btTransform back = pose(t);
            body.setWorldTransform(back);
            body.setInterpolationWorldTransform(back);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.clearForces();
            t.clearMoved();
            continue;
        }
        t.setWorldPoseFromPhysics(p, q);
        t.clearMoved();
        for (int32_t ci : b.solids) colliders_[ci]->comp->transform().clearMoved();
        for (int32_t ci : b.triggers) colliders_[ci]->comp->transform().clearMoved();
    }
}

// ---------------------------------------------------------------------------------------------
// Joints

void PhysicsSystem::tryCreateJoint(int32_t ji) {
    JointRec& j = *joints_[ji];
    Joint& jc = *j.comp;
    Rigidbody* own = jc.gameObject().getComponent<Rigidbody>();
    if (!own) {
        if (!(j.warned & 1)) warn(jc, "needs a Rigidbody on its own object");
        j.warned |= 1;
        return;
    }
    if (own->sys_ != this || own->id_ < 0 || !bodies_[own->id_]->inWorld) return;
    BodyRec& B = *bodies_[own->id_];
    Rigidbody* con = jc.connectedBody.get();
    BodyRec* A = nullptr;
    if (con) {
        if (con == own) {
            if (!(j.warned & 2)) warn(jc, "connectedBody is the joint's own body");
            j.warned |= 2;
            return;
        }
        if (con->sys_ != this || con->id_ < 0 || !bodies_[con->id_]->inWorld)
            return;  // waits until it is simulated
        A = bodies_[con->id_].get();
    }
    Transform& t = jc.transform();
    Quat r = t.rotation();
    Vec3 ax = jc.axis.normalized();
    if (ax.sqrMagnitude() < 0.5f) ax = Vec3::right();
    Vec3 x, y, z;
    if (j.kind == JointRec::Hinge) {
        z = ax;
        x = perpendicular(z);
        y = Vec3::cross(z, x);
    } else if (j.kind == JointRec::Character) {
        x = ax;
        Vec3 s = static_cast<CharacterJoint&>(jc).swingAxis;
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
    if (!jc.autoConfigureConnectedAnchor)
        FA.setOrigin(bt(con ? con->transform().transformPoint(jc.connectedAnchor) : jc.connectedAnchor));
    btRigidBody& ra = A ? *A->body : btTypedConstraint::getFixedBody();
    btRigidBody& rbB = *B.body;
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
    j.a = A ? con->id_ : -1;
    j.genA = A ? A->gen : 0;
    j.b = own->id_;
    j.genB = B.gen;
    applyJoint(j, world_.time().fixedDeltaTime());
    dyn_->addConstraint(j.c.get(), !jc.enableCollision);
}

void PhysicsSystem::applyJoint(JointRec& j, float h) {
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
        if (hj.useMotor)
            c.enableAngularMotor(true, hj.motor.targetVelocity * k, std::max(0.0f, hj.motor.force) * h);
        else
            c.enableAngularMotor(false, 0, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Contacts

int32_t PhysicsSystem::colliderOf(const btCollisionObject* o, int child) const {
    const ObjTag* t = tagOf(o);
    if (!t || t->sys != this) return -1;
    if (t->kind != ObjTag::Body) return t->collider;
    const BodyRec& b = *bodies_[t->body];
    if (b.solids.empty()) return -1;
    if (b.compound && child >= 0 && child < static_cast<int>(b.solids.size())) return b.solids[child];
    return b.solids[0];
}

namespace {
uint64_t keyOf(int32_t idx, uint32_t gen) {
    return (static_cast<uint64_t>(idx) << 32) | gen;
}

btVector3 velocityAt(const btCollisionObject* o, const btVector3& p) {
    const btRigidBody* rb = btRigidBody::upcast(o);
    if (!rb) return btVector3(0, 0, 0);
    return rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition());
}
}  // namespace

void PhysicsSystem::collectContacts() {
    cur_.clear();
    points_.clear();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        const btManifoldPoint& p0 = m->getContactPoint(0);
        int32_t c0 = colliderOf(m->getBody0(), p0.m_index0), c1 = colliderOf(m->getBody1(), p0.m_index1);
        if (c0 < 0 || c1 < 0 || c0 == c1) continue;
        const bool swap = c0 > c1;
        const ColliderRec& ra = *colliders_[swap ? c1 : c0];
        const ColliderRec& rb = *colliders_[swap ? c0 : c1];
        PairRec pr;
        pr.a = keyOf(swap ? c1 : c0, ra.gen);
        pr.b = keyOf(swap ? c0 : c1, rb.gen);
        bool touching = false;
        for (int k = 0; k < np; ++k) touching |= m->getContactPoint(k).getDistance() <= 0;
        // A contact begins on touch and lasts while Bullet keeps its points.
        if (!touching && !std::binary_search(prev_.begin(), prev_.end(), pr)) continue;
        pr.ca = ra.comp;
        pr.cb = rb.comp;
        pr.trigger = ra.applied.trigger || rb.applied.trigger;
        pr.first = static_cast<int32_t>(points_.size());
        pr.count = np;
        const btCollisionObject* oa = swap ? m->getBody1() : m->getBody0();
        const btCollisionObject* ob = swap ? m->getBody0() : m->getBody1();
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& mp = m->getContactPoint(k);
            PointRec pt;
            pt.point = sfv((mp.getPositionWorldOnA() + mp.getPositionWorldOnB()) * btScalar(0.5));
            pt.normal = sfv(swap ? -mp.m_normalWorldOnB : mp.m_normalWorldOnB);
            pt.separation = mp.getDistance();
            pt.impulse = mp.getAppliedImpulse();
            points_.push_back(pt);
        }
        btVector3 at = bt(points_[pr.first].point);
        pr.relVel = sfv(velocityAt(ob, at) - velocityAt(oa, at));
        cur_.push_back(pr);
    }
    std::sort(cur_.begin(), cur_.end());
}

bool PhysicsSystem::sameRegistration(uint64_t key, const Collider* c) const {
    if (!c || c->sys_ != this || c->id_ < 0) return false;
    const int32_t idx = static_cast<int32_t>(key >> 32);
    return c->id_ == idx && colliders_[idx]->gen == static_cast<uint32_t>(key & 0xffffffffu);
}

void PhysicsSystem::deliver(int phase, size_t first, size_t last, const std::vector<PairRec>& list) {
    const PairRec& pr = list[first];
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? pr.ca.get() : pr.cb.get();
        Collider* other = side == 0 ? pr.cb.get() : pr.ca.get();
        const uint64_t selfKey = side == 0 ? pr.a : pr.b, otherKey = side == 0 ? pr.b : pr.a;
        if (!self || !other) continue;
        // A collider switched off (or off and on again) hears nothing more of its old contacts.
        if (!sameRegistration(selfKey, self)) continue;
        if (phase != PhysicsDispatch::Exit && !sameRegistration(otherKey, other)) continue;
        GameObject* targets[2] = {&self->gameObject(), nullptr};
        const int32_t sb = colliders_[self->id_]->body;
        if (sb >= 0 && bodies_[sb]->live && &bodies_[sb]->comp->gameObject() != targets[0])
            targets[1] = &bodies_[sb]->comp->gameObject();
        if (pr.trigger) {
            for (GameObject* g : targets)
                if (g && g->activeInHierarchy())
                    PhysicsDispatch::trigger(world_, *g, *other, static_cast<PhysicsDispatch::Phase>(phase));
            continue;
        }
        Collision col;
        col.collider = other;
        col.gameObject = &other->gameObject();
        col.transform = &other->transform();
        if (sameRegistration(otherKey, other)) {
            const int32_t ob = colliders_[other->id_]->body;
            if (ob >= 0 && bodies_[ob]->live) col.rigidbody = bodies_[ob]->comp;
        }
        scratch_.clear();
        if (phase != PhysicsDispatch::Exit) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            col.relativeVelocity = pr.relVel * sign;
            for (size_t e = first; e < last; ++e)
                for (int32_t k = 0; k < list[e].count; ++k) {
                    const PointRec& pt = points_[list[e].first + k];
                    col.impulse += pt.normal * (pt.impulse * sign);
                    if (scratch_.size() < kMaxPointsPerPair)
                        scratch_.push_back({pt.point, pt.normal * sign, pt.separation, self, other});
                }
        }
        col.contactCount = static_cast<int32_t>(scratch_.size());
        col.contacts = scratch_.data();
        for (GameObject* g : targets)
            if (g && g->activeInHierarchy())
                PhysicsDispatch::collision(world_, *g, col, static_cast<PhysicsDispatch::Phase>(phase));
    }
}

void PhysicsSystem::dispatchContacts() {
    size_t i = 0, j = 0;
    const size_t np = prev_.size(), nc = cur_.size();
    auto runEnd = [](const std::vector<PairRec>& v, size_t k) {
        size_t e = k + 1;
        while (e < v.size() && v[e].a == v[k].a && v[e].b == v[k].b) ++e;
        return e;
    };
    while (i < np || j < nc) {
        if (j < nc && (i >= np || cur_[j] < prev_[i])) {
            size_t e = runEnd(cur_, j);
            deliver(PhysicsDispatch::Enter, j, e, cur_);
            j = e;
        } else if (j >= nc || prev_[i] < cur_[j]) {
            size_t e = runEnd(prev_, i);
            deliver(PhysicsDispatch::Exit, i, e, prev_);
            i = e;
        } else {
            size_t e = runEnd(cur_, j);
            deliver(PhysicsDispatch::Stay, j, e, cur_);
            j = e;
            i = runEnd(prev_, i);
        }
    }
    std::swap(prev_, cur_);
}

// ---------------------------------------------------------------------------------------------
// Stepping and queries

void PhysicsSystem::physicsStep(float h) {
    if (!(h > 0) || !std::isfinite(h)) return;
    syncBeforeStep(h);
    // Bullet keeps the sleep delay in a global; ours is per world.
    const btScalar savedSleep = gDeactivationTime;
    gDeactivationTime = set_.sleepTime;
    dyn_->stepSimulation(h, 1, h);
    gDeactivationTime = savedSleep;
    ++steps_;
    syncAfterStep();
    collectContacts();
    dispatchContacts();
}

namespace {
struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers,
                const PhysicsSystem* sys)
        : ClosestRayResultCallback(from, to), mask_(mask), triggers_(triggers), sys_(sys) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        if (!(static_cast<uint32_t>(p->m_collisionFilterGroup) & mask_)) return false;
        const ObjTag* t = tagOf(static_cast<const btCollisionObject*>(p->m_clientObject));
        if (!t || t->sys != sys_) return false;
        return triggers_ || !t->trigger;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int child = -1;

private:
    uint32_t mask_;
    bool triggers_;
    const PhysicsSystem* sys_;
};
}  // namespace

bool PhysicsSystem::raycast(Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance, int32_t layerMask,
                            QueryTriggerInteraction q) {
    hit = RaycastHit{};
    if (!finite(origin) || !finite(dir) || !(maxDistance > 0)) return false;
    Vec3 d = dir.normalized();
    if (d.sqrMagnitude() < 0.5f) return false;
    maxDistance = std::min(maxDistance, 1e5f);
    checkParams();
    flush();
    syncMoved();
    bool triggers =
        q == QueryTriggerInteraction::UseGlobal ? set_.hitTriggers : q == QueryTriggerInteraction::Collide;
    btVector3 from = bt(origin), to = bt(origin + d * maxDistance);
    RayCallback cb(from, to, static_cast<uint32_t>(layerMask), triggers, this);
    dyn_->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    int32_t ci = colliderOf(cb.m_collisionObject, cb.child);
    if (ci < 0) return false;
    ColliderRec& c = *colliders_[ci];
    hit.point = sfv(cb.m_hitPointWorld);
    hit.normal = sfv(cb.m_hitNormalWorld).normalized();
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.collider = c.comp;
    hit.transform = &c.comp->transform();
    if (c.body >= 0 && bodies_[c.body]->live) hit.rigidbody = bodies_[c.body]->comp;
    return true;
}

}  // namespace sf
