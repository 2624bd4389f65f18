#pragma once
// Colliders: the fields read from components, the Bullet shapes built from them, and the objects
// of static colliders and of triggers (a body's solid colliders are shapes of the body instead).
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data_warnings.h"
#include "object_tag.h"
#include "platform/physics.h"
#include "simulation.h"
#include "slot_table.h"

namespace sf {

class Bodies;

struct ColliderRec {
    enum Kind : uint8_t { Box, Sphere, Capsule, Plane } kind = Box;
    // Bits of `warned`: each bad field is reported once per collider.
    enum Warned : uint8_t {
        BadSize = 1,
        BadDirection = 2,
        PlaneOnBody = 4,
        NotFinite = 8,
        NegativeMaterial = 16
    };
    // The component's fields as last applied, bad values already replaced.
    struct Params {
        Vec3 dims, center;  // m, before scale
        float radius = 0, height = 0;
        int32_t direction = 1;
        bool trigger = false;
        float friction = 0, bounce = 0;
        bool operator==(const Params&) const = default;
    };
    // The component's fields as last read, bit for bit: an unchanged collider costs a few
    // compares per step instead of a full read.
    using Raw = std::array<uint32_t, 9>;
    Collider* comp = nullptr;  // not owned; unregisters itself before it goes
    Transform* xf = nullptr;   // comp's transform and object, fixed for its life
    GameObject* go = nullptr;
    uint32_t gen = 1;
    bool live = false;
    Params applied;
    Raw raw{};
    Vec3 scale;  // lossy scale the shape was built with
    bool shapeDirty = true;
    int32_t layer = -1;
    std::unique_ptr<btCollisionShape> shape;
    int32_t body = -1;                               // owning body's slot, -1 when static
    int32_t childIndex = -1;                         // in the owner's compound shape
    std::unique_ptr<btCollisionObject> obj;          // static or trigger object of its own
    btTransform local = btTransform::getIdentity();  // relative to the owner's pose
    ObjTag tag;
    uint8_t warned = 0;
};

class Colliders : public SlotTable<ColliderRec> {
public:
    Colliders(Simulation& sim, DataWarnings& log);

    int32_t add(Collider& c);
    void remove(int32_t i);
    // Takes the collider's own object out of the world.
    void detach(ColliderRec& c);

    // Reads a collider's fields, replacing values that would poison the simulation; true when
    // they differ from those applied.
    bool readParams(ColliderRec& c);
    // Field, scale or layer edits since the collider was built.
    bool changedSinceBuilt(ColliderRec& c);
    // Marks every live collider with such edits for rebuilding; true when there was one.
    bool markChanged();
    void buildShape(ColliderRec& c);
    void placeStatic(ColliderRec& c);
    void placeTrigger(ColliderRec& c, const btTransform& bodyPose);
    // Colliders whose transforms code moved: static ones move, a body's children reshape it.
    void syncMoved(Bodies& bodies);

    // The owner's compound may still point at a replaced shape until its next rebuild.
    void retire(std::unique_ptr<btCollisionShape> s) { retired_.push_back(std::move(s)); }
    void freeRetired() { retired_.clear(); }

private:
    Simulation& sim_;
    DataWarnings& log_;
    std::vector<std::unique_ptr<btCollisionShape>> retired_;  // shapes freed at the next flush
};

}  // namespace sf
