#pragma once
// Turns its object every frame so that its forward axis points at the main camera, kept upright.
#include "platform/engine.h"

namespace sf {

class lookAtCamera final : public Component {
public:
    static void describe(TypeInfo<lookAtCamera>& t);

private:
    void Update() override;
};

}  // namespace sf
