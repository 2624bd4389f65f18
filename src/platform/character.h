#pragma once
// Character movement: a kinematic walker with gravity and jumps, steered by a polled input source.
#include <vector>

#include "platform/engine.h"

namespace sf {

// What a movement controller polls every physics step. A game component implements it.
class ICharacterInput {
public:
    virtual float horizontal() = 0;  // sideways, -1..1
    virtual float vertical() = 0;    // forward, -1..1
    virtual bool jump() = 0;         // jump key held

protected:
    ~ICharacterInput() = default;
};

// Subscribers of a movement event: a function and its context, called with a velocity.
class CharacterEvent {
public:
    using Fn = void (*)(void* ctx, Vec3 velocity);
    // Adding a subscriber that is already there does nothing.
    void add(Fn fn, void* ctx);
    void remove(Fn fn, void* ctx);
    template <auto Method, class C>
    void add(C* obj) {
        add(&thunk<Method, C>, obj);
    }
    template <auto Method, class C>
    void remove(C* obj) {
        remove(&thunk<Method, C>, obj);
    }
    size_t size() const;
    // Calls every subscriber in order; subscribers may add or remove subscribers meanwhile.
    void raise(Vec3 velocity);

private:
    template <auto Method, class C>
    static void thunk(void* ctx, Vec3 v) {
        (static_cast<C*>(ctx)->*Method)(v);
    }
    struct Sub {
        Fn fn;
        void* ctx;
    };
    std::vector<Sub> subs_;
    int raising_ = 0;
};

// Ground below a point: the physics module can install a ray probe per world. Returns whether
// ground lies within `maxDistance` below `origin`, and its height.
using GroundProbe = bool (*)(void* ctx, Vec3 origin, float maxDistance, float& groundY);

// Walks on the ground (y = groundHeight, or a probe), falls with gravity, jumps while the jump key is
// held (up to jumpDuration), turns toward its horizontal motion. Moves in the physics step.
class CharacterMovement final : public Component {
public:
    float movementSpeed = 7;    // metres per second at full input
    float airControlRate = 2;   // how fast the air velocity follows the input (per second)
    float jumpSpeed = 10;       // upward speed while the jump lasts
    float jumpDuration = 0.2f;  // seconds the jump key keeps the upward speed
    float gravity = 30;         // metres per second squared
    float turnSpeed = 500;      // degrees per second toward the motion
    bool turnTowardMovement = true;
    float groundHeight = 0;          // the ground plane's y when no probe is installed
    Ref<Transform> cameraTransform;  // when set, input is relative to this camera's heading

    CharacterEvent onJump;  // the velocity the jump starts with
    CharacterEvent onLand;  // the velocity at touchdown

    // Registers the input source; `owner` is the component that implements it (checked each use).
    void setInput(Component& owner, ICharacterInput& input);
    template <class T>
    void setInput(T& component) {
        setInput(static_cast<Component&>(component), static_cast<ICharacterInput&>(component));
    }

    bool isGrounded() const { return grounded_; }
    bool isJumping() const { return jumping_; }
    Vec3 velocity() const { return velocity_; }

    static void setGroundProbe(World& w, GroundProbe probe, void* ctx);
    static void describe(TypeInfo<CharacterMovement>& t);

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    ICharacterInput* input();
    bool groundBelow(Vec3 p, float maxDistance, float& y) const;
    Ref<Component> inputOwner_;
    ICharacterInput* input_ = nullptr;
    Vec3 velocity_;
    bool grounded_ = true;
    bool jumping_ = false;
    bool jumpLocked_ = false;  // the key must be let go between jumps
    float jumpTime_ = 0;
};

}  // namespace sf
