/*
 * Reads Bullet's manifolds after a step into sorted collider pairs and diffs them with the
 * previous step's pairs. collectContacts drives it: beginStep moves the last pairs aside, the loop
 * adds points and pairs, and endStep sorts and sorts out begins, stays and ends. The order
 * matters, because touchedBefore searches the previous pairs while the new ones are still being
 * gathered.
 */
#include "contacts.h"

#include <algorithm>

#include "bodies.h"
#include "colliders.h"
#include "conversions.h"

namespace sf {

namespace {

// One past the last manifold of the pair at k.
int32_t runEnd(const std::vector<ContactPair>& v, int32_t k) {
    int32_t e = k + 1;
    while (e < static_cast<int32_t>(v.size()) && v[e].a == v[k].a && v[e].b == v[k].b) ++e;
    return e;
}

// Linear velocity plus the spin's share at world point p; an object that is not a rigid body
// counts as still.
btVector3 velocityAt(const btCollisionObject* o, const btVector3& p) {
    const btRigidBody* rb = btRigidBody::upcast(o);
    if (!rb) return btVector3(0, 0, 0);
    return rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition());
}

}  // namespace

ContactEvents::ContactEvents() {
    prev_.reserve(1024);
    cur_.reserve(1024);
    points_.reserve(4096);
    begins_.reserve(1024);
    stays_.reserve(1024);
    ends_.reserve(1024);
}

// Swapping keeps both buffers' capacity. The points are dropped, so first and count of the
// previous pairs no longer index anything.
void ContactEvents::beginStep() {
    std::swap(prev_, cur_);
    cur_.clear();
    points_.clear();
    begins_.clear();
    stays_.clear();
    ends_.clear();
}

// Relies on the sort done by the last endStep, and compares keys alone, so p may be otherwise
// unfilled.
bool ContactEvents::touchedBefore(const ContactPair& p) const {
    return std::binary_search(prev_.begin(), prev_.end(), p);
}

void ContactEvents::endStep() {
    std::sort(cur_.begin(), cur_.end());
    int32_t i = 0, j = 0;
    const int32_t np = static_cast<int32_t>(prev_.size()), nc = static_cast<int32_t>(cur_.size());
    // With previous pairs P1, P2 and current P2, P2, P3, this yields end [0,1) for P1, stay [0,2)
    // for P2 and begin [2,3) for P3.
    while (i < np || j < nc) {
        if (j < nc && (i >= np || cur_[j] < prev_[i])) {
            const int32_t e = runEnd(cur_, j);
            begins_.push_back({j, e});
            j = e;
        } else if (j >= nc || prev_[i] < cur_[j]) {
            const int32_t e = runEnd(prev_, i);
            ends_.push_back({i, e});
            i = e;
        } else {
            const int32_t e = runEnd(cur_, j);
            stays_.push_back({j, e});
            j = e;
            i = runEnd(prev_, i);
        }
    }
}

void collectContacts(btCollisionDispatcher& dispatcher, const Colliders& colliders, const Bodies& bodies,
                     ContactEvents& out) {
    out.beginStep();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        // The first point's child indices decide which colliders the whole manifold belongs to.
        const btManifoldPoint& p0 = m->getContactPoint(0);
        int32_t c0 = bodies.colliderOf(m->getBody0(), p0.m_index0);
        int32_t c1 = bodies.colliderOf(m->getBody1(), p0.m_index1);
        if (c0 < 0 || c1 < 0 || c0 == c1) continue;
        // Ordering by slot gives a pair the same key whichever way round Bullet lists it: slots 7
        // and 3 become a = 3, b = 7.
        const bool swap = c0 > c1;
        const ColliderRec& ra = colliders[swap ? c1 : c0];
        const ColliderRec& rb = colliders[swap ? c0 : c1];
        ContactPair pr;
        pr.a = colliderKey(swap ? c1 : c0, ra.gen);
        pr.b = colliderKey(swap ? c0 : c1, rb.gen);
        bool touching = false;
        for (int k = 0; k < np; ++k) touching |= m->getContactPoint(k).getDistance() <= 0;
        // A contact begins on touch and lasts while Bullet keeps its points.
        if (!touching && !out.touchedBefore(pr)) continue;
        pr.ca = ra.comp;
        pr.cb = rb.comp;
        pr.trigger = ra.applied.trigger || rb.applied.trigger;
        // Taken before the points are added, so it is the index of this manifold's first one.
        pr.first = out.pointCount();
        pr.count = np;
        const btCollisionObject* oa = swap ? m->getBody1() : m->getBody0();
        const btCollisionObject* ob = swap ? m->getBody0() : m->getBody1();
        for (int k = 0; k < np; ++k) {
            const btManifoldPoint& mp = m->getContactPoint(k);
            ContactPointRec pt;
            pt.point = sfv((mp.getPositionWorldOnA() + mp.getPositionWorldOnB()) * btScalar(0.5));
            // Bullet's normal points from its second body to its first, so it is flipped when the
            // sides are swapped.
            pt.normal = sfv(swap ? -mp.m_normalWorldOnB : mp.m_normalWorldOnB);
            pt.separation = mp.getDistance();
            pt.impulse = mp.getAppliedImpulse();
            out.addPoint(pt);
        }
        btVector3 at = bt(out.points()[pr.first].point);
        pr.relVel = sfv(velocityAt(ob, at) - velocityAt(oa, at));
        out.addPair(pr);
    }
    out.endStep();
}

}  // namespace sf
