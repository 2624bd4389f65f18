// Game objects, components, transforms, the camera and bound calls.
#include <algorithm>

#include "core/world_impl.h"

namespace sf {

// ---------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

// go_ is dereferenced here without a check, as in the other accessors below, so they may run only
// after attach() has set it; a component's constructor is too early.
Transform& Component::transform() const {
    return *go_->transform_;
}
World& Component::world() const {
    return *go_->world_;
}
bool Component::isActiveAndEnabled() const {
    return enabled_ && go_->activeInHierarchy_;
}

// Setting the value it already has returns early, so the hook and the world hear only of real
// changes. The hook is skipped while building is above 0, but the world is told either way.
void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    auto& im = WorldAccess::impl(*go_->world_);
    if (im.hooks && im.building == 0) im.hooks->enabled(im.hooks->ctx, *this, on);
    WorldAccess::componentEnabled(*go_->world_, *this, on);
}

std::string Component::typeName() const {
    // A component attached without a descriptor has a null type_; typeid(*this) then gives its
    // dynamic class, not plain Component.
    return type_ ? type_->name : demangle(typeid(*this));
}

RoutineHandle Component::startRoutine(Routine r) {
    return WorldAccess::startRoutine(*go_->world_, *this, std::move(r));
}
void Component::stopRoutine(RoutineHandle h) {
    WorldAccess::stopRoutine(*go_->world_, h);
}
void Component::stopAllRoutines() {
    WorldAccess::stopRoutinesOf(*go_->world_, *this);
}
Time& Component::time() const {
    return go_->world_->time();
}
Input& Component::input() const {
    return go_->world_->input();
}
Settings& Component::settings() const {
    return go_->world_->settings();
}
Log& Component::log() const {
    return go_->world_->log();
}
Random& Component::random() const {
    return go_->world_->random();
}
void Component::debugLog(std::string_view line) const {
    go_->world_->log().write(line);
}

// ---------------------------------------------------------------------------------------------
// GameObject

Component& GameObject::attach(std::unique_ptr<Component> c, const TypeDesc* t) {
    // Taken before the push_back below moves c away. The component itself stays where it is on the
    // heap, so ref holds even if components_ reallocates.
    Component& ref = *c;
    // Both back pointers must be set before registerComponent, since the component's world,
    // transform and services are reached through go_.
    c->go_ = this;
    c->type_ = t;
    components_.push_back(std::move(c));
    WorldAccess::registerComponent(*world_, ref);
    return ref;
}

Component& GameObject::addComponent(std::string_view typeName) {
    const TypeDesc* t = World::findType(typeName);
    if (!t) throw BadData("unknown component type \"" + std::string(typeName) + "\"");
    return attach(std::unique_ptr<Component>(t->create()), t);
}

// activeSelf_ is the object's own switch, while activeInHierarchy_ also needs every ancestor to be
// on. Switching on a child of an inactive parent sets activeSelf_, but propagateActive(false)
// again computes false and stops there, so nothing is activated until the parent is.
void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    auto& im = WorldAccess::impl(*world_);
    if (im.hooks && im.building == 0) im.hooks->active(im.hooks->ctx, *this, on);
    Transform* p = transform_->parent();
    // A root has no parent to hold it back, so it counts as having an active one.
    propagateActive(p ? p->gameObject().activeInHierarchy_ : true);
}

void GameObject::propagateActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // Children depend on this object only through activeInHierarchy_, so an unchanged result ends
    // the walk for the whole subtree.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now)
        WorldAccess::onActivated(*world_, *this);
    else
        WorldAccess::onDeactivated(*world_, *this);
    // Callbacks may have changed things: re-read our own state for the children.
    bool mine = activeInHierarchy_;
    auto& ch = transform_->children_;
    // Indexed, with the size read anew each round, because activation callbacks further down may
    // add or remove children and would invalidate iterators.
    for (size_t i = 0; i < ch.size(); ++i) ch[i]->gameObject().propagateActive(mine);
}

// Each component whose descriptor has the method gets the call; having no receiver is not an
// error. The loop is indexed because an invoked method may add components to this same object.
void GameObject::sendMessage(std::string_view method, const Arg& arg) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        const TypeDesc* t = c->type_;
        if (!t) continue;
        if (const MethodDesc* m = t->method(method)) invokeMethod(*m, t->self(c), arg);
    }
}

// Built from the leaf upwards by prepending, so Hand under Arm under Body gives "Body/Arm/Hand".
std::string GameObject::path() const {
    std::string p = name;
    for (Transform* t = transform_->parent(); t; t = t->parent()) p = t->gameObject().name + "/" + p;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Reading fields by name

namespace {
// Copies out bool, integer, float and enum fields, with an enum landing in v.i like an integer.
// The empty overrides leave v as constructed, so found tells whether a scalar was read.
class ScalarReader final : public FieldVisitor {
public:
    FieldValue v;
    void visit(bool& x) override { v.found = true, v.b = x; }
    void visit(int32_t& x) override { v.found = true, v.i = x; }
    void visit(float& x) override { v.found = true, v.f = x; }
    void visit(std::string&) override {}
    void visit(Vec2&) override {}
    void visit(Vec3&) override {}
    void visit(Quat&) override {}
    void visit(Color&) override {}
    void visit(Gradient&) override {}
    void visitEnum(int32_t& x) override { v.found = true, v.i = x; }
    void visitRef(RefBase&, const RefTraits&) override {}
    void visitPrefab(Prefab&) override {}
    void visitAsset(AssetBase&, const std::type_info&) override {}
    void visitCallbacks(CallbackList&) override {}
    void visitList(ListAccess&) override {}
    void visitRecord(const RecordDesc&, void*) override {}
};
}  // namespace

Component* publishedInstance(std::string_view type) {
    const TypeDesc* d = World::findType(type);
    if (!d || !d->published) return nullptr;
    // The cast also turns an empty published slot, or an object that is not a Component, into
    // null.
    return dynamic_cast<Component*>(d->published->object());
}

FieldValue readField(Component& c, std::string_view field) {
    const TypeDesc* d = c.type();
    const FieldDesc* f = d ? d->field(field) : nullptr;
    if (!f) return {};
    ScalarReader r;
    f->visit(d->self(&c), r, *f);
    return r.v;
}

}  // namespace sf
