#pragma once
// The GL-free first step of a frame: camera, scene constants and the enabled renderers sorted into
// opaque and blended lists, from the render registry (no scene search).
#include "frame_lists.h"

namespace sf {

class World;

// Fills f.view, f.scene, f.opaque, f.blends, f.casters and f.receivers for a width × height screen.
// Without a camera only the view's UI space and the clear colour are set.
void gatherFrame(World& w, int width, int height, FrameLists& f);

}  // namespace sf
