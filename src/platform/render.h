#pragma once
// What the game draws: meshes, materials, sprites, renderers, lines, particles, lights and
// scene-wide render settings. State only; the desktop backend reads it each frame.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace sf {

// Axis-aligned box: centre and half sizes.
struct Bounds {
    Vec3 center, extents;
    Bounds() = default;
    Bounds(Vec3 c, Vec3 size) : center(c), extents(size * 0.5f) {}
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    void setMinMax(Vec3 lo, Vec3 hi);
    void encapsulate(Vec3 p);
    void encapsulate(const Bounds& b);
    bool contains(Vec3 p) const;
    bool intersects(const Bounds& b) const;
};

// Triangle mesh in local space; triangles wind clockwise seen from the front (left-handed).
class Mesh {
public:
    std::string name;

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<int32_t>& triangles() const { return triangles_; }
    // Fewer vertices than the triangles use clears the triangles.
    void setVertices(std::vector<Vec3> v);
    void setNormals(std::vector<Vec3> n);
    void setUV(std::vector<Vec2> uv);
    // Three indices per triangle, each below vertexCount(); bounds are recalculated. Throws BadData
    // otherwise.
    void setTriangles(std::vector<int32_t> t);
    void clear();  // no vertices, triangles, normals or uvs
    size_t vertexCount() const { return vertices_.size(); }

    // Area-weighted smooth normals from the triangles (unit length; zero for unused vertices).
    void recalculateNormals();
    void recalculateBounds();
    const Bounds& bounds() const { return bounds_; }

    // Bumped on every change so a GPU copy knows when to upload again.
    uint32_t version() const { return version_; }

    // The built-in shapes, by name: "Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad".
    // Unit sized like the editor's (Plane 10×10 facing +y, Quad 1×1 facing -z). Null for another name.
    static std::shared_ptr<Mesh> primitive(std::string_view name);

private:
    std::vector<Vec3> vertices_, normals_;
    std::vector<Vec2> uv_;
    std::vector<int32_t> triangles_;
    Bounds bounds_;
    uint32_t version_ = 1;
};

// An image (RGBA, rows from the top) loaded from a PNG under content/.
class Sprite {
public:
    std::string path;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width × height × 4
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};
    // Pixels kept unscaled at each edge (left, bottom, right, top): UI images draw nine-sliced.
    // Set by an optional "x.sprite.json" beside "x.png": {"border", "pixelsPerUnit", "pivot"}.
    float border[4] = {0, 0, 0, 0};
    bool sliced() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
    uint32_t version = 1;  // bump after editing pixels
    // Decodes PNG bytes; on failure returns null and sets `error`.
    static std::shared_ptr<Sprite> fromPng(const void* data, size_t size, std::string& error);
};

// Surface look, shared by every renderer that names the same file ("materials/red.json").
// File fields: color, unlit, transparent, renderQueue, texture (a PNG path), tags {name: value}.
class Material {
public:
    std::string name;
    Color color = Color::white();
    bool unlit = false;        // ignores lights and fog (effects, labels)
    bool transparent = false;  // blended, drawn after opaque surfaces, far to near
    Asset<Sprite> mainTexture;
    int32_t renderQueue = -1;  // -1: 2000 opaque, 3000 transparent

    // Tags keyed by name ("RenderType" → "Opaque" / "Transparent"); missing tags read as `fallback`.
    std::string_view getOverrideTag(std::string_view tag, std::string_view fallback = {}) const;
    void setOverrideTag(std::string_view tag, std::string_view value);
    const std::vector<std::pair<std::string, std::string>>& overrideTags() const { return tags_; }

    // A set "RenderType" tag decides blending; without one the transparent flag does.
    bool blends() const;
    int32_t effectiveRenderQueue() const;

private:
    std::vector<std::pair<std::string, std::string>> tags_;
};

// Base of everything drawn in the world. Materials are shared until material() asks for a copy.
class Renderer : public Component {
public:
    std::vector<Asset<Material>> sharedMaterials;  // data: "materials"
    bool castShadows = false;                      // a soft blob on the ground below
    bool receiveShadows = true;                    // blobs of other renderers may land on this
    int32_t sortingOrder = 0;                      // among blended renderers: higher draws later

