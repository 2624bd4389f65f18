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

// Confines a data path to content/; returns it normalised, or throws LoadError naming `where`.
std::string checkContentPath(World& w, std::string_view rel, const std::string& where);

}  // namespace sf
