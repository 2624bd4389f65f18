#pragma once
// Components: the behaviour on a GameObject. Derive from Component, override the callbacks you need
// (Awake, Start, Update ...), register it with SF_COMPONENT (see world.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace sf {

class World;
class GameObject;
class Transform;
class Time;
class Input;
class Settings;
class Log;
class Random;
class Collider;
struct Collision;
struct TypeDesc;
struct SourceInfo;

/// Behaviour attached to a GameObject, which owns it; destroyed with it or by World::destroy.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;
    GameObject& gameObject() const { return *go_; }
    Transform& transform() const;
    World& world() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    /// Enabled, and its object and every ancestor active: only then do the frame callbacks run.
    bool isActiveAndEnabled() const;
    /// The registered type, or null for unregistered helper components.
    const TypeDesc* type() const { return type_; }
    std::string typeName() const;
    /// The file entry it was built from (engine/data/source.h); null when added by code.
    const std::shared_ptr<const SourceInfo>& source() const { return source_; }
    void setSource(std::shared_ptr<const SourceInfo> s) { source_ = std::move(s); }

    /// Runs the body at once up to its first wait; the routine then belongs to this component and ends
    /// with it or when its object is deactivated. On an inactive object it does not run (one log line).
    RoutineHandle startRoutine(Routine r);
    void stopRoutine(RoutineHandle h);  ///< harmless for a routine that has ended
    void stopAllRoutines();

    /// Shortcuts to the world's services, valid while the component lives.
    Time& time() const;
    Input& input() const;
    Settings& settings() const;
    Log& log() const;
    Random& random() const;
    void debugLog(std::string_view line) const;
    // A debug line about a problem the player must see in a quiet run too (saved or scene data the
    // game had to work around).
    void alertLog(std::string_view line) const;

    template <class T>
    T* getComponent() const;

protected:
    /// Engine callbacks, in the order the world calls them. What one throws costs one log line and
    /// the rest of that callback; the frame goes on.
    /// Once, before Awake, when the object's tree is complete, whether or not the object is active:
    /// make here what the first activation would otherwise allocate in the middle of a level.
    virtual void Prepare() {}
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The defaults do nothing but note it, so the world stops calling a callback a type does not have
    // (most components have no per-step work, and the physics step runs hundreds of times a second).
    virtual void FixedUpdate() { noFixedUpdate_ = true; }
    virtual void Update() { noUpdate_ = true; }
    virtual void LateUpdate() { noLateUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Contact callbacks mark themselves the same way: the ragdoll's bones touch the ground every step.
    virtual void OnTriggerEnter(Collider&) { noContact_ |= 1; }
    virtual void OnTriggerStay(Collider&) { noContact_ |= 2; }
    virtual void OnTriggerExit(Collider&) { noContact_ |= 4; }
    virtual void OnCollisionEnter(const Collision&) { noContact_ |= 8; }
    virtual void OnCollisionStay(const Collision&) { noContact_ |= 16; }
    virtual void OnCollisionExit(const Collision&) { noContact_ |= 32; }

private:
    friend class World;
    friend class GameObject;
    friend class PhysicsDispatch;
    GameObject* go_ = nullptr;
    const TypeDesc* type_ = nullptr;
    std::shared_ptr<const SourceInfo> source_;
    bool enabled_ = true;
    bool prepared_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool noFixedUpdate_ = false, noUpdate_ = false, noLateUpdate_ = false;  // set by the empty defaults
    uint8_t noContact_ = 0;       // one bit per contact callback, in the order above
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
    bool isTransform_ = false;
    uint32_t routines_ = 0;  // live routines owned, so deactivation skips the scan when none
};

}  // namespace sf
