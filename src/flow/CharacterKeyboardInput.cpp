/*
 * Answers the movement controller's polls from either the joystick or the named input axes, chosen
 * on every call, so usJoystick can be switched during play. Jumping reads its key in both modes.
 */
#include "flow/CharacterKeyboardInput.h"

#include "flow/GameManager.h"

namespace sf {

void CharacterKeyboardInput::describe(TypeInfo<CharacterKeyboardInput>& t) {
    t.field("horizontalInputAxis", &CharacterKeyboardInput::horizontalInputAxis)
        .field("verticalInputAxis", &CharacterKeyboardInput::verticalInputAxis)
        .field("jumpKey", &CharacterKeyboardInput::jumpKey)
        .field("useRawInput", &CharacterKeyboardInput::useRawInput)
        .field("usJoystick", &CharacterKeyboardInput::usJoystick)
        .field("joy", &CharacterKeyboardInput::joy);
}
SF_COMPONENT(CharacterKeyboardInput);

// Runs whichever source is chosen. With joy unset, GameManager::inst and its UI.Joystick must
// already be there, so the manager has to wake first.
void CharacterKeyboardInput::Awake() {
    if (!joy) joy = GameManager::inst->UI.Joystick->getComponent<Joystick>();
}

float CharacterKeyboardInput::GetHorizontalMovementInput() {
    if (usJoystick) return joy->direction().x;
    return useRawInput ? input().axisRaw(horizontalInputAxis) : input().axis(horizontalInputAxis);
}

float CharacterKeyboardInput::GetVerticalMovementInput() {
    if (usJoystick) return joy->direction().y;
    return useRawInput ? input().axisRaw(verticalInputAxis) : input().axis(verticalInputAxis);
}

bool CharacterKeyboardInput::IsJumpKeyPressed() {
    return input().key(jumpKey);
}

}  // namespace sf
