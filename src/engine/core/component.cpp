/*
 * Gives a component its way to the object and world it belongs to, mostly by forwarding to them.
 * Nearly everything here goes through go_, so it can be used only once the component is attached
 * to an object that is in a world.
 */
#include "core/world_impl.h"

namespace sf {

Component::~Component() = default;

Transform& Component::transform() const {
    return *go_->transform_;
}
World& Component::world() const {
    return *go_->world_;
}
bool Component::isActiveAndEnabled() const {
    return enabled_ && go_->activeInHierarchy_;
}

void Component::setEnabled(bool on) {
    // Only a real change goes on. The flag is stored first, so the hook and the callbacks see the
    // new state. The hook hears of the change even when the object is inactive, where
    // componentEnabled does nothing.
    if (enabled_ == on) return;
    enabled_ = on;
    auto& im = WorldAccess::impl(*go_->world_);
    if (im.hooks && im.building == 0) im.hooks->enabled(im.hooks->ctx, *this, on);
    WorldAccess::componentEnabled(*go_->world_, *this, on);
}

std::string Component::typeName() const {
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
void Component::alertLog(std::string_view line) const {
    go_->world_->log().alert(line);
}

}  // namespace sf
