#pragma once
// Engine-private state of a world.
#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/world_access.h"
#include "engine/trace/event_hooks.h"
#include "platform/engine.h"
#include "platform/settings.h"

namespace sf {

struct FrameTiming;

struct RoutineSlot {
    std::coroutine_handle<detail::RoutinePromise> h;
    Component* owner = nullptr;
    uint32_t gen = 1;
    bool running = false;
    bool stopRequested = false;
};

struct WaitEntry {
    uint32_t slot, gen;
    double due;
    int64_t frame;
};

// The lists routines wait in, each resumed at its own point of the frame.
enum class World::WaitList : uint8_t {
    Frame,        // seconds and next frame, resumed after the per-frame callbacks
    FrameEnd,     // after drawing
    PhysicsStep,  // after each physics step
    Count
};

struct World::Impl {
    // destroyNow's subtree lists, one per nesting level (OnDestroy may destroy more), kept for reuse.
    std::deque<std::vector<GameObject*>> teardown;  // a deque: growing it keeps outer levels in place
    size_t teardownDepth = 0;
    // flushDestroyed's lists, swapped with the queues so both keep their capacity from frame to frame.
    std::vector<Component*> flushComponents;
    std::vector<GameObject*> flushRoots, flushTops;
    std::vector<RoutineSlot> routines;
    std::vector<uint32_t> freeRoutines;
    std::vector<WaitEntry> waits[static_cast<size_t>(WaitList::Count)];
    std::vector<WaitEntry>& waitList(WaitList l) { return waits[static_cast<size_t>(l)]; }
    std::vector<std::pair<const std::type_info*, std::unique_ptr<Service>>> services;
    std::unique_ptr<Settings> settings;
    std::string tempDataDir;
    std::map<std::string, std::shared_ptr<detail::TemplateData>, std::less<>> templates;
    std::deque<std::shared_ptr<detail::TemplateData>> unchecked;  // deferred templates, oldest first
    std::vector<Component*> pendingComponents;
    int building = 0;                        // while > 0, attaching components runs no callbacks
    bool inFrame = false;                    // waits begun between frames may resume in the next one
    std::vector<std::string> openTemplates;  // templates being built, innermost last
    // Data paths already found inside content/, by the text that named them: every instance of a
    // level names the same templates and assets, and resolving links costs system calls.
    std::map<std::string, std::string, std::less<>> contentPaths;
    EventHooks* hooks = nullptr;    // set while an event trace listens
    FrameTiming* timing = nullptr;  // set while a benchmark times the phases
    // Missing-reference fields already reported: owner slot, generation, the reference, destroyed.
    std::set<std::tuple<uint32_t, uint32_t, const void*, bool>> namedMissing;
    // Every camera of the world, in the order of their objects: mainCamera() looks at these only.
    std::vector<Camera*> cameras;
    uint64_t objectSerial = 0;
};

}  // namespace sf
