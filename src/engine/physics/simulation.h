#pragma once
// The Bullet world of one World: its settings, the layer filter and combine rules its pairs go
// through, and the step itself.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

#include "platform/physics.h"

namespace sf {

class Simulation {
public:
    struct Settings {
        Vec3 gravity{0, -9.81f, 0};  // m/s²
        int32_t iterations = 10;     // solver iterations per step, 1..1000
        bool hitTriggers = true;     // whether queries hit triggers unless told otherwise
        CombineMode friction = CombineMode::Average, bounce = CombineMode::Average;
        float sleepTime = 2.0f;  // s below a body's thresholds before it sleeps
        uint32_t matrix[32];     // matrix[a] bit b: layers a and b collide
    };

    Simulation();
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    const Settings& settings() const { return set_; }
    void setGravity(Vec3 g);  // BadData unless finite
    void setIterations(int32_t n);
    void setHitTriggers(bool on) { set_.hitTriggers = on; }
    void setCombine(CombineMode f, CombineMode b) {
        set_.friction = f;
        set_.bounce = b;
    }
    void setSleepTime(float s);
    // True when the matrix changed: objects already in the world then need refilter().
    bool setLayerCollision(int32_t a, int32_t b, bool collide);
    void resetLayerMatrix();

    // Objects stay owned by the caller and must be removed before they go.
    void add(btCollisionObject* o, int32_t layer, bool isBody);
    void remove(btCollisionObject* o, bool isBody);
    void updateAabb(btCollisionObject* o) { dyn_->updateSingleAabb(o); }

    // One Bullet step of exactly h seconds.
    void step(float h);

    btDiscreteDynamicsWorld& dynamics() { return *dyn_; }
    const btDiscreteDynamicsWorld& dynamics() const { return *dyn_; }
    btCollisionDispatcher& dispatcher() { return *dispatcher_; }

private:
    Settings set_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dyn_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
};

}  // namespace sf
