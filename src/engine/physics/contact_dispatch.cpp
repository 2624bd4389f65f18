/*
 * Merges a step's begin, stay and end events in key order and turns each into calls on components.
 * dispatch picks the event with the smallest pair key; deliver then handles it once from each
 * collider's side, calling the collider's own object and that of its body. Callbacks run game code
 * that can switch off or destroy colliders in between, so deliver checks registrations again for
 * each side. Contact points handed to a callback sit in one shared buffer that the next collision
 * delivery overwrites.
 */
#include "contact_dispatch.h"

#include "physics_system.h"

namespace sf {

namespace {
constexpr int kMaxPointsPerPair = 16;
}

// Calls the protected contact callbacks of components.
class PhysicsDispatch {
public:
    // Bit of Component::noContact_ for a callback.
    static uint8_t bitOf(bool trigger, ContactPhase ph) {
        // Trigger phases take bits 0 to 2 and collision phases bits 3 to 5, so a collision Stay
        // gives 1 << (1 + 3) = 16.
        return static_cast<uint8_t>(1u << (static_cast<int>(ph) + (trigger ? 0 : 3)));
    }
    // Whether any component that would be called has the callback: else the event is not built.
    static bool listens(const GameObject* go, uint8_t bit) {
        if (!go || !go->activeInHierarchy()) return false;
        for (const auto& p : go->components()) {
            const Component* c = p.get();
            // A set bit in noContact_ rules the component out; one component with it clear is
            // enough to build the event.
            if (!(c->noContact_ & bit) && !c->isTransform_ && c->awoken_ && c->enabled_) return true;
        }
        return false;
    }
    static void trigger(World& w, GameObject& go, Collider& other, ContactPhase ph) {
        static const char* names[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
        each(w, go, bitOf(true, ph), names[static_cast<int>(ph)], [&](Component& c) {
            if (ph == ContactPhase::Begin)
                c.OnTriggerEnter(other);
            else if (ph == ContactPhase::Stay)
                c.OnTriggerStay(other);
            else
                c.OnTriggerExit(other);
        });
    }
    static void collision(World& w, GameObject& go, const Collision& col, ContactPhase ph) {
        static const char* names[] = {"OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"};
        each(w, go, bitOf(false, ph), names[static_cast<int>(ph)], [&](Component& c) {
            if (ph == ContactPhase::Begin)
                c.OnCollisionEnter(col);
            else if (ph == ContactPhase::Stay)
                c.OnCollisionStay(col);
            else
                c.OnCollisionExit(col);
        });
    }

private:
    // Every live, enabled component of the object, each call guarded on its own.
    template <class F>
    static void each(World& w, GameObject& go, uint8_t bit, const char* where, F&& call) {
        const auto& comps = go.components();
        // Indexed, with size() read again on each pass, because a callback may add components and
        // invalidate an iterator.
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            // Tested right before the call, since an earlier callback may have disabled this
            // component or its object.
            if ((c->noContact_ & bit) || c->isTransform_ || !c->awoken_ || !c->isActiveAndEnabled()) continue;
            w.guarded(c, where, [&] { call(*c); });
        }
    }
};

ContactDispatcher::ContactDispatcher(World& w, const PhysicsSystem& sys, const Colliders& colliders,
                                     const Bodies& bodies)
    : world_(w), sys_(sys), colliders_(colliders), bodies_(bodies) {
    scratch_.reserve(kMaxPointsPerPair);
}

// A live pointer is not enough: a collider now in slot 5 with generation 3 fails against a key
// made from slot 5, generation 2.
bool ContactDispatcher::sameRegistration(ColliderKey key, const Collider* c) const {
    if (!c) return false;
    const int32_t id = sys_.idOf(*c);
    if (id < 0) return false;
    return id == slotOf(key) && colliders_[id].gen == generationOf(key);
}

void ContactDispatcher::dispatch(const ContactEvents& ev) {
    const auto &begins = ev.begins(), &stays = ev.stays(), &ends = ev.ends();
    size_t b = 0, s = 0, e = 0;
    // Each pair of colliders is in one array only, so the smallest head is unique.
    auto keyLess = [](const ContactPair& x, const ContactPair* y) { return !y || x < *y; };
    // With heads begin (1,4), stay (1,2) and end (1,3), the stay goes first, then the end, then
    // the begin.
    while (b < begins.size() || s < stays.size() || e < ends.size()) {
        const ContactPair* best = nullptr;
        ContactPhase ph = ContactPhase::Begin;
        if (b < begins.size()) best = &ev.current()[begins[b].first];
        if (s < stays.size() && keyLess(ev.current()[stays[s].first], best)) {
            best = &ev.current()[stays[s].first];
            ph = ContactPhase::Stay;
        }
        // The last comparison, so best need not be updated; end events index the previous step's
        // pairs, not the current ones.
        if (e < ends.size() && keyLess(ev.previous()[ends[e].first], best)) ph = ContactPhase::End;
        if (ph == ContactPhase::Begin)
            deliver(ph, begins[b++], ev.current(), ev);
        else if (ph == ContactPhase::Stay)
            deliver(ph, stays[s++], ev.current(), ev);
        else
            deliver(ph, ends[e++], ev.previous(), ev);
    }
}

void ContactDispatcher::deliver(ContactPhase ph, const ContactEvent& e, const std::vector<ContactPair>& list,
                                const ContactEvents& ev) {
    const ContactPair& pr = list[e.first];
    for (int side = 0; side < 2; ++side) {
        Collider* self = side == 0 ? pr.ca.get() : pr.cb.get();
        Collider* other = side == 0 ? pr.cb.get() : pr.ca.get();
        const ColliderKey selfKey = side == 0 ? pr.a : pr.b, otherKey = side == 0 ? pr.b : pr.a;
        if (!self || !other) continue;
        const uint8_t bit = PhysicsDispatch::bitOf(pr.trigger, ph);
        GameObject* targets[2] = {&self->gameObject(), nullptr};
        // The slot may already hold a later registration here; no callback uses this body until
        // sameRegistration has passed for selfKey.
        const int32_t sb = colliders_[slotOf(selfKey)].body;
        // A body on the collider's own object is left out, or its components would be called
        // twice.
        if (sb >= 0 && bodies_[sb].live && bodies_[sb].go != targets[0]) targets[1] = bodies_[sb].go;
        if (!PhysicsDispatch::listens(targets[0], bit) && !PhysicsDispatch::listens(targets[1], bit))
            continue;
        // A collider switched off (or off and on again) hears nothing more of its old contacts.
        if (!sameRegistration(selfKey, self)) continue;
        // An End still goes out when the other collider has been switched off, as long as it
        // exists.
        if (ph != ContactPhase::End && !sameRegistration(otherKey, other)) continue;
        if (pr.trigger) {
            for (GameObject* g : targets)
                if (g && g->activeInHierarchy()) PhysicsDispatch::trigger(world_, *g, *other, ph);
            continue;
        }
        Collision col;
        col.collider = other;
        col.gameObject = &other->gameObject();
        col.transform = &other->transform();
        // At an End the other collider may be unregistered and have no slot to look up; rigidbody
        // then keeps its default.
        if (sameRegistration(otherKey, other)) {
            const int32_t ob = colliders_[sys_.idOf(*other)].body;
            if (ob >= 0 && bodies_[ob].live) col.rigidbody = bodies_[ob].comp;
        }
        scratch_.clear();
        // The point array belongs to the current step, so an End is delivered with no contacts.
        if (ph != ContactPhase::End) {
            // Stored normals run from b to a and relVel is b minus a, which suits a's side; b's
            // side sees both negated.
            const float sign = side == 0 ? 1.0f : -1.0f;
            col.relativeVelocity = pr.relVel * sign;
            for (int32_t m = e.first; m < e.last; ++m)
                for (int32_t k = 0; k < list[m].count; ++k) {
                    const ContactPointRec& pt = ev.points()[list[m].first + k];
                    // The impulse sums all points, while the contact list stops at 16: with 20
                    // points, the last 4 count here only.
                    col.impulse += pt.normal * (pt.impulse * sign);
                    if (scratch_.size() < kMaxPointsPerPair)
                        scratch_.push_back({pt.point, pt.normal * sign, pt.separation, self, other});
                }
        }
        col.contactCount = static_cast<int32_t>(scratch_.size());
        col.contacts = scratch_.data();
        for (GameObject* g : targets)
            if (g && g->activeInHierarchy()) PhysicsDispatch::collision(world_, *g, col, ph);
    }
}

}  // namespace sf