    // The first shared material, or null when there is none.
    Material* sharedMaterial() const;
    void setSharedMaterial(Asset<Material> m);
    // This renderer's own copy of the first material, made on the first request; later requests
    // return the same copy. With no material a fresh default one is created.
    Material& material();
    Material& material(size_t index);  // throws BadData when out of range
    bool hasInstancedMaterial(size_t index = 0) const;

    // World-space box around what this renderer draws.
    virtual Bounds bounds() const = 0;

    template <class T>
    static void describeBase(TypeInfo<T>& t) {
        t.field("materials", &T::sharedMaterials)
            .field("castShadows", &T::castShadows)
            .field("receiveShadows", &T::receiveShadows)
            .field("sortingOrder", &T::sortingOrder);
    }

protected:
    // Joins the world's drawing lists while enabled; a subclass that overrides these calls them.
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderRegistry;
    // Whether the registry holds this renderer: saves a scan of every renderer per enable. Never
    // copied with the component, so a copy starts unregistered.
    struct Registered {
        bool in = false;
        Registered() = default;
        Registered(const Registered&) {}
        Registered& operator=(const Registered&) { return *this; }
    };
    std::vector<uint8_t> instanced_;  // per slot: holds this renderer's own copy
    Registered registered_;
};

// The mesh an object shows with its MeshRenderer. Data: "mesh": "Cube" (a built-in shape).
class MeshFilter : public Component {
public:
    Asset<Mesh> sharedMesh;
    // This filter's own copy of its mesh, made on the first request (an empty mesh when there is none).
    Mesh& mesh();
    void setMesh(std::shared_ptr<Mesh> m);
    static void describe(TypeInfo<MeshFilter>& t);

private:
    bool ownMesh_ = false;
};

class MeshRenderer : public Renderer {
public:
    Bounds bounds() const override;  // the filter's mesh bounds in world space; a point when none
    static void describe(TypeInfo<MeshRenderer>& t);
};

// A flat image in the object's local x-y plane, facing -z (readable from a camera looking +z).
class SpriteRenderer : public Renderer {
public:
    Asset<Sprite> sprite;
    Color color = Color::white();
    Vec2 size;  // world units; zero: the sprite's pixels / pixelsPerUnit (1×1 without a sprite)
    bool flipX = false, flipY = false;
    Vec2 drawSize() const;
    Bounds bounds() const override;
    static void describe(TypeInfo<SpriteRenderer>& t);
};

// A flat strip through points, turned to face the camera.
class LineRenderer : public Renderer {
public:
    std::vector<Vec3> positions;
    float startWidth = 0.1f, endWidth = 0.1f;
    float widthMultiplier = 1;
    Color startColor = Color::white(), endColor = Color::white();
    bool loop = false;          // joins the last point to the first
    bool useWorldSpace = true;  // false: positions are local to the object

    int32_t positionCount() const { return static_cast<int32_t>(positions.size()); }
    void setPositionCount(int32_t n);   // new points start at the origin
    Vec3 getPosition(int32_t i) const;  // throws BadData when out of range
    void setPosition(int32_t i, Vec3 p);
    void setPositions(const std::vector<Vec3>& p) { positions.assign(p.begin(), p.end()); }
    void setWidth(float w) { startWidth = endWidth = w; }
    void setColor(Color c) { startColor = endColor = c; }
    Vec3 worldPosition(int32_t i) const;
    Bounds bounds() const override;
    static void describe(TypeInfo<LineRenderer>& t);
};

// This frame's debug segments (development aid, not part of the game's picture): the desktop
// renderer draws them as thin lines; cleared at the end of every frame.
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

// A timed burst of a few sprites, simulated every frame on scaled time (or unscaled when asked).
class ParticleSystem : public Renderer {
public:
    struct Burst {
        float time = 0;  // seconds into each cycle
        int32_t count = 10;
        static void describe(Fields<Burst>& f);
    };
    enum class Shape : int32_t { Sphere = 0, Cone = 1, Point = 2 };
    enum class SimulationSpace : int32_t { Local = 0, World = 1 };

