/*
 * Awake looks up the controller before OnEnable subscribes to its events, and OnDisable undoes
 * that, so jumps reach the animator only while this component is enabled; Update sends the speed
 * separately each frame.
 */
#include "flow/PlayerManager.h"

namespace sf {

void PlayerManager::describe(TypeInfo<PlayerManager>& t) {
    t.field("input", &PlayerManager::input)
        .field("CharacterAnimatore", &PlayerManager::CharacterAnimatore)
        .field("controller", &PlayerManager::controller);
}
SF_COMPONENT(PlayerManager);

void PlayerManager::Awake() {
    controller = getComponent<CharacterMovement>();
}

void PlayerManager::OnEnable() {
    controller->onLand.add<&PlayerManager::OnLand>(this);
    controller->onJump.add<&PlayerManager::OnJump>(this);
}

void PlayerManager::OnDisable() {
    // A controller destroyed first took its subscriptions with it.
    if (!controller) return;
    controller->onLand.remove<&PlayerManager::OnLand>(this);
    controller->onJump.remove<&PlayerManager::OnJump>(this);
}

void PlayerManager::Update() {
    // Length alone counts, whatever the heading: a direction of (0.6, 0.8) sets Speed to 1.
    CharacterAnimatore->setFloat("Speed", input->joy->direction().magnitude());
}

void PlayerManager::OnJump(Vec3) {
    CharacterAnimatore->setTrigger("jump");
}

void PlayerManager::OnLand(Vec3) {}

}  // namespace sf
