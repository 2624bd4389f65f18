#pragma once
// The desktop game loop: window (or SDL's offscreen driver), input, drawing, pacing, screenshots.
#include <string>

#include "command_line.h"

namespace sf {

// Runs the scene until quit or --frames. Returns the exit code. When no window or GL context can be
// had, returns 1 with `noDisplay` set and `why` saying so, before any frame ran.
int runDesktop(const CommandLine& c, const std::string& dataDir, bool offscreen, bool& noDisplay,
               std::string& why);

}  // namespace sf
