#pragma once
// Per-world cache of render assets, so renderers naming the same file share one copy.
#include <map>
#include <memory>
#include <string>

#include "platform/render.h"

namespace sf {

class RenderAssets final : public Service {
public:
    explicit RenderAssets(World& w) : world(w) {}
    World& world;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites;
    std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes;
    std::shared_ptr<Material> defaultMaterial();

private:
    std::shared_ptr<Material> default_;
};

// A local box carried to world space (the box around its eight corners).
Bounds worldBox(const Transform& t, const Bounds& local);

// Reads a whole file; false when it cannot be read.
bool readFileBytes(const std::string& path, std::string& out);

}  // namespace sf
