#pragma once
// Bad physics data costs one log line per object and field, never the game.
#include <cstdint>
#include <string>

#include "platform/engine.h"

namespace sf {

class DataWarnings {
public:
    explicit DataWarnings(World& w) : world_(w) {}

    void warn(const Component& c, const std::string& what);
    // The object's layer, or 0 (with one line per world) when it is outside 0..31.
    int32_t layerOf(const GameObject& go) { return go.layer >= 0 && go.layer < 32 ? go.layer : badLayer(go); }
    static std::string num(float v);

private:
    int32_t badLayer(const GameObject& go);

    World& world_;                 // owns us through the physics service
    bool badLayerWarned_ = false;  // one line per world, not one per step
};

}  // namespace sf
