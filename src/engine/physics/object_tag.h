#pragma once
// What every Bullet object of ours carries in its user pointer.
#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace sf {

class Simulation;

// How an object moves; decides which pairs of objects are worth testing at all.
enum class Mobility : uint8_t { Static, Kinematic, Dynamic };

struct ObjTag {
    enum Kind : uint8_t { Body, Static, Trigger } kind = Static;
    Mobility mobility = Mobility::Static;
    bool trigger = false;
    int32_t collider = -1;            // the collider's slot (static or trigger object)
    int32_t body = -1;                // the slot of the body it moves with
    const Simulation* sim = nullptr;  // the world the object belongs to; not owned
};

inline const ObjTag* tagOf(const btCollisionObject* o) {
    return o ? static_cast<const ObjTag*>(o->getUserPointer()) : nullptr;
}

}  // namespace sf
