#pragma once
// The world: everything one game needs (scene, clock, services, input, settings, random, log).
// Create one, load a scene, then call frame() once per frame with the real elapsed time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/random.h"
#include "platform/engine/reflection.h"
#include "platform/engine/routine.h"
#include "platform/engine/service.h"
#include "platform/engine/time.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/math.h"

namespace sf {

class GameObject;
class Component;
class Transform;
class Camera;
class Settings;
struct WorldAccess;
namespace detail {
template <class T>
struct Registrar;
}

/// How a world starts. Copied into the world; read back through World::options().
struct WorldOptions {
    std::string contentDir;  ///< data folder; empty: the build's content/ folder
    std::string dataDir;     ///< settings store folder; empty: a fresh private folder, removed with the world
    uint64_t seed = 1;       ///< seeds World::random()
    int screenWidth = 540, screenHeight = 960;  ///< pixels, until setScreenSize
    bool headless = true;                       ///< no window; render services draw nothing
    bool logToStderr = false;                   ///< echo every log line to stderr
    bool alertsToStderr = false;                ///< echo only Log::alert lines (when not every line)
    std::string logFile;                        ///< also keep every line here; empty: no file
};

/// A scene or template file that cannot be loaded; what() names the file, the JSON location and what was
/// expected.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Everything one game needs: scene, clock, physics and other services, input, settings, random, log.
/// Owns every object, component and service in it; nothing outlives it, and two worlds share nothing
/// but the registered component types.
class World {
public:
    explicit World(WorldOptions opt = {});
    /// Deactivation then destruction callbacks of every object, while the services still exist.
    ~World();
    World(const World&) = delete;

    /// One frame given the real elapsed time in seconds (clamped to Time::maximumDeltaTime, then scaled).
    void frame(float realDelta);
    /// n frames of realDelta seconds each (tests and headless runs).
    void runFrames(int n, float realDelta) {
        for (int i = 0; i < n; ++i) frame(realDelta);
    }

