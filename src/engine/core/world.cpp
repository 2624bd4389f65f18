#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "core/frame_timing.h"
#include "core/missing_field.h"
#include "core/world_impl.h"
#include "platform/settings.h"

#ifndef SLAPFLY_CONTENT_DIR
#define SLAPFLY_CONTENT_DIR "content"
#endif

namespace sf {

namespace {
std::vector<TypeDesc*>& typeList() {
    static std::vector<TypeDesc*> t;
    return t;
}
constexpr double kTimeEpsilon = 1e-6;  // keeps float frame sums from missing a due time by a hair
}  // namespace

// ---------------------------------------------------------------------------------------------
// Time

void Time::setTimeScale(float v) {
    if (!(v >= 0.0f)) v = 0.0f;  // a negative or NaN scale would run the clock backwards
    timeScale_ = v;
    if (onChange) onChange(onChangeCtx, "timeScale", v);
}

void Time::setFixedDeltaTime(float v) {
    if (!(v > 0.0f)) return;  // a zero or negative step would never advance physics
    fixedDeltaTime_ = v;
    if (onChange) onChange(onChangeCtx, "fixedDeltaTime", v);
}

// ---------------------------------------------------------------------------------------------
// Types

void World::registerType(TypeDesc* d) {
    auto& t = typeList();
    for (auto*& e : t)
        if (e->name == d->name) {
            e = d;
            return;
        }
    t.push_back(d);
}

const TypeDesc* World::findType(std::string_view name) {
    for (auto* d : typeList())
        if (d->name == name) return d;
    return nullptr;
}

const TypeDesc* World::findType(const std::type_info& ti) {
    for (auto* d : typeList())
        if (*d->type == ti) return d;
    return nullptr;
}

std::vector<const TypeDesc*> World::types() {
    return {typeList().begin(), typeList().end()};
}

const FieldDesc* RecordDesc::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodDesc* TypeDesc::method(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

void invokeMethod(const MethodDesc& m, void* self, const Arg& a) {
    m.call(m, self, a);
}

// ---------------------------------------------------------------------------------------------
// Construction

World::World(WorldOptions opt) : opt_(std::move(opt)), random_(opt_.seed), impl_(std::make_unique<Impl>()) {
    if (opt_.contentDir.empty()) opt_.contentDir = SLAPFLY_CONTENT_DIR;
    screenW_ = opt_.screenWidth;
    screenH_ = opt_.screenHeight;
    if (opt_.logToStderr)
        log_.addSink([](std::string_view l) {
            std::fwrite(l.data(), 1, l.size(), stderr);
            std::fputc('\n', stderr);
        });
    for (auto& w : impl_->waits) w.reserve(64);
    behaviours_.reserve(256);
}

World::~World() {
    auto& im = *impl_;
    for (auto& r : im.routines)
        if (r.h) {
            r.h.destroy();
            r.h = {};
        }
    // Scene teardown: deactivation then destruction callbacks, while services still exist.
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                guarded(c.get(), "OnDisable", [&] { c->OnDisable(); });
            }
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (c->awoken_) guarded(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
    for (auto& o : objects_)
        for (auto& s : im.services) s.second->objectDestroyed(*o);
    behaviours_.clear();
    objects_.clear();
    im.services.clear();
    if (im.settings) {
        im.settings->checkpoint();
        im.settings.reset();
    }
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
            char tmpl[] = "/tmp/slapfly-world-XXXXXX";
            if (!mkdtemp(tmpl)) throw std::runtime_error("cannot create a temporary data directory");
            im.tempDataDir = dir = tmpl;
        }
        im.settings = Settings::open(dir, log_);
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

void World::putService(const std::type_info& t, std::unique_ptr<Service> s) {
    auto& v = impl_->services;
    int order = s->order;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& e) { return e.second->order > order; });
    it = v.insert(it, {&t, std::move(s)});
    if (impl_->hooks) impl_->hooks->serviceAdded(impl_->hooks->ctx, *it->second);
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::frame(float real) {
    auto& im = *impl_;
    im.inFrame = true;
    FrameTiming* const tm = im.timing;
    const auto mark = [tm](FramePhase p) {
        if (tm) tm->mark(p);
    };
    if (tm) tm->begin();
    if (!(real >= 0.0f)) real = 0.0f;  // NaN or negative clocks count as no time
    const float clamped = std::min(real, time_.maximumDeltaTime_);
    const float dt = clamped * time_.timeScale_;
    time_.deltaTime_ = dt;
    time_.unscaledDeltaTime_ = clamped;
    time_.time_ += dt;
    time_.unscaledTime_ += clamped;
    time_.stepsThisFrame_ = 0;

    // 1. Physics phase: whole fixed steps out of the accumulated scaled time.
    time_.accumulator_ += dt;
    while (time_.timeScale_ > 0.0f) {
        const double h = time_.fixedDeltaTime_;
        if (h <= 0.0 || time_.accumulator_ + 1e-9 < h) break;
        time_.inFixedStep_ = true;
        time_.stepDelta_ = static_cast<float>(h);
        const size_t n = behaviours_.size();
        mark(FramePhase::FixedCallbacks);
        for (size_t i = 0; i < n; ++i) {
            Component* c = behaviours_[i];
            if (c->started_ && c->isActiveAndEnabled()) guarded(c, "FixedUpdate", [c] { c->FixedUpdate(); });
        }
        mark(FramePhase::PhysicsStep);
        for (size_t i = 0; i < im.services.size(); ++i)
            im.services[i].second->physicsStep(static_cast<float>(h));
        mark(FramePhase::StepRoutines);
        resumeList(2);
        mark(FramePhase::Engine);
        if (tm) ++tm->steps;
        time_.inFixedStep_ = false;
        time_.accumulator_ -= h;
        ++time_.stepsThisFrame_;
    }
    if (time_.accumulator_ < 0) time_.accumulator_ = 0;

    // 2. Input.
    input_.sample();
    input_.updateAxes(clamped);
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->afterInput();

    // 3. First-frame callbacks, then per-frame callbacks.
    const size_t n = behaviours_.size();
    mark(FramePhase::Callbacks);
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (!c->started_ && c->awoken_ && c->isActiveAndEnabled()) {
            c->started_ = true;
            guarded(c, "Start", [c] { c->Start(); });
        }
    }
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (c->started_ && c->isActiveAndEnabled()) guarded(c, "Update", [c] { c->Update(); });
    }

    // 4. Routines waiting for a frame or for seconds.
    mark(FramePhase::Routines);
    resumeList(0);
    mark(FramePhase::Engine);
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->animate();

    // 5. Late callbacks.
    mark(FramePhase::Callbacks);
    for (size_t i = 0; i < n; ++i) {
        Component* c = behaviours_[i];
        if (c->started_ && c->isActiveAndEnabled()) guarded(c, "LateUpdate", [c] { c->LateUpdate(); });
    }
    mark(FramePhase::Engine);
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->afterLate();

    // 6. Drawing.
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->render();

    // 7. End of frame.
    mark(FramePhase::Routines);
    resumeList(1);
    mark(FramePhase::Engine);
    for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->frameEnd();

    // 8. Destruction, last.
    mark(FramePhase::Destroy);
    flushDestroyed();
    ++time_.frameCount_;
    im.inFrame = false;
    if (tm) tm->end();
}

