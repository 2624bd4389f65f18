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
    bool toggleInspector = false;   // F1
};

// Sees each SDL event (an SDL_Event*) first; true keeps it from the game.
struct EventFilter {
    bool (*take)(void* ctx, const void* sdlEvent) = nullptr;
    void* ctx = nullptr;
};

// Drains SDL's queue. Window coordinates are scaled to the drawable size; y counts from the bottom.
void pumpSdlEvents(Input& in, int windowW, int windowH, int drawW, int drawH, DesktopEvents& ev,
                   EventFilter filter = {});

}  // namespace sf
