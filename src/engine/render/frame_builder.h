#pragma once
// A whole frame's draw lists, without GL: gather, opaque batches, blob shadows, blended renderers
// far to near, debug lines, the UI canvas and the overlay, in drawing order.
#include <string_view>

#include "frame_lists.h"

namespace sf {

class World;

// Clears f and fills it for a width × height screen.
void buildFrame(World& w, int width, int height, std::string_view overlay, FrameLists& f);

}  // namespace sf