    Time& time() { return time_; }
    Input& input() { return input_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    /// The settings store, opened on first use (in WorldOptions::dataDir).
    Settings& settings();
    const WorldOptions& options() const { return opt_; }
    int screenWidth() const { return screenW_; }   ///< pixels
    int screenHeight() const { return screenH_; }  ///< pixels
    void setScreenSize(int w, int h) {
        screenW_ = w;
        screenH_ = h;
    }

    /// A new active object with only a Transform, owned by the world; under parent when given.
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    /// Queues o and its children; they go at the end of the frame, deactivation callbacks first.
    void destroy(GameObject& o);
    /// Queues one component (its Transform means the whole object); it goes at the end of the frame.
    void destroy(Component& c);

    /// Loads a scene file (path relative to content/) into the world; throws LoadError, leaving nothing
    /// behind.
    std::vector<GameObject*> loadScene(std::string_view path);
    /// Parses (once per world) and checks a template file; throws LoadError.
    Prefab loadTemplate(std::string_view path);
    /// Between frames: the first build (the check) of one template a scene's field named that nothing has
    /// used yet; they are read on workers meanwhile. One that does not load is one log line, and
    /// instantiating it throws the same LoadError. False when none is left.
    bool checkNextTemplate();
    /// Re-reads a template the world has loaded after its file changed on disk: every Prefab of it then
    /// builds the new data. False when the world never loaded it; throws LoadError and keeps the old
    /// data when the new file does not load.
    bool reloadTemplate(std::string_view path);
    /// Between frames: every object in the world gives way to the scene file read again (the settings
    /// store stays). The file is built once without callbacks first, so one that does not load throws
    /// LoadError and leaves the running scene as it was.
    std::vector<GameObject*> reloadScene(std::string_view path);
    /// A fresh object tree from a template; creation and activation callbacks run inside the call.
    GameObject& instantiate(const Prefab& p, Transform* parent = nullptr);
    GameObject& instantiate(const Prefab& p, Vec3 position, Quat rotation, Transform* parent = nullptr);
    /// The live tree written back out as scene JSON.
    std::string dump(const GameObject& root) const;
    std::string dumpScene() const;

    /// First active object, not queued for destruction, with that name or tag; null when none.
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    /// Every object, in creation order. A callback that creates or destroys objects changes it: walk a copy.
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t objectCount() const { return objects_.size(); }
    /// The enabled camera on an active "MainCamera" object with the lowest depth, else any enabled one.
    Camera* mainCamera() const;

    /// Engine subsystems, owned by the world. `service<T>()` creates T(World&) on first use.
    template <class T>
    T& service();
    /// The service of type T, or null when none was created.
    template <class T>
    T* findService() const;

    /// Reports a fault caught in a callback as one log line: object path, component, callback, what.
    void reportFault(const Component* c, std::string_view where, std::string_view what);
    /// The same for a caught exception; a missing reference held in a data field is named, once.
    void reportFault(const Component* c, std::string_view where, const std::exception& e);
    /// Runs f; what it throws becomes one reportFault line instead of leaving the caller.
    template <class F>
    void guarded(Component* c, const char* where, F&& f);

    /// Types known to the data loader, registered by SF_COMPONENT before main runs; null when unknown.
    static const TypeDesc* findType(std::string_view name);
    static const TypeDesc* findType(const std::type_info& t);
    static std::vector<const TypeDesc*> types();

    /// The path of a file named relative to content/ (no confinement check: the loader does that).
    std::string contentPath(std::string_view rel) const;

private:
    struct Impl;
    friend class Loader;
    friend struct WorldAccess;  // the engine's own calls: activation, registration, routines, Impl
    template <class T>
    friend struct detail::Registrar;
    static void registerType(TypeDesc* d);
    RoutineHandle startRoutine(Component& owner, Routine r);
    void stopRoutine(RoutineHandle h);
    void stopRoutinesOf(Component& c);
    void scheduleWait(detail::RoutinePromise& p, detail::WaitKind kind, float seconds);
    void onActivated(GameObject& o);
    void onDeactivated(GameObject& o);
    void componentEnabled(Component& c, bool on);
    void registerComponent(Component& c);
    void prepare(Component& c);
    void awakeAndEnable(Component& c);
    void awakeTree(const std::vector<GameObject*>& created);
    GameObject& instantiateAt(const Prefab& p, Transform* parent, const Vec3* position, const Quat* rotation);
    void checkTemplate(detail::TemplateData& d);
    void readyTemplate(const detail::TemplateData& d);
    void discardTree(GameObject& root);
    void flushDestroyed();

    // The frame's phases, in the order frame() calls them.
    float advanceClock(float realDelta);
    void physicsPhase();
    void physicsStep(double h);
    void inputPhase(float unscaledDelta);
    void firstFrameAndUpdateCallbacks(size_t count);
    void frameRoutines();
    void lateCallbacks(size_t count);
    void drawing();
    void frameEndRoutines();
    void destructionPhase();

    enum class WaitList : uint8_t;
    void resumeList(WaitList which);
    void destroyNow(GameObject& o);
    Service* getService(const std::type_info& t) const;
    void putService(const std::type_info& t, std::unique_ptr<Service> s);

    WorldOptions opt_;
    Time time_;
    Input input_;
    Log log_;
    Random random_;
    int screenW_, screenH_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> behaviours_;  // every non-transform component, in creation order
    std::vector<GameObject*> pendingDestroy_;
    std::unique_ptr<Impl> impl_;
};

// Registration: `SF_COMPONENT(LevelScript)` in the .cpp, with `static void describe(TypeInfo<T>&)`.

namespace detail {
template <class T>
struct Registrar {
    explicit Registrar(const char* name) {
        static TypeDesc d;
        d.name = name;
        d.type = &typeid(T);
        d.create = []() -> Component* { return new T(); };
        d.self = [](Component* c) -> void* { return static_cast<T*>(c); };
        TypeInfo<T> info(d);
        T::describe(info);
        World::registerType(&d);
    }
};
}  // namespace detail
#define SF_COMPONENT(T) static ::sf::detail::Registrar<T> sf_registrar_##T(#T)

template <class T>
T& World::service() {
    if (auto* s = getService(typeid(T))) return *static_cast<T*>(s);
    auto p = std::make_unique<T>(*this);
    T& r = *p;
    putService(typeid(T), std::move(p));
    return r;
}

template <class T>
T* World::findService() const {
    return static_cast<T*>(getService(typeid(T)));
}

template <class F>
void World::guarded(Component* c, const char* where, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        reportFault(c, where, e);
    } catch (...) {
        reportFault(c, where, "unknown error");
    }
}

}  // namespace sf
