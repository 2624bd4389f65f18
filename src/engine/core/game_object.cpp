/*
 * Adds components to an object, carries its active state down the transform tree and calls
 * component methods by name. An object is in effect active when its own flag and its parent's
 * effective state both are; activeInHierarchy_ caches that, and the world is told only when it
 * changes.
 */
#include "core/world_impl.h"

namespace sf {

Component& GameObject::attach(std::unique_ptr<Component> c, const TypeDesc* t) {
    Component& ref = *c;
    c->go_ = this;
    c->type_ = t;
    // `ref` stays valid: the vector owns pointers, so growing it never moves a component.
    components_.push_back(std::move(c));
    WorldAccess::registerComponent(*world_, ref);
    return ref;
}

Component& GameObject::addComponent(std::string_view typeName) {
    const TypeDesc* t = World::findType(typeName);
    if (!t) throw BadData("unknown component type \"" + std::string(typeName) + "\"");
    return attach(std::unique_ptr<Component>(t->create()), t);
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    auto& im = WorldAccess::impl(*world_);
    // Reports the object's own flag, even where an inactive parent leaves the effective state
    // unchanged.
    if (im.hooks && im.building == 0) im.hooks->active(im.hooks->ctx, *this, on);
    Transform* p = transform_->parent();
    propagateActive(p ? p->gameObject().activeInHierarchy_ : true);
}

void GameObject::propagateActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // An unchanged object ends the walk, since its children depend only on its state.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now)
        WorldAccess::onActivated(*world_, *this);
    else
        WorldAccess::onDeactivated(*world_, *this);
    // Callbacks may have changed things: re-read our own state for the children.
    bool mine = activeInHierarchy_;
    auto& ch = transform_->children_;
    // Indexed because callbacks may add children and reallocate the list.
    for (size_t i = 0; i < ch.size(); ++i) ch[i]->gameObject().propagateActive(mine);
}

void GameObject::sendMessage(std::string_view method, const Arg& arg) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        const TypeDesc* t = c->type_;
        if (!t) continue;
        if (const MethodDesc* m = t->method(method)) invokeMethod(*m, t->self(c), arg);
    }
}

std::string GameObject::path() const {
    std::string p = name;
    for (Transform* t = transform_->parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

}  // namespace sf
