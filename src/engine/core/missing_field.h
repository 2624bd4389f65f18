#pragma once
// Which data field a missing reference came from, so the fault line can name it.
#include <string>

#include "platform/engine.h"

namespace sf {

struct MissingField {
    Component* owner = nullptr;  // the component whose field it is
    std::string name;            // "GameManager.UI.CorsurImage"
};

// Looks `ref` up among the fields of `failing`, then of the published single instances. False when
// the reference is not a registered field (a local copy, a routine's argument).
bool nameMissingField(Component* failing, const RefBase* ref, MissingField& out);

}  // namespace sf
