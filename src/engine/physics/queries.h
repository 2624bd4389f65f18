#pragma once
// Ray casts against the objects of one world.
#include <cstdint>

#include "bodies.h"
#include "colliders.h"
#include "platform/physics.h"
#include "simulation.h"

namespace sf {

// Nearest hit on the layers of mask from origin along the unit dir within maxDistance (m); the
// world must be in sync with the transforms already.
bool castRay(Simulation& sim, const Colliders& colliders, const Bodies& bodies, Vec3 origin, Vec3 dir,
             float maxDistance, uint32_t mask, bool triggers, RaycastHit& hit);

}  // namespace sf
