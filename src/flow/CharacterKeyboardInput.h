#pragma once
// The character input that the movement controller polls: the on-screen joystick or the keyboard
// axes for movement, a held key for jumping.
#include <cstdint>
#include <string>

#include "platform/character.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/joystick.h"

namespace sf {

class CharacterKeyboardInput final : public Component, public ICharacterInput {
public:
    std::string horizontalInputAxis = "Horizontal";
    std::string verticalInputAxis = "Vertical";
    int32_t jumpKey = key::Space;  // jump while held
    bool useRawInput = true;       // axes unsmoothed
    bool usJoystick = false;       // movement from the joystick instead of the axes
    Ref<Joystick> joy;             // when unset: the game flow controller's UI joystick, on creation

    virtual float GetHorizontalMovementInput();
    virtual float GetVerticalMovementInput();
    virtual bool IsJumpKeyPressed();

    static void describe(TypeInfo<CharacterKeyboardInput>& t);

private:
    void Awake() override;
    float horizontal() override { return GetHorizontalMovementInput(); }
    float vertical() override { return GetVerticalMovementInput(); }
    bool jump() override { return IsJumpKeyPressed(); }
};

}  // namespace sf
