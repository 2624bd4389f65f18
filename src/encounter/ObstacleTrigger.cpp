/*
 * Passes an entering collider on to the level in LevelScript::init when it is tagged "Obstacle",
 * ignoring other tags.
 */
#include "encounter/ObstacleTrigger.h"

#include "encounter/LevelScript.h"

namespace sf {

void ObstacleTrigger::describe(TypeInfo<ObstacleTrigger>&) {}
SF_COMPONENT(ObstacleTrigger);

void ObstacleTrigger::OnTriggerEnter(Collider& other) {
    if (other.gameObject().compareTag("Obstacle")) LevelScript::init->HitObstacle();
}

}  // namespace sf
