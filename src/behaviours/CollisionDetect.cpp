/*
 * Passes contact events on to callback lists, filtered by contact kind and by tag. The six engine
 * callbacks each check colliderType, so that only collisions or only triggers get through, then
 * hand the other object and the event's name to CallAction, which invokes the matching list.
 */
#include "behaviours/CollisionDetect.h"

namespace sf {

void CollisionDetect::describe(TypeInfo<CollisionDetect>& t) {
    t.field("colliderType", &CollisionDetect::colliderType)
        .field("Target", &CollisionDetect::Target)
        .field("EnterAction", &CollisionDetect::EnterAction)
        .field("StayEvent", &CollisionDetect::StayEvent)
        .field("ExitEvent", &CollisionDetect::ExitEvent);
}
SF_COMPONENT(CollisionDetect);

void CollisionDetect::OnCollisionEnter(const Collision& c) {
    if (colliderType == CollideType::collision) CallAction("Enter", *c.gameObject);
}
void CollisionDetect::OnCollisionStay(const Collision& c) {
    if (colliderType == CollideType::collision) CallAction("Stay", *c.gameObject);
}
void CollisionDetect::OnCollisionExit(const Collision& c) {
    if (colliderType == CollideType::collision) CallAction("Exit", *c.gameObject);
}
void CollisionDetect::OnTriggerEnter(Collider& other) {
    if (colliderType == CollideType::Trigger) CallAction("Enter", other.gameObject());
}
void CollisionDetect::OnTriggerStay(Collider& other) {
    if (colliderType == CollideType::Trigger) CallAction("Stay", other.gameObject());
}
void CollisionDetect::OnTriggerExit(Collider& other) {
    if (colliderType == CollideType::Trigger) CallAction("Exit", other.gameObject());
}

// Type is matched by its text: anything other than Enter or Stay ends in ExitEvent, so a new event
// name needs its own branch. With no entries in Target nothing is invoked.
void CollisionDetect::CallAction(std::string_view Type, const GameObject& Go) {
    for (const std::string& tag : Target) {
        if (!Go.compareTag(tag)) continue;
        if (Type == "Enter")
            EnterAction.invoke();
        else if (Type == "Stay")
            StayEvent.invoke();
        else
            ExitEvent.invoke();
    }
}

}  // namespace sf