void setFrameTiming(World& w, FrameTiming* t) {
    WorldAccess::impl(w).timing = t;
}

// ---------------------------------------------------------------------------------------------
// Routines

namespace detail {
namespace {
// Size-classed free lists so routine frames are recycled instead of hitting the heap each start.
struct FramePool {
    std::vector<void*> free[64];
    ~FramePool() {
        for (auto& f : free)
            for (void* p : f) ::operator delete(p);
    }
};
FramePool& framePool() {
    static FramePool p;
    return p;
}
}  // namespace

void* routineAlloc(size_t n) {
    size_t cls = (n + 63) / 64;
    if (cls < 64) {
        auto& f = framePool().free[cls];
        if (!f.empty()) {
            void* p = f.back();
            f.pop_back();
            return p;
        }
        return ::operator new(cls * 64);
    }
    return ::operator new(n);
}

void routineFree(void* p, size_t n) noexcept {
    size_t cls = (n + 63) / 64;
    if (cls < 64) {
        try {
            framePool().free[cls].push_back(p);
            return;
        } catch (...) {
        }
        ::operator delete(p);
        return;
    }
    ::operator delete(p);
}

void scheduleWait(RoutinePromise& p, WaitKind kind, float seconds) {
    WorldAccess::scheduleWait(*p.world, p, kind, seconds);
}
}  // namespace detail

