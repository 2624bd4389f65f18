#pragma once
// The event trace: one JSON object per line for everything observable the game does, in order.
//
// Every line starts with {"f":frame,"t":scaled clock,"ut":unscaled clock,"e":"<event>"} then:
//   log            "line"                          every debug log line, verbatim
//   timeScale      "value"                         each change, with the new value
//   fixedDeltaTime "value"
//   sound          "clip","volume","pitch"         a clip started through an audio source
//   haptic         "pattern"
//   active         "name","path","on"              GameObject::setActive changed the object's own flag
//   enabled        "type","path","on"              Component::setEnabled changed the flag
//   instantiate    "template","name","path"        before the new tree's creation callbacks
//   destroy        "name","path"[,"component"]     when the destruction is asked for
//   setting        "op":"write","key","type","value" | "op":"delete","key" | "op":"deleteAll"
//   anim           "path","param","type","value"   an animator parameter write (trigger: true set, false
//   reset) text           "path","text"                   a UI Text or TextMesh got a different string input
//   "what":"press"|"release","x","y" | "what":"key","key"   as sampled for the frame
// Floats are written as the shortest text that reads back to the same 32-bit value, so two runs
// that do the same thing give the same bytes. Changes made while a scene or template is being built
// (its data) are not events; the callbacks that follow are.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/out_file.h"
#include "engine/trace/event_hooks.h"

namespace sf {

class World;
class Service;
class Animator;
enum class AnimatorParameterType : int32_t;

class EventTrace {
public:
    // Opens (truncates) `path`; throws std::runtime_error naming it when it cannot be written.
    explicit EventTrace(const std::string& path);
    // Flushes and closes. Destroy the trace after its world, or detach() first.
    ~EventTrace();
    EventTrace(const EventTrace&) = delete;
    EventTrace& operator=(const EventTrace&) = delete;

    // Starts listening to `w` (one world per trace). Services made later are hooked when created.
    void attach(World& w);
    // Stops listening; harmless when not attached.
    void detach();
    // Writes what is buffered to the file (also done once per frame and when the buffer fills).
    void flush();
    // Flushes and closes the file; the first write error, or "" when every line reached it.
    std::string close();
    const std::string& path() const { return path_; }
    // The frame's sampled input as events; the trace's own service calls this after sampling.
    void inputSampled();
    // The world is going away (its services are being destroyed): keep the last clocks.
    void worldGone();

private:
    struct Cell;
    void begin(const char* event);
    void end();
    void appendPath(const class GameObject& o);
    void hookService(Service& s);
    void hookSettings(class Settings& s);

    static void onLog(EventTrace* t, std::string_view line);
    static void onTime(void* ctx, const char* what, float value);
    static void onSound(void* ctx, const std::string& clip, float volume, float pitch);
    static void onHaptic(void* ctx, int32_t pattern);
    static void onAnim(void* ctx, const Animator& a, std::string_view name, AnimatorParameterType type,
                       float value);
    static void onSetting(void* ctx, const char* kind, std::string_view key, int i, float f,
                          std::string_view s);
    static void onActive(void* ctx, const GameObject& o, bool on);
    static void onEnabled(void* ctx, const Component& c, bool on);
    static void onInstantiate(void* ctx, const Prefab& p, const GameObject& root);
    static void onDestroy(void* ctx, const GameObject& o, const Component* c);
    static void onText(void* ctx, const Component& c, std::string_view text);
    static void onServiceAdded(void* ctx, Service& s);
    static void onSettingsOpened(void* ctx, Settings& s);

    std::string path_;
    std::unique_ptr<OutFile> file_;
    std::string buf_;
    World* world_ = nullptr;             // null once the world is gone or detached
    World* logOwner_ = nullptr;          // the world whose log has this trace's sink
    bool logOn_ = false;                 // stays on through the world's teardown, off after detach
    std::shared_ptr<EventTrace*> cell_;  // the log sink's way back here; cleared when the trace goes
    EventHooks hooks_;
    int64_t lastFrame_ = 0;  // clocks kept for lines written while the world is torn down
    float lastTime_ = 0, lastUnscaled_ = 0;
};

}  // namespace sf
