#pragma once
// SDL events into the world's raw input: left mouse = primary touch, fingers = touches, keys.
namespace sf {

class Input;

// What the desktop loop itself reacts to this frame.
struct DesktopEvents {
    bool quit = false;
    bool resized = false;
    bool toggleFullscreen = false;  // F11
    bool screenshot = false;        // F12
    bool togglePause = false;       // Esc
    bool toggleOverlay = false;     // F3
};

// Drains SDL's queue. Window coordinates are scaled to the drawable size; y counts from the bottom.
void pumpSdlEvents(Input& in, int windowW, int windowH, int drawW, int drawH, DesktopEvents& ev);

}  // namespace sf
