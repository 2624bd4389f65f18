#pragma once
// Contacts of one step as plain arrays: the pairs of colliders touching after the step, diffed
// against the step before into begin, stay and end events. No game code runs here; everything
// it holds is valid until the next step.
#include <cstdint>
#include <vector>

#include "platform/physics.h"

class btCollisionDispatcher;

namespace sf {

class Colliders;
class Bodies;

// A collider registration: (slot << 32) | generation, so a reused slot is a new collider.
using ColliderKey = uint64_t;
inline ColliderKey colliderKey(int32_t slot, uint32_t gen) {
    return (static_cast<uint64_t>(slot) << 32) | gen;
}
inline int32_t slotOf(ColliderKey k) {
    return static_cast<int32_t>(k >> 32);
}
inline uint32_t generationOf(ColliderKey k) {
    return static_cast<uint32_t>(k & 0xffffffffu);
}

struct ContactPointRec {
    Vec3 point;        // world
    Vec3 normal;       // from b towards a
    float separation;  // m, negative when penetrating
    float impulse;     // N·s along the normal this step
};

// One manifold between two colliders, a's key below b's. A pair of colliders may have several.
struct ContactPair {
    ColliderKey a, b;
    Ref<Collider> ca, cb;  // unset when the collider is gone
    bool trigger;          // either side is a trigger
    int32_t first, count;  // its points in ContactEvents::points()
    Vec3 relVel;           // m/s, b's velocity minus a's at the first point
    bool operator<(const ContactPair& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// The manifolds [first, last) of one pair of colliders: in current() for begin and stay events,
// in previous() for end events.
struct ContactEvent {
    int32_t first, last;
};

enum class ContactPhase : uint8_t { Begin, Stay, End };

class ContactEvents {
public:
    ContactEvents();

    // Starts a step's collection: this step's pairs become the previous ones.
    void beginStep();
    // Whether the pair touched after the previous step (pairs that did last while Bullet keeps
    // their points, even apart).
    bool touchedBefore(const ContactPair& p) const;
    void addPoint(const ContactPointRec& p) { points_.push_back(p); }
    int32_t pointCount() const { return static_cast<int32_t>(points_.size()); }
    void addPair(const ContactPair& p) { cur_.push_back(p); }
    // Orders this step's pairs by key and diffs them with the previous step's.
    void endStep();

    // Each in key order; every pair of colliders is in exactly one of the three.
    const std::vector<ContactEvent>& begins() const { return begins_; }
    const std::vector<ContactEvent>& stays() const { return stays_; }
    const std::vector<ContactEvent>& ends() const { return ends_; }
    const std::vector<ContactPair>& current() const { return cur_; }
    const std::vector<ContactPair>& previous() const { return prev_; }
    const std::vector<ContactPointRec>& points() const { return points_; }
    const ContactPair& pairOf(ContactPhase ph, const ContactEvent& e) const {
        return ph == ContactPhase::End ? prev_[e.first] : cur_[e.first];
    }

private:
    std::vector<ContactPair> prev_, cur_;
    std::vector<ContactPointRec> points_;  // of cur_
    std::vector<ContactEvent> begins_, stays_, ends_;
};

// Reads Bullet's manifolds after a step into the events.
void collectContacts(btCollisionDispatcher& dispatcher, const Colliders& colliders, const Bodies& bodies,
                     ContactEvents& out);

}  // namespace sf
