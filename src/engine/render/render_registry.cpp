// Enabled renderers, lights and settings, kept in enable order.
#include "render/render_registry.h"

#include <algorithm>

#include "platform/text3d.h"

namespace sf {

namespace {

// Enable hooks put components into per-world lists and disable hooks take them out; the lists hold
// plain pointers, so they rely on that pairing. Each add first removes any earlier entry, which
// prevents duplicates and moves a component added again to the end. Lookups return the first match
// in that order, so enabling order decides which light or settings win.
template <class T>
void eraseOne(std::vector<T*>& v, T* p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) v.erase(it);
}

// The type is looked at once per enable, never per frame.
bool kindOf(Renderer& r, DrawKind& k) {
    // With no match k stays unset, so callers must test the result before using it.
    if (dynamic_cast<MeshRenderer*>(&r))
        k = DrawKind::Mesh;
    else if (dynamic_cast<SpriteRenderer*>(&r))
        k = DrawKind::Sprite;
    else if (dynamic_cast<TextMesh*>(&r))
        k = DrawKind::Text;
    else if (dynamic_cast<LineRenderer*>(&r))
        k = DrawKind::Line;
    else if (dynamic_cast<ParticleSystem*>(&r))
        k = DrawKind::Particles;
    else
        return false;
    return true;
}

}  // namespace

RenderRegistry::RenderRegistry(World&) {
    renderers_.reserve(512);
    lights_.reserve(8);
    settings_.reserve(4);
}

void RenderRegistry::add(Renderer& r) {
    DrawKind k;
    if (!kindOf(r, k)) return;
    remove(r);
    // Every add takes a new serial, even for a renderer seen before, and starts with an empty
    // filter.
    renderers_.push_back({&r, k, serial_++, {}});
    r.registered_.in = true;
}

void RenderRegistry::remove(Renderer& r) {
    // The flag spares a search for renderers that were never listed, such as kinds add() ignored.
    if (!r.registered_.in) return;
    r.registered_.in = false;
    auto it = std::find_if(renderers_.begin(), renderers_.end(), [&r](const Entry& e) { return e.r == &r; });
    // Erased in place, not swapped with the last, to keep enable order.
    if (it != renderers_.end()) renderers_.erase(it);
}

void RenderRegistry::add(Light& l) {
    eraseOne(lights_, &l);
    lights_.push_back(&l);
}

void RenderRegistry::remove(Light& l) {
    eraseOne(lights_, &l);
}

void RenderRegistry::add(RenderSettings& s) {
    eraseOne(settings_, &s);
    settings_.push_back(&s);
}

void RenderRegistry::remove(RenderSettings& s) {
    eraseOne(settings_, &s);
}

const Light* RenderRegistry::directionalLight() const {
    for (const Light* l : lights_)
        if (l->type == Light::Type::Directional) return l;
    return nullptr;
}

RenderSettings* RenderRegistry::settings() const {
    for (RenderSettings* s : settings_)
        if (!s->gameObject().destroyed()) return s;
    return nullptr;
}

// Registration hooks of the components themselves.

void Renderer::OnEnable() {
    RenderRegistry::of(world()).add(*this);
}
void Renderer::OnDisable() {
    // The registry may be absent here, and then there is nothing to leave.
    if (auto* reg = world().findService<RenderRegistry>()) reg->remove(*this);
}
void Light::OnEnable() {
    RenderRegistry::of(world()).add(*this);
}
void Light::OnDisable() {
    if (auto* reg = world().findService<RenderRegistry>()) reg->remove(*this);
}
void RenderSettings::OnEnable() {
    RenderRegistry::of(world()).add(*this);
}
void RenderSettings::OnDisable() {
    if (auto* reg = world().findService<RenderRegistry>()) reg->remove(*this);
}

}  // namespace sf
