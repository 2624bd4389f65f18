#pragma once
// On a ragdoll body: a trampoline it touches throws it up again in proportion to its speed; the
// bounce and every touch of the ground show their pooled effects.
#include "platform/engine.h"
#include "platform/physics.h"

namespace sf {

class RagDollScript final : public Component {
public:
    Ref<Rigidbody> rb;    // receives the trampoline's impulse
    int32_t Bounces = 0;  // trampolines met so far, for the flight's figures
    static void describe(TypeInfo<RagDollScript>& t);

private:
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& c) override;
};

}  // namespace sf
