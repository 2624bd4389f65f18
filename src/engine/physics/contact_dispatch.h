#pragma once
// Turns a step's contact events into the trigger and collision callbacks of components, on the
// objects of both colliders and on the object of the body each collider moves with.
#include <vector>

#include "bodies.h"
#include "colliders.h"
#include "contacts.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace sf {

class PhysicsSystem;

class ContactDispatcher {
public:
    ContactDispatcher(World& w, const PhysicsSystem& sys, const Colliders& colliders, const Bodies& bodies);
    // In key order across the three arrays, so callbacks run in the same order every run.
    void dispatch(const ContactEvents& ev);

private:
    void deliver(ContactPhase ph, const ContactEvent& e, const std::vector<ContactPair>& list,
                 const ContactEvents& ev);
    // The collider is still the registration the key was made from.
    bool sameRegistration(ColliderKey key, const Collider* c) const;

    World& world_;
    const PhysicsSystem& sys_;
    const Colliders& colliders_;
    const Bodies& bodies_;
    std::vector<ContactPoint> scratch_;  // what a Collision points at during its callback
};

}  // namespace sf
