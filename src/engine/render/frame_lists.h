#pragma once
// One frame's drawing as plain data: what the gather found, the draw commands built from it and the
// vertex and instance streams they read. No GL here; the submit step turns these into draw calls.
// Every list is cleared, never freed, so steady frames reuse their storage.
#include <cstdint>
#include <vector>

#include "font.h"
#include "platform/render.h"

namespace sf {

class TextMesh;

struct QuadVertex {
    float x, y, z, u, v;
    uint8_t r, g, b, a;
};

// A texture by what it shows: one of the renderer's own images, or a sprite with its asset (whose
// owner tells the GPU copy when the image was replaced). An unusable sprite reads as White.
struct TextureKey {
    enum class Builtin : uint8_t { Sprite, White, Spot, Blob, Font };
    Builtin builtin = Builtin::White;
    const Sprite* sprite = nullptr;
    const AssetBase* asset = nullptr;
    bool operator==(const TextureKey& o) const { return builtin == o.builtin && sprite == o.sprite; }
    static TextureKey of(Builtin b) { return {b, nullptr, nullptr}; }
    static TextureKey of(const Asset<Sprite>& a);
};

// One draw: a run of quads with one texture and text mode, or instances of one mesh.
struct DrawCmd {
    bool mesh = false;
    bool ui = false;  // pixel space, no depth test
    // Quads: vertices [first, first + count) of the quad stream.
    TextureKey tex;
    int mode = 0;  // 0 colour times texture, 1 signed-distance text
    float outline = 0, soft = 0;
    Color outlineColor;
    int first = 0, count = 0;
    // Meshes: instCount model matrices from instance `inst` of the instance stream.
    const Asset<Mesh>* meshAsset = nullptr;
    const Material* mat = nullptr;
    int inst = 0, instCount = 0;
    bool blend = false;
    int32_t queue = 0;
    float depth = 0;  // opaque meshes: the nearest instance along the camera's forward axis
};

enum class DrawKind : uint8_t { Mesh, Sprite, Text, Line, Particles };

struct OpaqueItem {
    int32_t queue;
    const Material* mat;
    const Asset<Mesh>* mesh;
    float depth;  // along the camera's forward axis: instances draw near to far, so hidden pixels are
                  // rejected by the depth test before they are shaded
    Mat4 model;
};

struct BlendItem {
    int32_t queue, order;
    float dist;       // along the camera's forward axis
    uint32_t serial;  // registration order: a stable tie-break
    DrawKind kind;
    Renderer* r;
    const Asset<Mesh>* mesh;  // Mesh only
};

// The camera and screen the frame is drawn for.
struct FrameView {
    bool hasCamera = false;
    int width = 540, height = 960;
    Mat4 viewProj, ui;
    Vec3 camPos, camRight{1, 0, 0}, camUp{0, 1, 0}, camFwd{0, 0, 1};
    bool orthographic = false;
    float orthographicSize = 5, fieldOfView = 60;
    float tanHalfFov = 0.577f;
    float planes[6][4] = {};  // the view volume: a·p + d >= 0 inside, unit normals
};

// A box's bounding sphere is at least partly inside the view volume.
bool inView(const FrameView& v, const Bounds& b);
// Screen pixels per world unit at the box's centre; very many when the box reaches the camera.
float pixelsPerUnit(const FrameView& v, const Bounds& b);

// Scene-wide constants of the lit shader and the clear colour.
struct SceneLighting {
    Color clear{0.1f, 0.1f, 0.12f, 1};
    Vec3 lightDir;
    Color lightColor;  // times intensity
    Color ambient;
    bool fog = false;
    Color fogColor;
    float fogDensity = 0;
    float shadowStrength = 0.45f;
};

struct FrameLists {
    FrameView view;
    SceneLighting scene;
    std::vector<OpaqueItem> opaque;
    std::vector<BlendItem> blends;
    std::vector<Bounds> casters;  // world boxes of shadow casters
    std::vector<Bounds> receivers;
    std::vector<QuadVertex> verts;
    std::vector<float> instances;  // 16 floats per model matrix
    std::vector<DrawCmd> cmds;     // in drawing order
    std::vector<GlyphQuad> glyphs;

    FrameLists();
    void clear();
};

}  // namespace sf
