/*
 * Runs a ray through Bullet's closest-hit test and translates the result into a RaycastHit. The
 * callback rejects objects by layer, tag and trigger flag before their shapes are tested, and
 * keeps the child index of the hit. castRay then uses the object and that index to find the
 * collider record.
 */
#include "queries.h"

#include "conversions.h"
#include "object_tag.h"

namespace sf {

namespace {

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers,
                const Simulation* sim)
        : ClosestRayResultCallback(from, to), mask_(mask), triggers_(triggers), sim_(sim) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        // Replaces the base class's group and mask test, so the layer collision matrix has no say
        // here.
        if (!(static_cast<uint32_t>(p->m_collisionFilterGroup) & mask_)) return false;
        const ObjTag* t = tagOf(static_cast<const btCollisionObject*>(p->m_clientObject));
        if (!t || t->sim != sim_) return false;
        return triggers_ || !t->trigger;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet reports a hit only when it beats the closest so far, so the last index kept
        // belongs to the nearest hit.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int child = -1;

private:
    uint32_t mask_;
    bool triggers_;
    const Simulation* sim_;
};

}  // namespace

bool castRay(Simulation& sim, const Colliders& colliders, const Bodies& bodies, Vec3 origin, Vec3 dir,
             float maxDistance, uint32_t mask, bool triggers, RaycastHit& hit) {
    btVector3 from = bt(origin), to = bt(origin + dir * maxDistance);
    RayCallback cb(from, to, mask, triggers, &sim);
    sim.dynamics().rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    int32_t ci = bodies.colliderOf(cb.m_collisionObject, cb.child);
    if (ci < 0) return false;
    const ColliderRec& c = colliders[ci];
    hit.point = sfv(cb.m_hitPointWorld);
    hit.normal = sfv(cb.m_hitNormalWorld).normalized();
    // A fraction of 0.25 with maxDistance 20 gives 5, provided dir has unit length.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    hit.collider = c.comp;
    hit.transform = &c.comp->transform();
    if (c.body >= 0 && bodies[c.body].live) hit.rigidbody = bodies[c.body].comp;
    return true;
}

}  // namespace sf
