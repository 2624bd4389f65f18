#pragma once
// Engine-side asset loading: each asset type registers how to load it from a content path.
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/engine.h"

namespace sf {

// Loads the asset at a path relative to content/ (already checked); throws on failure.
using AssetLoaderFn = std::shared_ptr<void> (*)(World& world, const std::string& relPath);
void registerAssetLoader(const std::type_info& type, AssetLoaderFn fn);
std::shared_ptr<void> loadAsset(World& w, const std::type_info& t, const std::string& rel);

// Reads an asset of one type again after its file changed: false when the world holds none from
// `relPath`; throws LoadError and keeps the loaded one when the new file does not load.
using AssetReloaderFn = bool (*)(World& world, const std::string& relPath);
void registerAssetReloader(AssetReloaderFn fn);
// Every type's reloader for `rel`; true when some loaded asset came from it.
bool reloadAsset(World& w, const std::string& rel);

// The cache-swap reload most asset types share: the cache entry is loaded afresh by `load`, the old one
// put back when that throws. Holders of the old asset keep it until they load it again.
template <class Map, class Load>
bool reloadCached(Map& cache, const std::string& rel, Load&& load) {
    auto it = cache.find(rel);
    if (it == cache.end()) return false;
    auto old = it->second;
    cache.erase(it);
    try {
        load();
    } catch (...) {
        cache[rel] = old;
        throw;
    }
    return true;
}

// Confines a data path to content/; returns it normalised, or throws LoadError naming `where`.
std::string checkContentPath(World& w, std::string_view rel, const std::string& where);
// The normalised path of `rel` when checkContentPath has already accepted it, else null.
const std::string* knownContentPath(World& w, std::string_view rel);

}  // namespace sf
