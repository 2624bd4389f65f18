#pragma once
// Animates the player character's walking speed from the joystick and fires its jump animation
// when the movement controller reports a jump.
#include "flow/CharacterKeyboardInput.h"
#include "platform/animation.h"
#include "platform/character.h"
#include "platform/engine.h"

namespace sf {

class PlayerManager final : public Component {
public:
    Ref<CharacterKeyboardInput> input;
    Ref<Animator> CharacterAnimatore;   // float "Speed", trigger "jump"
    Ref<CharacterMovement> controller;  // the one on this object, taken on creation

    static void describe(TypeInfo<PlayerManager>& t);

private:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnJump(Vec3 velocity);
    void OnLand(Vec3 velocity);
};

}  // namespace sf
