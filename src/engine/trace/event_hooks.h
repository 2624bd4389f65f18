#pragma once
// Engine-side taps for the event trace. A world's hooks pointer is null unless a trace listens,
// so each site costs one pointer test; when it is set, every member below is set.
#include <string_view>

namespace sf {

class Component;
class GameObject;
class Service;
class Settings;
struct Prefab;

struct EventHooks {
    void* ctx = nullptr;
    // GameObject::setActive changed activeSelf (not during loading).
    void (*active)(void* ctx, const GameObject& o, bool on) = nullptr;
    // Component::setEnabled changed the flag (not during loading).
    void (*enabled)(void* ctx, const Component& c, bool on) = nullptr;
    // A template's tree is built; its creation callbacks run right after.
    void (*instantiate)(void* ctx, const Prefab& p, const GameObject& root) = nullptr;
    // World::destroy queued an object (component null) or one component.
    void (*destroy)(void* ctx, const GameObject& o, const Component* c) = nullptr;
    // A UI Text or a TextMesh got a different string.
    void (*text)(void* ctx, const Component& c, std::string_view text) = nullptr;
    // A service was created, so its own hooks can be set before its first use.
    void (*serviceAdded)(void* ctx, Service& s) = nullptr;
    // The settings store was opened.
    void (*settingsOpened)(void* ctx, Settings& s) = nullptr;
};

}  // namespace sf
