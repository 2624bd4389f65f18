#pragma once
// Things data fields load by path: templates (`Prefab`, instantiated by the world) and assets
// (`Asset<T>`: a sound clip, mesh, material or sprite shared by every field that names it).
#include <memory>
#include <string>
#include <utility>

#include "platform/engine/object.h"

namespace sf {

namespace detail {
struct TemplateData;
}

// A template file (path relative to content/), instantiated into a fresh object tree.
struct Prefab {
    std::string path;
    std::shared_ptr<const detail::TemplateData> data;
    explicit operator bool() const { return data != nullptr; }
    // The name of the template's root object (what an instance is called before any rename).
    const std::string& name() const;
};

// An asset loaded by path (sound clip, mesh, material, sprite...). Loaders live in the engine.
class AssetBase {
public:
    std::string path;
    std::shared_ptr<void> ptr;
    explicit operator bool() const { return ptr != nullptr; }
};
template <class T>
class Asset : public AssetBase {
public:
    Asset() = default;
    Asset(std::shared_ptr<T> p, std::string path_ = {}) {
        ptr = std::move(p);
        path = std::move(path_);
    }
    T* get() const { return static_cast<T*>(ptr.get()); }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    std::shared_ptr<T> shared() const { return std::static_pointer_cast<T>(ptr); }

private:
    T& deref() const {
        if (!ptr) throw MissingReference("missing " + demangle(typeid(T)) + " asset");
        return *get();
    }
};

}  // namespace sf