    float duration = 5;  // seconds per cycle
    bool looping = true;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    float startDelay = 0;
    // Each start value is random in [value, valueMax]; a max at or below the value gives a constant.
    float startLifetime = 5, startLifetimeMax = 0;
    float startSpeed = 5, startSpeedMax = 0;
    float startSize = 1, startSizeMax = 0;
    Color startColor = Color::white();
    std::vector<Color> startColors;  // when not empty, each particle picks one (confetti)
    float gravityModifier = 0;       // times 9.81 m/s² down
    float drag = 0;                  // fraction of speed lost per second
    float rateOverTime = 10;         // particles per second while emitting
    std::vector<Burst> bursts;
    int32_t maxParticles = 1000;
    Shape shape = Shape::Cone;
    float shapeRadius = 1;  // sphere radius or cone base radius
    float shapeAngle = 25;  // cone half angle, degrees, around local +z
    SimulationSpace simulationSpace = SimulationSpace::Local;
    Gradient colorOverLifetime;     // multiplies the start colour; no keys: unchanged
    float sizeOverLifetimeEnd = 1;  // size factor reached at the end of a life

    struct Particle {
        Vec3 position, velocity;  // in the simulation space
        Color color;
        float size = 1, age = 0, lifetime = 1;
    };

    void play();
    void stop(bool clear = false);  // stops emitting; live particles finish unless `clear`
    void pause();
    void clear();
    // Emits n particles at once (also when stopped), within maxParticles.
    void emit(int32_t n);
    // Emitting, or stopped by duration with particles still alive.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isEmitting() const { return emitting_; }
    bool isPaused() const { return paused_; }
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    int32_t particleCount() const { return static_cast<int32_t>(particles_.size()); }
    float cycleTime() const { return time_; }  // seconds into the current cycle
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances by dt seconds: ages, moves, emits. The world's particle service calls it each frame.
    void simulate(float dt);
    // Colour and size of a live particle as drawn now.
    Color currentColor(const Particle& p) const;
    float currentSize(const Particle& p) const;
    Vec3 worldPosition(const Particle& p) const;
    Bounds bounds() const override;
    static void describe(TypeInfo<ParticleSystem>& t);

protected:
    void Prepare() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void spawn();
    std::vector<Particle> particles_;
    float time_ = 0, delayLeft_ = 0, emitCarry_ = 0;
    size_t nextBurst_ = 0;
    bool playing_ = false, emitting_ = false, paused_ = false;
};
SF_ENUM_NAMES(ParticleSystem::Shape, Sphere, Cone, Point)
SF_ENUM_NAMES(ParticleSystem::SimulationSpace, Local, World)

class Light : public Component {
public:
    enum class Type : int32_t { Spot = 0, Directional = 1, Point = 2 };
    Type type = Type::Directional;  // data: "lightType"
    Color color = Color::white();
    float intensity = 1;
    static void describe(TypeInfo<Light>& t);
    // Shines along the transform's forward axis.
    Vec3 direction() const { return transform().forward(); }

protected:
    void OnEnable() override;
    void OnDisable() override;
};
SF_ENUM_NAMES(Light::Type, Spot, Directional, Point)

// Scene-wide look: ambient light, distance fog and the colour behind everything. One per scene.
class RenderSettings : public Component {
public:
    Color ambientLight{0.45f, 0.47f, 0.52f, 1};
    bool fog = false;
    Color fogColor{0.6f, 0.7f, 0.8f, 1};
    float fogDensity = 0.01f;      // exponential squared
    Color clearColor{0, 0, 0, 0};  // alpha 0: the camera's background colour
    float shadowStrength = 0.45f;  // darkness at the middle of a blob shadow
    static void describe(TypeInfo<RenderSettings>& t);
    // The first enabled one in the world, or null.
    static RenderSettings* find(World& w);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Loads (and caches per world) a material, sprite or built-in mesh by content path.
// Throws LoadError naming the file and the field that was wrong.
Asset<Material> loadMaterial(World& w, std::string_view path);
Asset<Sprite> loadSprite(World& w, std::string_view path);
Asset<Mesh> primitiveMesh(World& w, std::string_view name);

}  // namespace sf
