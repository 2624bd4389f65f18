#pragma once
// The only code that talks to GL: programs, buffers, GPU copies of meshes and images, and the
// submit step that turns a frame's lists into draw calls. Another GL flavour (ES 3.0 / WebGL2) is
// another shader header and context behind this same interface. Needs a current context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_lists.h"

namespace sf {

struct DrawStats {
    int drawCalls = 0, triangles = 0;
};

class GlDevice {
public:
    GlDevice();
    ~GlDevice();
    // Compiles the programs and makes the fixed textures; false with a one-line reason on failure.
    // `warning` gets a line when the font is missing (texts are then not drawn).
    bool init(std::string& error, std::string& warning);
    // Clears to the frame's colour and draws its commands in order.
    void submit(const FrameLists& f, DrawStats& stats);
    // A line for the log when a shader variant failed to build since the last call, else empty.
    std::string takeWarning();
    // Frees GPU copies whose meshes and images are gone.
    void sweep();
    // Top-down RGBA rows of the frame just drawn.
    void readPixels(int w, int h, std::vector<uint8_t>& rgba);

    struct State;

private:
    std::unique_ptr<State> s_;
};

}  // namespace sf
