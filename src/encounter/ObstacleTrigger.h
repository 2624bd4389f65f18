#pragma once
// On a walker's trigger: touching an object tagged "Obstacle" makes the level's couple fall.
#include "platform/engine.h"
#include "platform/physics.h"

namespace sf {

class ObstacleTrigger final : public Component {
public:
    static void describe(TypeInfo<ObstacleTrigger>& t);

private:
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace sf
