// Data paths and asset loaders: which files data may name, and how each asset type is loaded.
#include "data/assets.h"

#include <filesystem>

#include "core/world_impl.h"

namespace sf {

namespace fs = std::filesystem;

namespace {

struct AssetRegistry {
    std::vector<std::pair<const std::type_info*, AssetLoaderFn>> loaders;
    std::vector<AssetReloaderFn> reloaders;
};
AssetRegistry& assetRegistry() {
    static AssetRegistry r;
    return r;
}

}  // namespace

void registerAssetLoader(const std::type_info& t, AssetLoaderFn fn) {
    auto& r = assetRegistry().loaders;
    for (auto& e : r)
        if (*e.first == t) {
            e.second = fn;
            return;
        }
    r.push_back({&t, fn});
}

void registerAssetReloader(AssetReloaderFn fn) {
    assetRegistry().reloaders.push_back(fn);
}

bool reloadAsset(World& w, const std::string& rel) {
    bool any = false;
    for (AssetReloaderFn fn : assetRegistry().reloaders) any = fn(w, rel) || any;
    return any;
}

// Confines a data path to content/; returns the normalised relative path or throws.
std::string checkContentPath(World& w, std::string_view rel, const std::string& where) {
    auto& known = WorldAccess::impl(w).contentPaths;
    if (auto it = known.find(rel); it != known.end()) return it->second;
    fs::path p(std::string{rel});
    if (rel.empty()) throw LoadError(where + ": expected a path inside content/, got an empty string");
    if (p.is_absolute())
        throw LoadError(where + ": path \"" + std::string(rel) + "\" must be relative to content/");
    fs::path n = p.lexically_normal();
    if (n.empty() || *n.begin() == "..")
        throw LoadError(where + ": path \"" + std::string(rel) + "\" leaves content/ and is refused");
    // Links inside content/ must not lead out of it either.
    std::error_code ec1, ec2;
    fs::path root = fs::weakly_canonical(w.options().contentDir, ec1);
    fs::path full = fs::weakly_canonical(root / n, ec2);
    // Whole components: "content-old/x" is not inside "content"; a path that cannot be resolved is refused.
    auto rel2 = full.lexically_relative(root);
    if (ec1 || ec2 || rel2.empty() || *rel2.begin() == "..")
        throw LoadError(where + ": path \"" + std::string(rel) + "\" leaves content/ and is refused");
    return known.emplace(std::string(rel), n.generic_string()).first->second;
}

const std::string* knownContentPath(World& w, std::string_view rel) {
    auto& known = WorldAccess::impl(w).contentPaths;
    auto it = known.find(rel);
    return it == known.end() ? nullptr : &it->second;
}

std::shared_ptr<void> loadAsset(World& w, const std::type_info& t, const std::string& rel) {
    auto& im = WorldAccess::impl(w);
    (void)im;
    for (auto& e : assetRegistry().loaders)
        if (*e.first == t) return e.second(w, rel);
    throw LoadError("no loader for assets of type " + demangle(t));
}

}  // namespace sf
