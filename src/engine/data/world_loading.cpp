// Loading scenes and templates into a world, and instantiating templates.
#include "core/world_impl.h"
#include "data/assets.h"
#include "data/loader.h"

namespace sf {

using json = nlohmann::json;

const std::string& Prefab::name() const {
    static const std::string none;
    return data ? data->rootName : none;
}

void World::awakeTree(const std::vector<GameObject*>& created) {
    // Inactive ones too: their first activation comes mid-level.
    for (GameObject* o : created)
        for (size_t k = 0; !o->pendingDestroy_ && k < o->components_.size(); ++k) prepare(*o->components_[k]);
    for (size_t i = 0; i < created.size(); ++i) {
        GameObject* o = created[i];
        if (o->pendingDestroy_ || !o->activeInHierarchy_) continue;
        for (size_t k = 0; k < o->components_.size(); ++k) {
            if (!o->activeInHierarchy_) break;
            awakeAndEnable(*o->components_[k]);
        }
    }
}

void World::discardTree(GameObject& root) {
    destroyNow(root);
}

std::vector<GameObject*> World::loadScene(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "scene");
    auto sources = std::make_shared<SourceTable>();
    sources->file = std::make_shared<SourceFile>();
    sources->file->path = rel;
    json doc = readJsonFile(*this, rel, &sources->file->hash);
    Loader L(*this, rel);
    L.recordSource(std::move(sources));
    std::vector<GameObject*> roots;
    ++impl_->building;
    try {
        roots = L.buildScene(doc);
        L.resolve();
    } catch (...) {
        --impl_->building;
        Loader::discard(*this, L.created);
        throw;
    }
    --impl_->building;
    awakeTree(L.created);
    return roots;
}

std::vector<GameObject*> World::reloadScene(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "scene");
    json doc = readJsonFile(*this, rel);
    {
        Loader L(*this, rel);
        ++impl_->building;
        try {
            L.buildScene(doc);
            L.resolve();
        } catch (...) {
            --impl_->building;
            Loader::discard(*this, L.created);
            throw;
        }
        --impl_->building;
        Loader::discard(*this, L.created);
    }
    // One root at a time: a teardown's callbacks may change which objects are left.
    for (;;) {
        GameObject* root = nullptr;
        for (const auto& o : objects_)
            if (!o->pendingDestroy_ && !o->transform().parent()) {
                root = o.get();
                break;
            }
        if (!root) break;
        destroyNow(*root);
    }
    return loadScene(rel);
}

Prefab World::loadTemplate(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "template");
    auto& cache = impl_->templates;
    if (auto it = cache.find(rel); it != cache.end()) return {rel, it->second};
    auto data = std::make_shared<detail::TemplateData>();
    data->path = rel;
    data->sources = std::make_shared<SourceTable>();
    data->sources->file = std::make_shared<SourceFile>();
    data->sources->file->path = rel;
    data->doc = readJsonFile(*this, rel, &data->sources->file->hash);
    if (data->doc.is_object() && data->doc.contains("name") && data->doc["name"].is_string())
        data->rootName = data->doc["name"].get<std::string>();
    cache[rel] = data;
    // Build it once without callbacks so every error shows at load time, not at instantiation.
    Loader L(*this, rel);
    OpenTemplate guard(impl_->openTemplates, rel);
    ++impl_->building;
    GameObject* root = nullptr;
    data->checking = true;
    try {
        root = &L.buildObject(data->doc, nullptr, "");
        L.resolve();
        data->checking = false;
    } catch (...) {
        --impl_->building;
        cache.erase(rel);
        Loader::discard(*this, L.created);
        throw;
    }
    --impl_->building;
    discardTree(*root);
    return {rel, data};
}

bool World::reloadTemplate(std::string_view path) {
    std::string rel = checkContentPath(*this, path, "template");
    auto& cache = impl_->templates;
    auto it = cache.find(rel);
    if (it == cache.end()) return false;
    std::shared_ptr<detail::TemplateData> old = it->second;
    cache.erase(it);
    Prefab fresh;
    try {
        fresh = loadTemplate(rel);
    } catch (...) {
        cache[rel] = old;
        throw;
    }
    // The new parse goes into the shared data, so the Prefabs already held (a level list) see it.
    old->doc = std::move(fresh.data->doc);
    old->sources = fresh.data->sources;
    old->rootName = fresh.data->rootName;
    cache[rel] = old;
    return true;
}

GameObject& World::instantiate(const Prefab& p, Transform* parent) {
    return instantiateAt(p, parent, nullptr, nullptr);
}

GameObject& World::instantiate(const Prefab& p, Vec3 position, Quat rotation, Transform* parent) {
    return instantiateAt(p, parent, &position, &rotation);
}

GameObject& World::instantiateAt(const Prefab& p, Transform* parent, const Vec3* position,
                                 const Quat* rotation) {
    if (!p) throw MissingReference("instantiate: missing template");
    Loader L(*this, p.data->path);
    L.recordSource(p.data->sources);
    OpenTemplate guard(impl_->openTemplates, p.data->path);
    ++impl_->building;
    GameObject* root = nullptr;
    try {
        root = &L.buildObject(p.data->doc, parent, "");
        L.resolve();
        // Placed before any callback runs, so creation sees the final pose.
        if (position) {
            root->transform().setPositionAndRotation(*position, *rotation);
            auto src = std::make_shared<SourceInfo>(*root->source());
            src->placedByCode = true;
            root->setSource(std::move(src));
        }
    } catch (...) {
        --impl_->building;
        Loader::discard(*this, L.created);
        throw;
    }
    --impl_->building;
    if (impl_->hooks) impl_->hooks->instantiate(impl_->hooks->ctx, p, *root);
    awakeTree(L.created);
    return *root;
}

}  // namespace sf
