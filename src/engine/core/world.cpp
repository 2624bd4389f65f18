/*
 * Builds a world, takes it down in a fixed order, and answers its lookups for settings, services,
 * objects and the main camera. The constructor connects the log and reserves the lists used during
 * play; settings are opened only on first request. Errors caught around component callbacks become
 * single log alerts through reportFault, which names the object and component. Teardown runs
 * callbacks while objects and services still exist, then frees objects, services and settings in
 * that order.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "core/log_file.h"
#include "core/missing_field.h"
#include "core/world_impl.h"
#include "platform/settings.h"

#ifndef SLAPFLY_CONTENT_DIR
#define SLAPFLY_CONTENT_DIR "content"
#endif

namespace sf {

// ---------------------------------------------------------------------------------------------
// Construction

World::World(WorldOptions opt) : opt_(std::move(opt)), random_(opt_.seed), impl_(std::make_unique<Impl>()) {
    // Only an empty option falls back to the directory fixed at build time.
    if (opt_.contentDir.empty()) opt_.contentDir = SLAPFLY_CONTENT_DIR;
    screenW_ = opt_.screenWidth;
    screenH_ = opt_.screenHeight;
    auto toStderr = [](std::string_view l) {
        std::fwrite(l.data(), 1, l.size(), stderr);
        std::fputc('\n', stderr);
    };
    if (opt_.logToStderr)
        log_.addSink(toStderr);
    else if (opt_.alertsToStderr)
        log_.addAlertSink(toStderr);
    if (!opt_.logFile.empty()) {
        // The sink's lambda holds a copy of this pointer, so the file lives as long as the sink
        // does. A file that cannot be opened costs only an alert, and construction goes on.
        auto file = std::make_shared<LogFile>(opt_.logFile);
        if (file->ok())
            log_.addSink([file](std::string_view l) { file->line(l); });
        else
            log_.alert("log: cannot write " + opt_.logFile + " (" + file->why() +
                       "); debug lines are not kept");
    }
    // Routines for a level's worth of objects at once; the lists grow with the table past that.
    impl_->routines.reserve(256);
    impl_->freeRoutines.reserve(256);
    // Twice the routine table's 256, the same ratio startRoutine keeps when it grows the lists:
    // one being resumed holds its old entries and the new waits together.
    for (auto& w : impl_->waits) w.reserve(512);
    behaviours_.reserve(256);
    // The destruction lists, made now: the first object destroyed in a level must not allocate.
    pendingDestroy_.reserve(64);
    impl_->pendingComponents.reserve(64);
    impl_->flushComponents.reserve(64);
    impl_->flushRoots.reserve(64);
    impl_->flushTops.reserve(64);
    impl_->teardown.emplace_back().reserve(256);
}

World::~World() {
    auto& im = *impl_;
    // Routine frames go first, while the components and services their locals may refer to still
    // exist.
    for (auto& r : im.routines)
        if (r.h) {
            r.h.destroy();
            r.h = {};
        }
    // Scene teardown: deactivation then destruction callbacks, while services still exist.
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->enabledCalled_) {
                // Cleared before the call, so nothing reached from OnDisable sees the component as
                // still enabled. This pass finishes for all objects before the first OnDestroy
                // runs.
                c->enabledCalled_ = false;
                guarded(c.get(), "OnDisable", [&] { c->OnDisable(); });
            }
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->awoken_) guarded(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
    for (auto& o : objects_)
        for (auto& s : im.services) s.second->objectDestroyed(*o);
    // behaviours_ and cameras are emptied before the objects they refer to are freed. Services
    // outlast the objects, so component destructors may still reach them.
    behaviours_.clear();
    im.cameras.clear();
    objects_.clear();
    im.services.clear();
    if (im.settings) {
        im.settings->checkpoint();
        im.settings.reset();
    }
    // Only a directory made by settings() is removed, and only after the settings are closed; a
    // dataDir given in the options is left alone. The error_code form keeps a failed removal from
    // throwing out of the destructor.
    if (!im.tempDataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(im.tempDataDir, ec);
    }
}

Settings& World::settings() {
    auto& im = *impl_;
    if (!im.settings) {
        std::string dir = opt_.dataDir;
        if (dir.empty()) {
            // mkdtemp replaces the X's in place with a unique name, so tmpl must be a writable
            // array.
            char tmpl[] = "/tmp/slapfly-world-XXXXXX";
            if (!mkdtemp(tmpl)) throw std::runtime_error("cannot create a temporary data directory");
            im.tempDataDir = dir = tmpl;
        }
        im.settings = Settings::open(dir, log_);
        // Hooks hear of the settings here, once, because later calls skip this block.
        if (im.hooks) im.hooks->settingsOpened(im.hooks->ctx, *im.settings);
    }
    return *im.settings;
}

std::string World::contentPath(std::string_view rel) const {
    return (std::filesystem::path(opt_.contentDir) / std::string(rel)).string();
}

// ---------------------------------------------------------------------------------------------
// Services

Service* World::getService(const std::type_info& t) const {
    for (auto& s : impl_->services)
        if (*s.first == t) return s.second.get();
    return nullptr;
}

// Keeps the list sorted by order, with equal values in the order they were added: a new 10 among
// 0, 10, 20 goes just before the 20. The order is read before s is moved into the list.
void World::putService(const std::type_info& t, std::unique_ptr<Service> s) {
    auto& v = impl_->services;
    int order = s->order;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& e) { return e.second->order > order; });
    it = v.insert(it, {&t, std::move(s)});
    if (impl_->hooks) impl_->hooks->serviceAdded(impl_->hooks->ctx, *it->second);
}

// ---------------------------------------------------------------------------------------------
// Faults

void World::reportFault(const Component* c, std::string_view where, std::string_view what) {
    std::string line;
    if (c) {
        line = c->gameObject().path();
        line += ": ";
        line += c->typeName();
        line += '.';
    }
    line += where;
    line += ": ";
    line += what;
    log_.alert(line);
}

void World::reportFault(const Component* c, std::string_view where, const std::exception& e) {
    const auto* missing = dynamic_cast<const MissingReference*>(&e);
    MissingField field;
    // Any other exception, or a missing reference that cannot be traced to a field, is logged with
    // its own text and is not limited to one line.
    if (!missing || !nameMissingField(const_cast<Component*>(c), missing->ref, field))
        return reportFault(c, where, e.what());
    // A callback that finds a field unset usually finds it unset every frame: one line is enough.
    const std::tuple key{field.owner->slot(), field.owner->generation(),
                         static_cast<const void*>(missing->ref), missing->destroyed};
    // insert reports false for a key already present, which silences repeats. The generation in
    // the key lets a new owner in a reused slot be reported afresh, and the destroyed flag lets a
    // field that was first unset and later dangling be reported once for each.
    if (!impl_->namedMissing.insert(key).second) return;
    reportFault(c, where,
                field.name + (missing->destroyed ? " points to a destroyed object" : " is not set"));
}

// Inactive objects and those waiting to be destroyed are passed over; among equal names the
// earliest in objects_ wins.
GameObject* World::find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->pendingDestroy_ && o->name == name) return o.get();
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->activeInHierarchy_ && !o->pendingDestroy_ && o->tag == tag) return o.get();
    return nullptr;
}

// The first camera of an object stands for it, as getComponent would find it.
Camera* World::mainCamera() const {
    const auto& cams = impl_->cameras;
    auto first = [](const Camera* c) { return c->go_->getComponent<Camera>() == c; };
    Camera* best = nullptr;
    for (Camera* c : cams) {
        const GameObject& o = *c->go_;
        if (!o.activeInHierarchy_ || o.tag != "MainCamera" || !first(c)) continue;
        // Among tagged cameras the lowest depth wins, and the strict comparison leaves ties to the
        // earlier one: depths 1, -1, -1 pick the second.
        if (c->enabled() && (!best || c->depth < best->depth)) best = c;
    }
    if (best) return best;
    // With no usable tagged camera, the first active and enabled one serves, whatever its depth.
    for (Camera* c : cams)
        if (c->go_->activeInHierarchy_ && first(c) && c->enabled()) return c;
    return nullptr;
}

}  // namespace sf
