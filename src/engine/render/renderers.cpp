// Renderer state: materials shared or copied, world bounds, lines, lights, scene render settings.
#include <algorithm>

#include "render/render_assets.h"
#include "render/render_registry.h"

namespace sf {

// Gives renderers their world boxes and controls when shared assets become private. Meshes and
// sprites carry a local box through worldBox, while lines grow one point by point. Materials and
// meshes stay shared until a caller asks for an editable one; a copy then replaces the shared
// asset in that component's own slot, so later reads through the shared accessors see the copy
// too.
Bounds worldBox(const Transform& t, const Bounds& local) {
    Mat4 m = t.localToWorldMatrix();
    Vec3 lo = local.min(), hi = local.max();
    Bounds out(m.multiplyPoint3x4(lo), Vec3{});
    // Each bit of i picks low or high on one axis: 5 takes high x, low y, high z. Corner 0 already
    // seeded the box.
    for (int i = 1; i < 8; ++i)
        out.encapsulate(m.multiplyPoint3x4({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Renderer

Material* Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials[0].get();
}

void Renderer::setSharedMaterial(Asset<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.emplace_back();
    sharedMaterials[0] = std::move(m);
    // Forgets the earlier private copy, so the next material() call copies the new asset instead
    // of handing out the shared one for editing.
    if (!instanced_.empty()) instanced_[0] = 0;
}

Material& Renderer::material() {
    // An empty slot is enough to pass the range check in the indexed overload, which then fills it
    // from the default material.
    if (sharedMaterials.empty()) sharedMaterials.emplace_back();
    return material(0);
}

// The first call for a slot makes the copy and later calls return that same one, so edits stay
// with this renderer. Use sharedMaterial() just to read, as it copies nothing.
Material& Renderer::material(size_t i) {
    if (i >= sharedMaterials.size())
        throw BadData("material " + std::to_string(i) + " of " + gameObject().name + ": it has " +
                      std::to_string(sharedMaterials.size()) + " materials");
    if (instanced_.size() < sharedMaterials.size()) instanced_.resize(sharedMaterials.size(), 0);
    if (!instanced_[i]) {
        auto& slot = sharedMaterials[i];
        // An empty slot gets a copy of the world's default, never the default itself, which other
        // renderers may be using.
        std::shared_ptr<Material> copy =
            slot ? std::make_shared<Material>(*slot.get())
                 : std::make_shared<Material>(*world().service<RenderAssets>().defaultMaterial());
        copy->name += " (Instance)";
        slot = Asset<Material>(copy, slot.path);
        instanced_[i] = 1;
    }
    return *sharedMaterials[i].get();
}

bool Renderer::hasInstancedMaterial(size_t i) const {
    // Flags are only grown by material(), so an index past their end means not copied yet, not an
    // error.
    return i < instanced_.size() && instanced_[i];
}

// ---------------------------------------------------------------------------------------------
// Meshes

void MeshFilter::describe(TypeInfo<MeshFilter>& t) {
    t.field("mesh", &MeshFilter::sharedMesh);
}
SF_COMPONENT(MeshFilter);

// Copies on first use, or starts an empty mesh when none is set. A copied built-in shape no longer
// matches by address in MeshLods::pick(), so it is drawn in full detail at any distance.
Mesh& MeshFilter::mesh() {
    if (!ownMesh_) {
        auto copy = sharedMesh ? std::make_shared<Mesh>(*sharedMesh.get()) : std::make_shared<Mesh>();
        sharedMesh = Asset<Mesh>(copy, sharedMesh.path);
        ownMesh_ = true;
    }
    return *sharedMesh.get();
}

void MeshFilter::setMesh(std::shared_ptr<Mesh> m) {
    sharedMesh = Asset<Mesh>(std::move(m));
    // A mesh handed in counts as this filter's own, so mesh() returns it without copying.
    ownMesh_ = true;
}

void MeshRenderer::describe(TypeInfo<MeshRenderer>& t) {
    describeBase(t);
}
SF_COMPONENT(MeshRenderer);

Bounds MeshRenderer::bounds() const {
    auto* f = getComponent<MeshFilter>();
    // With nothing to measure, the box has no size and sits at the object's position.
    if (!f || !f->sharedMesh) return Bounds(transform().position(), Vec3{});
    return worldBox(transform(), f->sharedMesh->bounds());
}

// ---------------------------------------------------------------------------------------------
// Sprites

void SpriteRenderer::describe(TypeInfo<SpriteRenderer>& t) {
    describeBase(t);
    t.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("size", &SpriteRenderer::size)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY);
}
SF_COMPONENT(SpriteRenderer);

// An explicit size wins only if both sides are positive; otherwise pixels are divided by
// pixelsPerUnit, so 128 by 64 at 100 gives 1.28 by 0.64. Without a usable sprite it is one unit
// square.
Vec2 SpriteRenderer::drawSize() const {
    if (size.x > 0 && size.y > 0) return size;
    if (sprite && sprite->pixelsPerUnit > 0)
        return {static_cast<float>(sprite->width) / sprite->pixelsPerUnit,
                static_cast<float>(sprite->height) / sprite->pixelsPerUnit};
    return {1, 1};
}

Bounds SpriteRenderer::bounds() const {
    Vec2 s = drawSize();
    Vec2 pv = sprite ? sprite->pivot : Vec2{0.5f, 0.5f};
    Bounds local;
    // The pivot is a fraction of the size and lies at the local origin: pivot (0.5, 0) on a 2 by 4
    // sprite spans x from -1 to 1 and y from 0 to 4.
    local.setMinMax({-pv.x * s.x, -pv.y * s.y, 0}, {(1 - pv.x) * s.x, (1 - pv.y) * s.y, 0});
    return worldBox(transform(), local);
}

// ---------------------------------------------------------------------------------------------
// Lines

void LineRenderer::describe(TypeInfo<LineRenderer>& t) {
    describeBase(t);
    t.field("positions", &LineRenderer::positions)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth)
        .field("widthMultiplier", &LineRenderer::widthMultiplier)
        .field("startColor", &LineRenderer::startColor)
        .field("endColor", &LineRenderer::endColor)
        .field("loop", &LineRenderer::loop)
        .field("useWorldSpace", &LineRenderer::useWorldSpace);
}
SF_COMPONENT(LineRenderer);

void LineRenderer::setPositionCount(int32_t n) {
    // A negative count empties the line.
    positions.resize(static_cast<size_t>(std::max(0, n)));
}

Vec3 LineRenderer::getPosition(int32_t i) const {
    // Checked while still signed, because a negative index cast to size_t would become enormous.
    if (i < 0 || i >= positionCount())
        throw BadData("line position " + std::to_string(i) + " of " + gameObject().name + ": it has " +
                      std::to_string(positions.size()));
    return positions[static_cast<size_t>(i)];
}

void LineRenderer::setPosition(int32_t i, Vec3 p) {
    if (i < 0 || i >= positionCount())
        throw BadData("line position " + std::to_string(i) + " of " + gameObject().name + ": it has " +
                      std::to_string(positions.size()));
    positions[static_cast<size_t>(i)] = p;
}

Vec3 LineRenderer::worldPosition(int32_t i) const {
    Vec3 p = getPosition(i);
    return useWorldSpace ? p : transform().transformPoint(p);
}

Bounds LineRenderer::bounds() const {
    // Handled first because worldPosition(0) throws on an empty line.
    if (positions.empty()) return Bounds(transform().position(), Vec3{});
    Bounds b(worldPosition(0), Vec3{});
    for (int32_t i = 1; i < positionCount(); ++i) b.encapsulate(worldPosition(i));
    return b;
}

// ---------------------------------------------------------------------------------------------
// Lights and settings

void Light::describe(TypeInfo<Light>& t) {
    // The data key is lightType although the member is called type, so scene data must use the
    // longer name.
    t.field("lightType", &Light::type).field("color", &Light::color).field("intensity", &Light::intensity);
}
SF_COMPONENT(Light);

void RenderSettings::describe(TypeInfo<RenderSettings>& t) {
    t.field("ambientLight", &RenderSettings::ambientLight)
        .field("fog", &RenderSettings::fog)
        .field("fogColor", &RenderSettings::fogColor)
        .field("fogDensity", &RenderSettings::fogDensity)
        .field("clearColor", &RenderSettings::clearColor)
        .field("shadowStrength", &RenderSettings::shadowStrength);
}
SF_COMPONENT(RenderSettings);

// Null both when the world has no registry and when no usable settings are enabled, so callers
// need their own fallback.
RenderSettings* RenderSettings::find(World& w) {
    const RenderRegistry* reg = w.findService<RenderRegistry>();
    return reg ? reg->settings() : nullptr;
}

}  // namespace sf
