#pragma once
// The renderers, lights and render settings that are enabled now. Components join when enabled
// and leave when disabled (as bodies do with physics), so drawing never searches the scene.
// GL-free: headless worlds keep it too, at the cost of a push and an erase per enable.
#include <cstdint>
#include <vector>

#include "frame_lists.h"

namespace sf {

class RenderRegistry final : public Service {
public:
    struct Entry {
        Renderer* r;
        DrawKind kind;
        uint32_t serial;
        Ref<MeshFilter> filter;  // Mesh: the filter found last, looked up again when it is gone
    };
    explicit RenderRegistry(World& w);
    static RenderRegistry& of(World& w) { return w.service<RenderRegistry>(); }

    // Renderers of another kind than the five drawn ones are ignored.
    void add(Renderer& r);
    void remove(Renderer& r);
    void add(Light& l);
    void remove(Light& l);
    void add(RenderSettings& s);
    void remove(RenderSettings& s);

    // In the order they were enabled.
    std::vector<Entry>& renderers() { return renderers_; }
    const std::vector<Entry>& renderers() const { return renderers_; }
    // The first enabled directional light, or null.
    const Light* directionalLight() const;
    // The first enabled settings whose object is not being destroyed, or null.
    RenderSettings* settings() const;

private:
    std::vector<Entry> renderers_;
    std::vector<Light*> lights_;
    std::vector<RenderSettings*> settings_;
    uint32_t serial_ = 0;
};

}  // namespace sf
