#pragma once
// Relays its object's contacts with objects carrying one of a set of tags to bound callback lists:
// begin, continue and end of either collision contacts or trigger contacts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"

namespace sf {

enum class CollideType : int32_t { collision = 0, Trigger = 1 };
SF_ENUM_NAMES(CollideType, collision, Trigger)

class CollisionDetect final : public Component {
public:
    CollideType colliderType = CollideType::collision;
    std::vector<std::string> Target;  // tags whose contacts are relayed; a tag listed twice raises twice
    CallbackList EnterAction;
    CallbackList StayEvent;
    CallbackList ExitEvent;

    static void describe(TypeInfo<CollisionDetect>& t);

private:
    void OnCollisionEnter(const Collision& c) override;
    void OnCollisionStay(const Collision& c) override;
    void OnCollisionExit(const Collision& c) override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void CallAction(std::string_view Type, const GameObject& Go);
};

}  // namespace sf
