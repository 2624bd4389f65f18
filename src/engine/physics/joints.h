#pragma once
// Joints: Bullet constraints between two bodies (or a body and the world), built once both are
// simulated and rebuilt when either is.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

#include "bodies.h"
#include "data_warnings.h"
#include "platform/physics.h"
#include "simulation.h"
#include "slot_table.h"

namespace sf {

class PhysicsSystem;

struct JointRec {
    enum Kind : uint8_t { Character, Hinge, Fixed } kind = Character;
    enum Warned : uint8_t { NoOwnBody = 1, ConnectedToItself = 2 };
    Joint* comp = nullptr;  // not owned; unregisters itself before it goes
    uint32_t gen = 1;
    bool live = false;
    std::unique_ptr<btTypedConstraint> c;  // null until both bodies are simulated
    int32_t a = -1, b = -1;                // slots of the connected body (-1: the world) and of its own
    uint32_t genA = 0, genB = 0;
    uint8_t warned = 0;
};

class Joints : public SlotTable<JointRec> {
public:
    Joints(const PhysicsSystem& sys, Simulation& sim, Bodies& bodies, DataWarnings& log);

    int32_t add(Joint& j);
    // True when a constraint went (what was built around it needs a flush).
    bool remove(int32_t i);
    // Takes the constraint out of the world; true when there was one (it is rebuilt later).
    bool destroy(JointRec& j);
    // Constraints that use the body; true when any went.
    bool destroyAttached(int32_t body);
    // Builds the constraints still missing whose bodies are both simulated; h is the fixed step.
    void createPending(float h);
    // Limits and motors from the components' fields; h is the step they act over.
    void apply(JointRec& j, float h);
    void applyAll(float h);

private:
    void tryCreate(int32_t ji, float h);

    const PhysicsSystem& sys_;
    Simulation& sim_;
    Bodies& bodies_;
    DataWarnings& log_;
};

}  // namespace sf