Routine::~Routine() {
    if (h_) h_.destroy();
}

RoutineHandle World::startRoutine(Component& owner, Routine r) {
    auto h = Routine::Handle(r.release());
    if (!h) return {};
    if (!owner.gameObject().activeInHierarchy()) {
        reportFault(&owner, "startRoutine", "routine started on an inactive object; it does not run");
        h.destroy();
        return {};
    }
    auto& im = *impl_;
    uint32_t slot;
    if (im.freeRoutines.empty()) {
        slot = static_cast<uint32_t>(im.routines.size());
        im.routines.push_back({});
    } else {
        slot = im.freeRoutines.back();
        im.freeRoutines.pop_back();
    }
    RoutineSlot& rs = im.routines[slot];
    rs.h = h;
    rs.owner = &owner;
    rs.running = false;
    rs.stopRequested = false;
    uint32_t gen = rs.gen;
    h.promise().world = this;
    h.promise().slot = slot;
    ++owner.routines_;
    RoutineHandle handle{slot, gen};

    // The body runs at once up to its first wait.
    rs.running = true;
    h.resume();
    RoutineSlot& after = im.routines[slot];
    after.running = false;
    if (h.done() || after.stopRequested) {
        if (h.promise().error) {
            try {
                std::rethrow_exception(h.promise().error);
            } catch (const std::exception& e) {
                reportFault(&owner, "routine", e);
            } catch (...) {
                reportFault(&owner, "routine", "unknown error");
            }
        }
        stopRoutine(handle);
    }
    return handle;
}

void World::stopRoutine(RoutineHandle hd) {
    auto& im = *impl_;
    if (!hd || hd.slot >= im.routines.size()) return;
    RoutineSlot& rs = im.routines[hd.slot];
    if (rs.gen != hd.gen || !rs.h) return;
    if (rs.running) {  // a routine stopping itself: finish it once it suspends
        rs.stopRequested = true;
        return;
    }
    auto h = rs.h;
    rs.h = {};
    if (rs.owner && rs.owner->routines_ > 0) --rs.owner->routines_;
    rs.owner = nullptr;
    if (++rs.gen == 0) rs.gen = 1;
    im.freeRoutines.push_back(hd.slot);
    h.destroy();
}

void World::stopRoutinesOf(Component& c) {
    if (c.routines_ == 0) return;
    auto& im = *impl_;
    for (uint32_t i = 0; i < im.routines.size() && c.routines_ > 0; ++i) {
        auto& rs = im.routines[i];
        if (rs.h && rs.owner == &c) stopRoutine({i, rs.gen});
    }
}

void World::scheduleWait(detail::RoutinePromise& p, detail::WaitKind kind, float seconds) {
    auto& im = *impl_;
    const RoutineSlot& rs = im.routines[p.slot];
    WaitEntry e{p.slot, rs.gen, 0.0, im.inFrame ? time_.frameCount_ : time_.frameCount_ - 1};
    int list = 0;
    switch (kind) {
        case detail::WaitKind::Seconds:
            e.due = time_.time_ + seconds;
            break;
        case detail::WaitKind::NextFrame:
            e.due = -1e300;
            break;
        case detail::WaitKind::FrameEnd:
            list = 1;
            break;
        case detail::WaitKind::PhysicsStep:
            list = 2;
            break;
    }
    im.waits[list].push_back(e);
}

