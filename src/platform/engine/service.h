#pragma once
// World services: engine subsystems (physics, drawing, audio ...) hooked into the frame. Derive from
// Service, override the hooks you need; World::service<T>() creates one per world on first use.

namespace sf {

class GameObject;

/// Owned by its world (World::service<T>), destroyed after every object's destruction callbacks.
class Service {
public:
    virtual ~Service() = default;
    virtual void physicsStep(float /*h*/) {}  // after per-physics-step callbacks
    virtual void afterInput() {}              // after input sampling, before first-frame callbacks
    virtual void animate() {}                 // after per-frame routines, before late callbacks
    virtual void afterLate() {}               // after late callbacks
    virtual void render() {}                  // drawing
    virtual void frameEnd() {}                // after end-of-frame routines, before destruction
    virtual void objectDestroyed(GameObject&) {}
    int order = 0;  // lower runs first within a hook
};

}  // namespace sf
