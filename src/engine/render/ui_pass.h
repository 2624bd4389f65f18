#pragma once
// The UI canvas and the development overlay, in pixel space over the scene. GL-free.
#include <string_view>

#include "frame_lists.h"

namespace sf {

class World;

// Images and Texts back to front, as the UI system ordered them this frame.
void emitUi(World& w, FrameLists& f);
// Text on a dark panel at the top left; nothing when empty.
void emitOverlay(std::string_view text, FrameLists& f);

}  // namespace sf