void World::resumeList(int which) {
    auto& im = *impl_;
    auto& v = im.waits[which];
    const size_t n0 = v.size();
    size_t w = 0;
    for (size_t r = 0; r < n0; ++r) {
        WaitEntry e = v[r];
        if (e.slot >= im.routines.size() || im.routines[e.slot].gen != e.gen || !im.routines[e.slot].h)
            continue;
        bool ready = true;
        if (which == 0) ready = e.frame < time_.frameCount_ && time_.time_ + kTimeEpsilon >= e.due;
        if (!ready) {
            v[w++] = e;
            continue;
        }
        RoutineSlot* rs = &im.routines[e.slot];
        auto h = rs->h;
        Component* owner = rs->owner;
        rs->running = true;
        h.resume();
        rs = &im.routines[e.slot];
        rs->running = false;
        if (h.done() || rs->stopRequested) {
            if (h.promise().error) {
                try {
                    std::rethrow_exception(h.promise().error);
                } catch (const std::exception& ex) {
                    reportFault(owner, "routine", ex);
                } catch (...) {
                    reportFault(owner, "routine", "unknown error");
                }
            }
            stopRoutine({e.slot, e.gen});
        }
    }
    // Entries added while resuming keep their order after the ones still waiting.
    const size_t n1 = v.size();
    for (size_t r = n0; r < n1; ++r) v[w++] = v[r];
    v.resize(w);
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
    log_.write(line);
}

void World::reportFault(const Component* c, std::string_view where, const std::exception& e) {
    const auto* missing = dynamic_cast<const MissingReference*>(&e);
    MissingField field;
    if (!missing || !nameMissingField(const_cast<Component*>(c), missing->ref, field))
        return reportFault(c, where, e.what());
    // A callback that finds a field unset usually finds it unset every frame: one line is enough.
    const std::tuple key{field.owner->slot(), field.owner->generation(),
                         static_cast<const void*>(missing->ref), missing->destroyed};
    if (!impl_->namedMissing.insert(key).second) return;
    reportFault(c, where,
                field.name + (missing->destroyed ? " points to a destroyed object" : " is not set"));
}

// ---------------------------------------------------------------------------------------------
// Objects

GameObject& World::createObject(std::string name, Transform* parent) {
    auto o = std::unique_ptr<GameObject>(new GameObject());
    GameObject& go = *o;
    go.world_ = this;
    go.name = std::move(name);
    auto t = std::make_unique<Transform>();
    t->isTransform_ = true;
    go.transform_ = t.get();
    go.attach(std::move(t), nullptr);
    objects_.push_back(std::move(o));
    if (parent) {
        ++impl_->building;
        go.transform_->setParent(parent, false);
        --impl_->building;
        go.activeInHierarchy_ = parent->gameObject().activeInHierarchy_ && go.activeSelf_;
    }
    return go;
}

void World::registerComponent(Component& c) {
    if (!c.isTransform_) behaviours_.push_back(&c);
    if (impl_->building == 0 && c.go_->activeInHierarchy_) awakeAndEnable(c);
}

void World::awakeAndEnable(Component& c) {
    if (c.isTransform_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        guarded(&c, "Awake", [&c] { c.Awake(); });
    }
    if (c.enabled_ && c.go_->activeInHierarchy_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        guarded(&c, "OnEnable", [&c] { c.OnEnable(); });
    }
}

void World::onActivated(GameObject& o) {
    if (impl_->building) return;  // a tree under construction wakes once it is complete
    for (size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.activeInHierarchy_) return;
        awakeAndEnable(*o.components_[i]);
    }
}

void World::onDeactivated(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.enabledCalled_) {
            c.enabledCalled_ = false;
            guarded(&c, "OnDisable", [&c] { c.OnDisable(); });
        }
        stopRoutinesOf(c);
    }
}

void World::componentEnabled(Component& c, bool on) {
    if (!c.go_->activeInHierarchy_ || c.isTransform_ || impl_->building) return;
    if (on)
        awakeAndEnable(c);
    else if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        guarded(&c, "OnDisable", [&c] { c.OnDisable(); });
    }
}

void World::destroy(GameObject& o) {
    if (o.pendingDestroy_) return;
    if (impl_->hooks) impl_->hooks->destroy(impl_->hooks->ctx, o, nullptr);
    o.pendingDestroy_ = true;
    pendingDestroy_.push_back(&o);
}

void World::destroy(Component& c) {
    if (c.isTransform_) {
        destroy(c.gameObject());
        return;
    }
    auto& v = impl_->pendingComponents;
    if (std::find(v.begin(), v.end(), &c) != v.end()) return;
    if (impl_->hooks) impl_->hooks->destroy(impl_->hooks->ctx, c.gameObject(), &c);
    v.push_back(&c);
}

