#pragma once
// Scene objects: a name, tag, layer and active flag, a Transform and a list of components. Create
// them through World::createObject or a template; destroy through World::destroy.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/message.h"
#include "platform/engine/object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"

namespace sf {

struct SourceInfo;

/// An object in a world's scene, owned by the world (World::createObject, World::destroy). It owns
/// its components; its Transform is always the first.
class GameObject final : public Object {
public:
    std::string name;
    std::string tag = "Untagged";
    int32_t layer = 0;

    Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }
    /// Its own flag; activeInHierarchy also needs every ancestor active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Runs activation or deactivation callbacks below it at once; deactivation also ends their routines.
    void setActive(bool on);
    bool compareTag(std::string_view t) const { return tag == t; }
    /// Queued by World::destroy; still here until the end of the frame.
    bool destroyed() const { return pendingDestroy_; }

    /// The first component of type T (or derived from it), or null. Pointers are for this frame only.
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    /// A new component owned by this object; on an active object its Awake and OnEnable run inside the call.
    template <class T, class... A>
    T& addComponent(A&&... a);
    /// Adds a registered component type by name; throws BadData for an unknown name.
    Component& addComponent(std::string_view typeName);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Calls the named operation on every component of this object that has it; silent when none has.
    void sendMessage(std::string_view method, const Arg& arg = {});
    /// "Level/Cast/Guy": names from the scene root down.
    std::string path() const;
    /// The id this object had in its file, kept for dumps and references.
    const std::string& localId() const { return localId_; }
    void setLocalId(std::string id) { localId_ = std::move(id); }
    /// The file entry it was built from (engine/data/source.h), for saving edits; null when made by code.
    const std::shared_ptr<const SourceInfo>& source() const { return source_; }
    void setSource(std::shared_ptr<const SourceInfo> s) { source_ = std::move(s); }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    GameObject() = default;
    void propagateActive(bool parentActive);
    Component& attach(std::unique_ptr<Component> c, const TypeDesc* t);
    World* world_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string localId_;
    std::shared_ptr<const SourceInfo> source_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
    size_t teardownLevel_ = 0;  // nesting level of the World::destroyNow freeing this object, 0 when none
    uint64_t serial_ = 0;       // creation order in its world
};

template <class T>
Object* refConvert(Object* o) {
    if (!o) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    if constexpr (std::is_base_of_v<Component, T>) {
        if (auto* go = dynamic_cast<GameObject*>(o)) return go->getComponent<T>();
        if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject().getComponent<T>();
    } else if constexpr (std::is_same_v<T, GameObject>) {
        if (auto* c = dynamic_cast<Component*>(o)) return &c->gameObject();
    }
    return nullptr;
}

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Transform* c : transform_->children())
        if (auto* t = c->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* c : transform_->children())
        c->gameObject().getComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
}

template <class T, class... A>
T& GameObject::addComponent(A&&... a) {
    auto c = std::make_unique<T>(std::forward<A>(a)...);
    T& ref = *c;
    attach(std::move(c), World::findType(typeid(T)));
    return ref;
}

template <class T>
T* Component::getComponent() const {
    return go_->getComponent<T>();
}

}  // namespace sf
