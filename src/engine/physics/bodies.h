#pragma once
// Rigid bodies: the Bullet body built from a Rigidbody and the colliders it carries, its fields
// applied to Bullet, and its pose synced with its transform around each step.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "colliders.h"
#include "data_warnings.h"
#include "object_tag.h"
#include "platform/physics.h"
#include "simulation.h"
#include "slot_table.h"

namespace sf {

struct BodyRec {
    // Bits of `warned`: each bad field is reported once per body.
    enum Warned : uint8_t {
        BadMass = 1,
        BadDrag = 2,
        BadAngularDrag = 4,
        BadSleep = 8,
        BadCcd = 16,
        InvalidPose = 32,
    };
    // The component's fields as last applied.
    struct Params {
        float mass = -1, drag = 0, angularDrag = 0;
        bool useGravity = true, kinematic = false;
        int32_t constraints = 0;
        int32_t ccd = 0;
        float ccdT = 0, ccdR = 0, sleepL = 0, sleepA = 0;
        float friction = 0, bounce = 0;
        bool operator==(const Params&) const = default;
    };
    Rigidbody* comp = nullptr;  // not owned; unregisters itself before it goes
    Transform* xf = nullptr;    // comp's transform and object, fixed for its life
    GameObject* go = nullptr;
    uint32_t gen = 1;
    bool live = false;
    bool inWorld = false, shapeDirty = true;
    Params applied;
    int32_t layer = -1;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;  // when the body is not one centred shape
    std::unique_ptr<btCollisionShape> empty;    // for a body without solid colliders
    btCollisionShape* shape = nullptr;          // one of the above or the single collider's shape
    std::vector<int32_t> solids, triggers;      // collider slots; solids in compound child order
    float size = 0.1f;                          // m, smallest half extent, for automatic CCD
    int depth = 0;                              // of its transform, for parent-first order
    int32_t parentBody = -1;                    // the body on the parent transform, if any
    // The pose written after the last step (at pass `wroteAt`), and whether the transform and all
    // above it are unscaled, so children can be written against it without walking up the tree.
    uint32_t wroteAt = 0;
    bool unscaled = false;
    Vec3 wroteP;
    Quat wroteQ;
    bool moveP = false, moveQ = false;  // kinematic move targets pending
    Vec3 targetP;
    Quat targetQ;
    ObjTag tag;
    uint8_t warned = 0;
    // A reused slot keeps its lists' room; a ragdoll part has a solid or two.
    void reserveBuffers() {
        solids.reserve(4);
        triggers.reserve(2);
    }
    void takeBuffers(BodyRec& old) {
        solids.swap(old.solids);
        triggers.swap(old.triggers);
        solids.clear();
        triggers.clear();
    }
};

class Bodies : public SlotTable<BodyRec> {
public:
    Bodies(Simulation& sim, Colliders& colliders, DataWarnings& log);

    int32_t add(Rigidbody& rb);
    // Joints on the body must be gone first; its colliders become static until the next flush.
    void remove(int32_t i);
    void setMoveTarget(int32_t i, const Vec3* p, const Quat* q);

    // Gathers the body's colliders into its shape and (re)adds it to the world.
    void rebuild(int32_t bi);
    // Writes the component's fields to Bullet when they changed (always when forced).
    void apply(BodyRec& b, bool force);
    // Live bodies in parent-first order, for the syncs below.
    void sortOrder();
    const std::vector<int32_t>& order() const { return order_; }
    // Field edits since the last step; true when a body needs rebuilding (layer change).
    bool checkFields();

    // Transforms written by code teleport their bodies; kinematic move targets apply.
    void syncMoved();
    // Drag as the step's own velocity scaling: v *= 1 - min(1, drag·h).
    void applyDrag(float h);
    // Transforms follow the bodies that moved.
    void syncAfterStep();

    // The collider slot behind a Bullet object of this world (a compound's child), or -1.
    int32_t colliderOf(const btCollisionObject* o, int child) const;

private:
    Simulation& sim_;
    Colliders& colliders_;
    DataWarnings& log_;
    std::vector<int32_t> order_;  // live bodies, parents before children
    uint32_t pass_ = 0;           // syncAfterStep calls, for BodyRec::wroteAt
};

}  // namespace sf