namespace {
void collectSubtree(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform().children()) collectSubtree(c->gameObject(), out);
}
}  // namespace

void World::destroyNow(GameObject& root) {
    auto& im = *impl_;
    if (im.teardown.size() <= im.teardownDepth) im.teardown.emplace_back();
    const size_t level = ++im.teardownDepth;
    std::vector<GameObject*>& all = im.teardown[level - 1];
    struct Release {
        Impl& im;
        ~Release() { im.teardown[--im.teardownDepth].clear(); }
    } release{im};
    collectSubtree(root, all);
    // Marked first so that callbacks below cannot queue a part of this subtree a second time.
    for (GameObject* o : all) {
        o->pendingDestroy_ = true;
        o->teardownLevel_ = level;
    }
    for (GameObject* o : all) {
        if (o->activeInHierarchy_) {
            o->activeInHierarchy_ = false;
            onDeactivated(*o);
        }
        for (auto& c : o->components_) stopRoutinesOf(*c);
    }
    for (GameObject* o : all)
        for (auto& c : o->components_)
            if (c->awoken_) guarded(c.get(), "OnDestroy", [&c] { c->OnDestroy(); });
    for (GameObject* o : all)
        for (size_t i = 0; i < im.services.size(); ++i) im.services[i].second->objectDestroyed(*o);
    // Detach the root, then drop everything.
    if (Transform* p = root.transform_->parent_) {
        auto& ch = p->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), root.transform_), ch.end());
        root.transform_->parent_ = nullptr;
    }
    // Only this subtree: other objects waiting for the end of the frame keep their place in the walk.
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(),
                                     [level](Component* c) { return c->go_->teardownLevel_ == level; }),
                      behaviours_.end());
    for (GameObject* o : all) {
        for (auto& c : o->components_) stopRoutinesOf(*c);
        // Children go first so no transform points at a freed parent.
        o->transform_->children_.clear();
    }
    objects_.erase(
        std::remove_if(objects_.begin(), objects_.end(),
                       [level](const std::unique_ptr<GameObject>& p) { return p->teardownLevel_ == level; }),
        objects_.end());
}

void World::flushDestroyed() {
    auto& im = *impl_;
    while (!im.pendingComponents.empty()) {
        std::vector<Component*>& comps = im.flushComponents;
        comps.clear();
        comps.swap(im.pendingComponents);
        for (Component* c : comps) {
            GameObject& o = *c->go_;
            if (o.pendingDestroy_) continue;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                guarded(c, "OnDisable", [c] { c->OnDisable(); });
            }
            stopRoutinesOf(*c);
            if (c->awoken_) guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
            behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), c), behaviours_.end());
            auto& v = o.components_;
            v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
        }
    }
    while (!pendingDestroy_.empty()) {
        std::vector<GameObject*>& roots = im.flushRoots;
        roots.clear();
        roots.swap(pendingDestroy_);
        // Keep only the top-most of each destroyed subtree, chosen before any is freed; OnDestroy may queue
        // more.
        std::vector<GameObject*>& tops = im.flushTops;
        tops.clear();
        for (GameObject* o : roots) {
            bool underAnother = false;
            for (Transform* t = o->transform_->parent_; t; t = t->parent_)
                if (std::find(roots.begin(), roots.end(), &t->gameObject()) != roots.end())
                    underAnother = true;
            if (!underAnother) tops.push_back(o);
        }
        for (GameObject* o : tops) destroyNow(*o);
    }
}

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

Camera* World::mainCamera() const {
    Camera* best = nullptr;
    for (auto& o : objects_) {
        if (!o->activeInHierarchy_ || o->tag != "MainCamera") continue;
        if (auto* c = o->getComponent<Camera>(); c && c->enabled() && (!best || c->depth < best->depth))
            best = c;
    }
    if (best) return best;
    for (auto& o : objects_)
        if (o->activeInHierarchy_)
            if (auto* c = o->getComponent<Camera>(); c && c->enabled()) return c;
    return nullptr;
}

}  // namespace sf
