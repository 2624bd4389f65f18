#pragma once
// This frame's debug segments (development aid, not part of the game's picture); cleared at the
// end of every frame. The engine has no debug drawing of its own, so tools read them from here.
#include <vector>

#include "platform/engine.h"

namespace sf {

class DebugLines final : public Service {
public:
    struct Segment {
        Vec3 from, to;
        Color color;
    };
    explicit DebugLines(World&) { segments.reserve(16); }
    // Kept until this frame's end; the list keeps its capacity, so steady frames allocate nothing.
    void drawLine(Vec3 from, Vec3 to, Color color) { segments.push_back({from, to, color}); }
    const std::vector<Segment>& lines() const { return segments; }
    void frameEnd() override { segments.clear(); }

private:
    std::vector<Segment> segments;
};

}  // namespace sf
