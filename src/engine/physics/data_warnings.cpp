/*
 * Writes warnings about bad physics data to the world's log, prefixed with the object's path.
 */
#include "data_warnings.h"

#include <cstdio>

namespace sf {

void DataWarnings::warn(const Component& c, const std::string& what) {
    world_.log().alert(c.gameObject().path() + ": " + c.typeName() + ": " + what);
}

int32_t DataWarnings::badLayer(const GameObject& go) {
    if (!badLayerWarned_)
        world_.log().alert(go.path() + ": layer must be within 0..31, got " + std::to_string(go.layer) +
                           "; using 0");
    badLayerWarned_ = true;
    return 0;
}

// Uses %g, so 0.1f reads as 0.1 and not as a long decimal tail.
std::string DataWarnings::num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

}  // namespace sf
