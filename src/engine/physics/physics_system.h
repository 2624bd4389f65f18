#pragma once
// Engine side of physics: one Bullet world per World, stepped once per fixed step by the frame.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace sf {

// What every Bullet object of ours carries in its user pointer.
struct ObjTag {
    enum Kind : uint8_t { Body, Static, Trigger } kind = Static;
    uint8_t mobility = 0;  // 0 static, 1 kinematic, 2 dynamic
    bool trigger = false;
    int32_t collider = -1;  // the collider (static or trigger object)
    int32_t body = -1;      // the body it moves with
    PhysicsSystem* sys = nullptr;
};

class PhysicsSystem final : public Service {
public:
    explicit PhysicsSystem(World& w);
    ~PhysicsSystem() override;

    void physicsStep(float h) override;

    // Registration from components (OnEnable / OnDisable).
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addJoint(Joint& j);
    void removeJoint(Joint& j);

    // The Bullet body of a registered component after pending changes are built, or null.
    btRigidBody* bodyOf(const Rigidbody& rb);
    btTypedConstraint* constraintOf(const Joint& j);
    Rigidbody* attachedBody(const Collider& c);
    void setMoveTarget(const Rigidbody& rb, const Vec3* p, const Quat* q);
    bool raycast(Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance, int32_t layerMask,
                 QueryTriggerInteraction q);

    struct Settings {
        Vec3 gravity{0, -9.81f, 0};
        int32_t iterations = 10;
        bool hitTriggers = true;
        CombineMode friction = CombineMode::Average, bounce = CombineMode::Average;
        float sleepTime = 2.0f;
        uint32_t matrix[32];  // matrix[a] bit b: layers a and b collide
    };
    const Settings& settings() const { return set_; }
    void setGravity(Vec3 g);
    void setIterations(int32_t n);
    void setHitTriggers(bool on) { set_.hitTriggers = on; }
    void setCombine(CombineMode f, CombineMode b) {
        set_.friction = f;
        set_.bounce = b;
    }
    void setSleepTime(float s);
    void setLayerCollision(int32_t a, int32_t b, bool collide);
    void resetLayerMatrix();  // matrix only; call refilter() for objects already in the world
    void refilter() { refilterAll(); }
    World& world() { return world_; }

    // Steps taken; tests and benchmarks read it.
    int64_t steps() const { return steps_; }
    btDiscreteDynamicsWorld& bullet() { return *dyn_; }

private:
    friend class PhysicsDispatch;
    struct ColliderRec;
    struct BodyRec;
    struct JointRec;
    struct PairRec;
    struct PointRec;

    void flush();
    void syncBeforeStep(float h);
    void syncAfterStep();
    void collectContacts();
    void dispatchContacts();
    void buildShape(ColliderRec& c);
    void rebuildBody(int32_t bi);
    void applyBody(BodyRec& b, bool force);
    bool readParams(ColliderRec& c);
    void checkParams();
    void applyJoint(JointRec& j, float h);
    bool sameRegistration(uint64_t key, const Collider* c) const;
    void deliver(int phase, size_t first, size_t last, const std::vector<PairRec>& list);
    void syncMoved();
    void placeStatic(ColliderRec& c);
    void placeTrigger(ColliderRec& c, const btTransform& bodyPose);
    void addObject(btCollisionObject* o, int32_t layer, bool isBody);
    void removeObject(btCollisionObject* o, bool isBody);
    void destroyJoint(JointRec& j);
    void tryCreateJoint(int32_t ji);
    void refilterAll();
    int32_t layerOf(const GameObject& go);
    void warn(const Component& c, const std::string& what);
    int32_t colliderOf(const btCollisionObject* o, int childIndex) const;

    World& world_;
    Settings set_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dyn_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<std::unique_ptr<ColliderRec>> colliders_;
    std::vector<std::unique_ptr<BodyRec>> bodies_;
    std::vector<std::unique_ptr<JointRec>> joints_;
    std::vector<int32_t> freeColliders_, freeBodies_, freeJoints_;
    std::vector<int32_t> bodyOrder_;                          // live bodies, parents before children
    std::vector<std::unique_ptr<btCollisionShape>> retired_;  // shapes freed at the next flush
    bool dirty_ = false;
    bool badLayerWarned_ = false;  // one line per world, not one per step

    std::vector<PairRec> prev_, cur_;
    std::vector<PointRec> points_;
    std::vector<ContactPoint> scratch_;
    int64_t steps_ = 0;
};

}  // namespace sf
